/*
 * Converts the dialog's settings between a SettingsRecord and a fixed image of 628 bytes, without
 * touching a file itself. Both directions work from the same offset constants, and the numbers go
 * by their position in one list, so encoding and decoding must be changed together. Decoding
 * checks the header text first and takes the fields as they are stored, with no range checks.
 */
#include "tile/settings_record.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/utf8.h"
#include "streams/little_endian.h"

namespace tilomat {

// Doubles as the format check: decoding compares the whole text, version included, so changing it
// makes records saved earlier unreadable. It must fit in kHeaderBytes.
const char* const kSettingsHeader = "Tilomat configuration file v.1.25";

namespace {

// Field offsets; the record has no padding.
constexpr size_t kHeader = 0;
constexpr size_t kHeaderBytes = 64;
constexpr size_t kSourceName = 64;
constexpr size_t kSavePath = 320;
// Two names of 256 bytes end here: 64 + 256 + 256 = 576. Twelve numbers of 4 bytes then put the
// flags at 624, and four flag bytes end the record at 628.
constexpr size_t kNumbers = 576;  // twelve 32-bit fields
constexpr size_t kFlags = 624;

void put_name(SettingsBytes& bytes, size_t offset, const std::string& name) {
    // At most 255 bytes are copied and no terminator is written: the zero after the name comes
    // from the caller's zeroed array.
    const size_t length = utf8_prefix_length(name, SettingsRecord::kNameCapacity - 1);
    std::memcpy(bytes.data() + offset, name.data(), length);
}

std::string get_name(const SettingsBytes& bytes, size_t offset) {
    const auto* field = reinterpret_cast<const char*>(bytes.data() + offset);
    return {field, std::find(field, field + SettingsRecord::kNameCapacity, '\0')};
}

}  // namespace

SettingsBytes encode_settings(const SettingsRecord& record) {
    SettingsBytes bytes{};
    std::memcpy(bytes.data() + kHeader, kSettingsHeader, std::strlen(kSettingsHeader));
    put_name(bytes, kSourceName, record.source_name);
    put_name(bytes, kSavePath, record.save_path);
    // The order here is the file's: an entry's place is the index decode_settings reads it by.
    // Negative positions survive the casts both ways; kNoPosition is stored as 0x80000000.
    const uint32_t words[] = {static_cast<uint32_t>(record.area_width),
                              static_cast<uint32_t>(record.area_height),
                              static_cast<uint32_t>(record.overlap_x),
                              static_cast<uint32_t>(record.overlap_y),
                              record.dialog_state,
                              record.preview_state,
                              static_cast<uint32_t>(record.dialog_x),
                              static_cast<uint32_t>(record.dialog_y),
                              static_cast<uint32_t>(record.preview_x),
                              static_cast<uint32_t>(record.preview_y),
                              static_cast<uint32_t>(record.preview_width),
                              static_cast<uint32_t>(record.preview_height)};
    for (size_t i = 0; i < std::size(words); ++i)
        store_le32(bytes.data() + kNumbers + 4 * i, words[i]);
    bytes[kFlags] = record.size_as_source;
    bytes[kFlags + 1] = record.vertical_as_horizontal;
    bytes[kFlags + 2] = record.show_preview;
    bytes[kFlags + 3] = record.save_on_exit;
    return bytes;
}

std::optional<SettingsRecord> decode_settings(const SettingsBytes& bytes) {
    // Only the text up to the header's first zero is compared.
    const auto* header = reinterpret_cast<const char*>(bytes.data() + kHeader);
    // With no zero in the field, the view stops at its 64 bytes.
    const std::string_view stored(
        header, static_cast<size_t>(std::find(header, header + kHeaderBytes, '\0') - header));
    if (stored != kSettingsHeader) return std::nullopt;

    SettingsRecord r;
    r.source_name = get_name(bytes, kSourceName);
    r.save_path = get_name(bytes, kSavePath);
    // For example, index 6, dialog_x, is read at 576 + 4 * 6 = 600.
    const auto word = [&](size_t index) { return load_le32(bytes.data() + kNumbers + 4 * index); };
    const auto number = [&](size_t index) { return static_cast<int32_t>(word(index)); };
    r.area_width = number(0);
    r.area_height = number(1);
    r.overlap_x = number(2);
    r.overlap_y = number(3);
    r.dialog_state = word(4);
    r.preview_state = word(5);
    r.dialog_x = number(6);
    r.dialog_y = number(7);
    r.preview_x = number(8);
    r.preview_y = number(9);
    r.preview_width = number(10);
    r.preview_height = number(11);
    r.size_as_source = bytes[kFlags];
    r.vertical_as_horizontal = bytes[kFlags + 1];
    r.show_preview = bytes[kFlags + 2];
    r.save_on_exit = bytes[kFlags + 3];
    return r;
}

}  // namespace tilomat
