#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tilomat {

// The dialog's remembered state: the one record of the settings file.
struct SettingsRecord {
    static constexpr size_t kBytes = 628;
    static constexpr size_t kNameCapacity = 256;  // a name field, its terminating zero included
    static constexpr int32_t kNoPosition = INT32_MIN;

    std::string source_name;
    std::string save_path;
    int32_t area_width = 320;
    int32_t area_height = 240;
    int32_t overlap_x = 20;
    int32_t overlap_y = 20;
    uint32_t dialog_state = 24;  // enabled and visible
    uint32_t preview_state = 24;
    int32_t dialog_x = kNoPosition;
    int32_t dialog_y = kNoPosition;
    int32_t preview_x = 0;
    int32_t preview_y = 0;
    int32_t preview_width = 300;
    int32_t preview_height = 200;
    uint8_t size_as_source = 1;
    uint8_t vertical_as_horizontal = 1;
    uint8_t show_preview = 0;
    uint8_t save_on_exit = 1;

    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

using SettingsBytes = std::array<uint8_t, SettingsRecord::kBytes>;

extern const char* const kSettingsHeader;

// The record's bytes: the header, the names cut to 255 bytes at a character boundary and
// zero-filled, the numbers little-endian.
SettingsBytes encode_settings(const SettingsRecord& record);

// The record the bytes hold, or nothing when the header text differs. A name field without a
// terminating zero ends at the field's last byte.
std::optional<SettingsRecord> decode_settings(const SettingsBytes& bytes);

}  // namespace tilomat
