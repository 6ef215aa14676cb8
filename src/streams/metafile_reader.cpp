#include "streams/metafile_reader.h"

#include <cstring>

#include "foundation/errors.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

const char* const kTag = "MF";
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kInlineHead = 6;
constexpr uint32_t kReferenceHead = 10;

[[noreturn]] void bad_format() {
    throw_error(Text::ru("Неверный формат"), kTag);
}

[[noreturn]] void misuse() {
    throw_error(Text::ru("Некорректная работа с метафайлом"), kTag);
}

// One chunk as offsets from the container's start. The sums are 64-bit, so that lengths near
// 4 GiB in a hostile chunk cannot wrap around before they are compared with the container.
struct Chunk {
    bool inline_data;
    uint64_t length;  // bytes the chunk takes in the list: head, name and inline data
    uint64_t name_at;
    uint8_t name_length;
    uint64_t data_at;
    uint64_t data_length;
};

uint64_t head_size(uint8_t flag) {
    return flag != 0 ? kInlineHead : kReferenceHead;
}

// The chunk whose head (head_size bytes) starts at offset `at`; the caller made sure the head
// lies inside the list.
Chunk chunk_at(const uint8_t* base, uint64_t at) {
    const uint8_t* p = base + at;
    Chunk c{};
    c.inline_data = p[0] != 0;
    if (c.inline_data) {
        c.name_length = p[5];
        c.name_at = at + kInlineHead;
        c.data_at = c.name_at + c.name_length;
        c.data_length = load_le32(p + 1);
        c.length = kInlineHead + c.name_length + c.data_length;
    } else {
        c.data_at = load_le32(p + 1);
        c.data_length = load_le32(p + 5);
        c.name_length = p[9];
        c.name_at = at + kReferenceHead;
        c.length = kReferenceHead + c.name_length;
    }
    return c;
}

bool overlaps(uint64_t a_at, uint64_t a_length, uint64_t b_at, uint64_t b_length) {
    return a_length > 0 && b_length > 0 && a_at < b_at + b_length && b_at < a_at + a_length;
}

// Walks the whole list once, each head tested for room before a byte of it is read. Every chunk
// takes at least six bytes, so the walk ends.
void check_chunks(const uint8_t* base, uint64_t size, uint64_t list_at, uint64_t list_end) {
    for (uint64_t at = list_at; at < list_end;) {
        const uint64_t room = list_end - at;
        if (room < head_size(base[at])) bad_format();
        const Chunk c = chunk_at(base, at);
        if (c.length > room) bad_format();
        if (c.data_at + c.data_length > size) bad_format();
        // A chunk whose data holds its own head would be a container holding itself.
        if (!c.inline_data && overlaps(c.data_at, c.data_length, at, c.length)) bad_format();
        at += c.length;
    }
}

}  // namespace

void MetafileReader::attach(MemoryObject& object) {
    detach();
    const int32_t size = object.size();
    if (size < static_cast<int32_t>(kHeaderSize)) bad_format();
    uint8_t* base = object.lock();
    uint64_t list_at = 0;
    uint64_t list_end = 0;
    try {
        if (std::memcmp(base, "MFL.", 4) != 0) bad_format();
        list_at = load_le32(base + 4);
        list_end = list_at + load_le32(base + 8);
        if (list_end > static_cast<uint64_t>(size)) bad_format();
        check_chunks(base, static_cast<uint64_t>(size), list_at, list_end);
    } catch (...) {
        object.unlock();
        throw;
    }
    object_ = &object;
    base_ = base;
    list_at_ = static_cast<uint32_t>(list_at);
    list_end_ = static_cast<uint32_t>(list_end);
    on_chunk_ = false;
}

void MetafileReader::detach() {
    if (object_ == nullptr) return;
    MemoryObject* object = object_;
    object_ = nullptr;
    base_ = nullptr;
    on_chunk_ = false;
    object->unlock();
}

bool MetafileReader::first() {
    if (object_ == nullptr) misuse();
    if (list_at_ == list_end_) return false;
    current_ = list_at_;
    on_chunk_ = true;
    return true;
}

bool MetafileReader::next() {
    require_current();
    current_ += static_cast<uint32_t>(chunk_at(base_, current_).length);
    on_chunk_ = current_ < list_end_;
    return on_chunk_;
}

bool MetafileReader::is_named(std::string_view name) const {
    require_current();
    const Chunk c = chunk_at(base_, current_);
    // An empty query may carry no address at all, which memcmp must not be given.
    return name.size() == c.name_length &&
           (c.name_length == 0 || std::memcmp(base_ + c.name_at, name.data(), c.name_length) == 0);
}

bool MetafileReader::find(std::string_view name) {
    for (bool on = first(); on; on = next()) {
        if (is_named(name)) return true;
    }
    return false;
}

uint8_t* MetafileReader::data() const {
    require_current();
    return base_ + chunk_at(base_, current_).data_at;
}

int32_t MetafileReader::data_size() const {
    require_current();
    return static_cast<int32_t>(chunk_at(base_, current_).data_length);
}

std::unique_ptr<MemoryView> MetafileReader::open_view() const {
    require_current();
    const Chunk c = chunk_at(base_, current_);
    return std::make_unique<MemoryView>(*object_, static_cast<int32_t>(c.data_at),
                                        static_cast<int32_t>(c.data_length));
}

void MetafileReader::require_current() const {
    if (object_ == nullptr || !on_chunk_) misuse();
}

}  // namespace tilomat
