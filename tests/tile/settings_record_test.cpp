#include "tile/settings_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "streams/little_endian.h"

namespace tilomat {
namespace {

TEST(SettingsRecord, FieldsSitAtTheirOffsetsLittleEndian) {
    SettingsRecord r;
    r.source_name = "sky.bmp";
    r.save_path = "tile.bmp";
    r.area_width = 0x01020304;
    r.overlap_y = -2;
    r.dialog_x = SettingsRecord::kNoPosition;
    r.preview_height = 200;
    r.show_preview = 1;
    r.save_on_exit = 0;

    const SettingsBytes b = encode_settings(r);

    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(b.data()), kSettingsHeader), 0);
    for (size_t i = std::strlen(kSettingsHeader); i < 64; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(b.data() + 64), "sky.bmp"), 0);
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(b.data() + 320), "tile.bmp"), 0);
    EXPECT_EQ(b[576], 0x04);
    EXPECT_EQ(b[579], 0x01);
    EXPECT_EQ(load_le32(b.data() + 588), 0xFFFFFFFEu);
    EXPECT_EQ(load_le32(b.data() + 592), 24u);
    EXPECT_EQ(load_le32(b.data() + 600), 0x80000000u);
    EXPECT_EQ(load_le32(b.data() + 620), 200u);
    EXPECT_EQ(b[624], 1);  // size as source
    EXPECT_EQ(b[626], 1);  // show preview
    EXPECT_EQ(b[627], 0);  // save on exit
    EXPECT_EQ(decode_settings(b), r);
}

TEST(SettingsRecord, OnlyTheHeaderTextUpToItsZeroCounts) {
    SettingsBytes b = encode_settings({});
    b[60] = 'x';  // after the header's zero
    EXPECT_TRUE(decode_settings(b).has_value());
    b[10] = 'c';  // "configuration" with a small c is another program's
    EXPECT_FALSE(decode_settings(b).has_value());
}

TEST(SettingsRecord, LongNamesAreCutWholeCharactersFirst) {
    SettingsRecord r;
    r.source_name = std::string(254, 'a') + "жж";  // the first Cyrillic letter would be split
    const SettingsBytes b = encode_settings(r);
    EXPECT_EQ(b[64 + 254], 0);
    EXPECT_EQ(decode_settings(b)->source_name, std::string(254, 'a'));

    // A foreign file's name that fills its whole field ends at the field's last byte.
    SettingsBytes full = encode_settings({});
    std::memset(full.data() + 320, 'n', 256);
    EXPECT_EQ(decode_settings(full)->save_path, std::string(256, 'n'));
}

}  // namespace
}  // namespace tilomat
