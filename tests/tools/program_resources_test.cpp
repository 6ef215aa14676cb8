/*
 * Looks up each built-in icon by name and checks its leading PNG bytes directly, without decoding
 * the image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "streams/embedded_resources.h"

namespace tilomat {
namespace {

// PNG stores its numbers with the high byte first: 0, 0, 1, 0 is 256. Each byte is widened before
// the shift so that none reaches a sign bit.
uint32_t be32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
           uint32_t{bytes[3]};
}

// Every icon the windows ask for is built in, as a square PNG of the size its name gives.
TEST(ProgramIcons, EverySizeIsASquarePngOfThatSize) {
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const char* icon : {"104", "105"}) {
        for (uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
            const std::string name = std::string(icon) + "_" + std::to_string(size);
            SCOPED_TRACE(name);
            const EmbeddedResource* resource = EmbeddedResourceTable::find("ICONS", name);
            ASSERT_NE(resource, nullptr);
            // The checks below read up to byte 23: 8 of signature, 4 of length, 4 of type, then 4
            // each of width and height.
            ASSERT_GE(resource->size, 24);
            EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), resource->data));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->data + 12), 4), "IHDR");
            EXPECT_EQ(be32(resource->data + 16), size);
            EXPECT_EQ(be32(resource->data + 20), size);
        }
    }
}

}  // namespace
}  // namespace tilomat
