/*
 * Keeps errors as packed records in a block pool until a report turns them into captioned texts
 * for the user. Collecting walks the records from newest to oldest and raises the repeat count of
 * an equal one, or links a new record in front. Reporting detaches that list, copies it out of the
 * pool, rewinds the pool and only then shows the entries through a presenter. The collector in use
 * is the calling thread's own if one is set, otherwise a shared instance; nothing here takes a
 * lock.
 */
#include "foundation/error_collector.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "foundation/translation.h"
#include "foundation/utf8.h"

namespace tilomat {

namespace {

// Record layout, packed: kind (1 byte), repeats (int32), then for a message the text (256 bytes)
// and the tag (32 bytes), for a system code the code (uint32). Records sit byte-granular in the
// pool, so fields are moved with memcpy.
enum class ErrorKind : uint8_t { Message = 0, SystemCode = 1 };

constexpr int32_t kKindAt = 0;
constexpr int32_t kRepeatsAt = 1;
constexpr int32_t kPayloadAt = 5;
// With a 5-byte header and 256 bytes of text, the tag starts at 261 and a message record takes 293
// bytes; a code record takes 9.
constexpr int32_t kTagAt = kPayloadAt + ErrorCollector::message_capacity;
constexpr int32_t kMessageRecordSize = kTagAt + ErrorCollector::tag_capacity;
constexpr int32_t kCodeRecordSize = kPayloadAt + static_cast<int32_t>(sizeof(SystemCode));
constexpr int32_t kPoolBlockSize = 4096;

ErrorKind kind_of(const std::byte* record) {
    return static_cast<ErrorKind>(record[kKindAt]);
}

int32_t repeats_of(const std::byte* record) {
    int32_t repeats;
    std::memcpy(&repeats, record + kRepeatsAt, sizeof repeats);
    return repeats;
}

void set_repeats(std::byte* record, int32_t repeats) {
    std::memcpy(record + kRepeatsAt, &repeats, sizeof repeats);
}

SystemCode code_of(const std::byte* record) {
    SystemCode code;
    std::memcpy(&code, record + kPayloadAt, sizeof code);
    return code;
}

const char* text_at(const std::byte* record, int32_t offset) {
    return reinterpret_cast<const char*>(record + offset);
}

// Length of text cut to fit capacity - 1 bytes without splitting a UTF-8 character.
size_t fitting_length(const char* text, int32_t capacity) {
    // One byte stays free for the terminator, so a 256-byte field holds at most 255 bytes of text.
    return utf8_prefix_length(text, static_cast<size_t>(capacity - 1));
}

bool same_text(const std::byte* record, int32_t offset, const char* text, int32_t capacity) {
    const size_t length = fitting_length(text, capacity);
    const char* stored = text_at(record, offset);
    // The argument is cut just as store_text cuts it, so an overlong message still matches its
    // stored form, and two messages that differ only past the cut count as the same.
    return std::strlen(stored) == length && std::memcmp(stored, text, length) == 0;
}

void store_text(std::byte* record, int32_t offset, const char* text, int32_t capacity) {
    const size_t length = fitting_length(text, capacity);
    std::memcpy(record + offset, text, length);
    record[offset + static_cast<int32_t>(length)] = std::byte{0};
}

ErrorPresenter& presenter() {
    static ErrorPresenter instance;
    return instance;
}

void present(const std::string& caption, const std::string& text) {
    // An empty std::function throws when called, so it has to be tested first.
    if (presenter()) {
        presenter()(caption, text);
    } else {
        std::cerr << caption << ": " << text << '\n';
    }
}

std::string repeat_suffix(int32_t count) {
    // A count of 3 adds " ... 3 шт" before translation; a count of 1 adds nothing.
    return count > 1 ? " ... " + std::to_string(count) + " " + Text::tr("шт") : std::string();
}

void show_error_box_to(const ErrorPresenter& show, const char* message, const char* tag,
                       int32_t count) {
    // The empty error from rethrow_if_collected, once collected, is a record with empty text, and
    // this check keeps it from showing a box.
    if (message == nullptr || *message == '\0') return;
    std::string caption = Text::tr("Ошибка");
    if (tag != nullptr) caption += std::string(" (") + tag + ")";
    show(caption + repeat_suffix(count), message);
}

void show_system_error_box_to(const ErrorPresenter& show, SystemCode code, int32_t count) {
    const std::string caption = Text::tr("Системная ошибка") + repeat_suffix(count);
    show(caption,
         code != 0 ? std::strerror(static_cast<int>(code)) : Text::tr("Ошибка не определена"));
}

}  // namespace

void set_error_presenter(ErrorPresenter replacement) {
    presenter() = std::move(replacement);
}

void show_error_box(const char* message, const char* tag, int32_t count) {
    show_error_box_to(present, message, tag, count);
}

void show_system_error_box(SystemCode code, int32_t count) {
    show_system_error_box_to(present, code, count);
}

ErrorCollector::ErrorCollector() {
    pool_.init(kPoolBlockSize);
}

void ErrorCollector::collect(const char* message, const char* tag) {
    if (message == nullptr) message = "";
    if (tag == nullptr) tag = "";
    for (std::byte* record = newest_; record != nullptr;
         record = BlockPool::linked_previous(record)) {
        // The kind is tested first because a code record is too short to have a tag or text to
        // compare.
        if (kind_of(record) == ErrorKind::Message && same_text(record, kTagAt, tag, tag_capacity) &&
            same_text(record, kPayloadAt, message, message_capacity)) {
            // The record keeps its place in the list, so the report order follows the first
            // occurrence of each error, not the latest.
            set_repeats(record, repeats_of(record) + 1);
            return;
        }
    }
    // This call also makes newest_ name the new record, so its fields must all be filled before
    // anything walks the list again.
    std::byte* record = pool_.allocate_linked(kMessageRecordSize, newest_);
    record[kKindAt] = static_cast<std::byte>(ErrorKind::Message);
    set_repeats(record, 1);
    store_text(record, kPayloadAt, message, message_capacity);
    store_text(record, kTagAt, tag, tag_capacity);
}

void ErrorCollector::collect_code(SystemCode code) {
    for (std::byte* record = newest_; record != nullptr;
         record = BlockPool::linked_previous(record)) {
        if (kind_of(record) == ErrorKind::SystemCode && code_of(record) == code) {
            set_repeats(record, repeats_of(record) + 1);
            return;
        }
    }
    std::byte* record = pool_.allocate_linked(kCodeRecordSize, newest_);
    record[kKindAt] = static_cast<std::byte>(ErrorKind::SystemCode);
    set_repeats(record, 1);
    std::memcpy(record + kPayloadAt, &code, sizeof code);
}

void ErrorCollector::report() {
    report_to(present);
}

void ErrorCollector::report_to(const ErrorPresenter& show) {
    // Empty the collector before showing anything, so that an error raised while a box is up
    // starts a fresh list instead of being walked half-built.
    std::byte* record = newest_;
    newest_ = nullptr;
    struct Shown {
        bool is_code;
        SystemCode code;
        std::string message, tag;
        int32_t repeats;
    };
    std::vector<Shown> shown;
    for (; record != nullptr; record = BlockPool::linked_previous(record)) {
        if (kind_of(record) == ErrorKind::Message) {
            // The strings copy the text, since the record's bytes may be reused once the pool is
            // rewound.
            shown.push_back({false, 0, text_at(record, kPayloadAt), text_at(record, kTagAt),
                             repeats_of(record)});
        } else {
            shown.push_back({true, code_of(record), {}, {}, repeats_of(record)});
        }
    }
    // Rewinding after the boxes instead would reclaim the records of errors collected while they
    // were up.
    pool_.rewind();
    for (const Shown& entry : shown) {
        if (entry.is_code) {
            show_system_error_box_to(show, entry.code, entry.repeats);
        } else {
            show_error_box_to(show, entry.message.c_str(), entry.tag.c_str(), entry.repeats);
        }
    }
}

void ErrorCollector::rethrow_if_collected() const {
    // Throws the empty error as a mere signal; the collected records stay in place for the next
    // report.
    if (newest_ != nullptr) throw_error(nullptr, nullptr);
}

namespace {
// Each thread starts with null here, and the pointer does not own the collector.
thread_local ErrorCollector* thread_collector = nullptr;
}  // namespace

ErrorCollector& error_collector() {
    static ErrorCollector instance;
    return thread_collector != nullptr ? *thread_collector : instance;
}

// Remembering the earlier pointer lets these scopes nest. The collector passed in must outlive
// this object, which has to be destroyed on the thread that made it.
ThreadCollector::ThreadCollector(ErrorCollector& own) : previous_(thread_collector) {
    thread_collector = &own;
}

ThreadCollector::~ThreadCollector() {
    thread_collector = previous_;
}

}  // namespace tilomat
