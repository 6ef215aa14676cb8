/*
 * Checks the blend that folds a picture's right and bottom overlaps into its left and top edges,
 * along with the number parsing, parameter rules and status text around it. The blend is judged
 * twice: on random pictures against a direct per-byte formula that must agree exactly, rounding
 * included, and on small pictures against results worked out by hand. The formula counts tile rows
 * and columns from 1 while the buffers count from 0, so indices shift by one wherever the two
 * meet. The parsing and parameter tests are tables of inputs, where an empty optional stands for a
 * refusal.
 */
#include "tile/tile_blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tile_pictures.h"

namespace tilomat {
namespace {

TEST(ParseInt, AcceptsWhatPercentDAcceptsForNumbersThatFit) {
    // Parsing skips leading blanks, takes one sign that must touch its digits, and stops at the
    // first character that is no digit, so "0x10" is 0. No digits, or a value outside 32 bits,
    // gives nothing rather than a wrapped or clamped number.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"120", 120},
        {"120abc", 120},
        {"  -5", -5},
        {"+7", 7},
        {"\t 42 ", 42},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"99999999999999999999", {}},
        {"-2147483649", {}},
        {"", {}},
        {"abc", {}},
        {"-", {}},
        {"- 5", {}},
        {"0x10", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_int(text), expected) << text;
}

TEST(ReadTileParameters, Rules) {
    const auto input = [](std::string w, std::string h, std::string x, std::string y) {
        return TileInput{false,        false,        640,          480,
                         std::move(w), std::move(h), std::move(x), std::move(y)};
    };
    struct Case {
        const char* name;
        TileInput in;
        std::optional<TileParameters> expected;
        TileField broken = TileField::Width;  // for failures: the field whose rule failed
    };
    // Three fields hold junk to prove they are not read: the size comes from the 640 x 480 source,
    // and the 20 typed for X serves as Y too.
    TileInput from_source = input("junk", "junk", "20", "junk");
    from_source.size_from_source = true;
    from_source.overlap_y_equal = true;
    // The shared overlap of 40 fits the width of 100 but not the height of 30, so a copied Y still
    // has to pass its own limit.
    TileInput y_equal = input("100", "30", "40", "junk");
    y_equal.overlap_y_equal = true;
    // Each overlap must be at least 1 and less than its side; 5 x 4 with overlaps 4 and 3 is the
    // extreme, leaving a tile of one pixel. The oversized width is 2^32 + 100, which would pass as
    // a valid 100 if it wrapped.
    const Case cases[] = {
        {"plain", input("100", "80", "10", "20"), TileParameters{100, 80, 10, 20}},
        {"source size and equal overlaps", from_source, TileParameters{640, 480, 20, 20}},
        {"digits then letters", input("120abc", "80", "1", "1"), TileParameters{120, 80, 1, 1}},
        {"largest overlaps", input("5", "4", "4", "3"), TileParameters{5, 4, 4, 3}},
        {"negative width", input(" -100", "80", "10", "20"), std::nullopt, TileField::Width},
        {"zero height", input("100", "0", "10", "20"), std::nullopt, TileField::Height},
        {"non-numeric width", input("wide", "80", "10", "20"), std::nullopt, TileField::Width},
        {"X equal to W", input("100", "80", "100", "20"), std::nullopt, TileField::OverlapX},
        {"X zero", input("100", "80", "0", "20"), std::nullopt, TileField::OverlapX},
        {"Y negative", input("100", "80", "10", "-1"), std::nullopt, TileField::OverlapY},
        {"Y equal to H", input("100", "80", "10", "80"), std::nullopt, TileField::OverlapY},
        {"equal overlap reaching H", y_equal, std::nullopt, TileField::OverlapY},
        {"width too large for 32 bits", input("4294967396", "80", "10", "20"), std::nullopt,
         TileField::Width},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_tile_parameters(c.in), c.expected) << c.name;
}

// The blend rule for one byte, written as plainly as it reads.
uint8_t reference_byte(const std::vector<uint8_t>& src, int32_t stride, const TileParameters& p,
                       int32_t i, int32_t j, int32_t k) {
    // The tile's own size is also the distance to the pixel blended in: the partner lies ow
    // columns right or oh rows down, inside the overlap that the tile drops.
    const int32_t ow = p.W - p.X, oh = p.H - p.Y;
    const auto at = [&](int32_t row, int32_t col) {
        return int64_t{src[static_cast<size_t>(row * stride + 3 * col + k)]};
    };
    const int64_t X = p.X, Y = p.Y;
    if (j < X && i < Y) {
        // Weights are in 256ths, rounded down before use. With X = 4, Y = 3 and i = j = 1, a is
        // 192 and b is 170, so Hp weighs 22, Dp 170 and P 64, adding up to 256. Both branches
        // agree when a equals b, so the corner has no step along that line.
        const int64_t a = (X - j) * 256 / X, b = (Y - i) * 256 / Y;
        const int64_t P = at(i - 1, j - 1), Hp = at(i - 1, j - 1 + ow);
        const int64_t Vp = at(i - 1 + oh, j - 1), Dp = at(i - 1 + oh, j - 1 + ow);
        return static_cast<uint8_t>(a >= b ? ((a - b) * Hp + b * Dp + (256 - a) * P) >> 8
                                           : (a * Dp + (b - a) * Vp + (256 - b) * P) >> 8);
    }
    // Outside the corner the exact weighted sum is divided once by the overlap, not scaled to
    // 256ths first; the two roundings can differ by a level, and the comparison allows no
    // difference.
    if (j < X)
        return static_cast<uint8_t>(((X - j) * at(i - 1, j - 1 + ow) + j * at(i - 1, j - 1)) / X);
    if (i < Y)
        return static_cast<uint8_t>(((Y - i) * at(i - 1 + oh, j - 1) + i * at(i - 1, j - 1)) / Y);
    return static_cast<uint8_t>(at(i - 1, j - 1));
}

TEST(BlendTile, MatchesTheRuleForEveryByte) {
    const TileParameters cases[] = {{10, 8, 1, 1},
                                    {10, 8, 9, 7},
                                    {10, 8, 4, 3},
                                    {17, 13, 12, 2},
                                    {17, 13, 2, 11},
                                    {64, 48, 16, 16},
                                    {5, 40, 2, 20},
                                    {2, 2, 1, 1},
                                    // Large enough to be blended in bands by several threads.
                                    {701, 331, 50, 41},
                                    // Wide overlaps, where weights and divisors are large.
                                    {140001, 3, 70000, 2},
                                    {3, 100001, 1, 50000}};
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const TileParameters& p : cases) {
        const int32_t ss = row_stride(p.W), ts = row_stride(p.W - p.X);
        std::vector<uint8_t> src(static_cast<size_t>(ss * p.H));
        for (auto& b : src)
            b = static_cast<uint8_t>(random());
        // Eight extra bytes of 0xA5 follow the last row; they must survive the blend, which shows
        // that it does not write past the tile's end.
        std::vector<uint8_t> tile(static_cast<size_t>(ts * (p.H - p.Y)) + 8, 0xA5);
        blend_tile(src.data(), ss, p, tile.data(), ts);
        for (int32_t i = 1; i <= p.H - p.Y; ++i) {
            // Only pixel bytes are compared; whatever pads a row to its stride is left out.
            for (int32_t j = 1; j <= p.W - p.X; ++j) {
                for (int32_t k = 0; k < 3; ++k) {
                    ASSERT_EQ(tile[static_cast<size_t>((i - 1) * ts + 3 * (j - 1) + k)],
                              reference_byte(src, ss, p, i, j, k))
                        << p.W << "x" << p.H << " X=" << p.X << " Y=" << p.Y << " at " << i << ","
                        << j;
                }
            }
        }
        for (size_t b = tile.size() - 8; b < tile.size(); ++b)
            EXPECT_EQ(tile[b], 0xA5);
    }
}

TEST(BlendTile, OverlapsOfOneCopyTheSourceAndFourGivesQuarterSteps) {
    // An 8 x 3 source whose bytes are 0 in columns 0-3 and 200 in columns 4-7. With X = 4 the
    // tile's columns j = 1, 2, 3 weigh their own pixel 1/4, 2/4, 3/4 against the one four
    // columns right; column 4 is the pixel itself.
    const TileParameters p{8, 3, 4, 1};
    const int32_t ss = row_stride(8), ts = row_stride(4);
    // With Y = 1 no row satisfies i < Y, so nothing is mixed vertically and the steps seen are the
    // horizontal weights alone: j = 1 gives (3 * 200 + 1 * 0) / 4 = 150.
    std::vector<uint8_t> src(static_cast<size_t>(ss * 3), 0);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t b = 12; b < 24; ++b)
            src[static_cast<size_t>(r * ss + b)] = 200;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(ts * 2));
    blend_tile(src.data(), ss, p, tile.data(), ts);
    for (int32_t r = 0; r < 2; ++r) {
        const uint8_t* row = tile.data() + r * ts;
        EXPECT_EQ((std::vector<uint8_t>{row[0], row[3], row[6], row[9]}),
                  (std::vector<uint8_t>{150, 100, 50, 0}));
    }

    // With overlaps of 1, neither j < X nor i < Y ever holds as both count from 1, so the tile is
    // the source without its last column and row.
    const TileParameters copy{6, 3, 1, 1};
    std::vector<uint8_t> six(static_cast<size_t>(row_stride(6) * 3));
    // The bytes wrap at 256, but as 7 is odd no value repeats within 256 bytes, so a copy from a
    // shifted position would show.
    for (size_t b = 0; b < six.size(); ++b)
        six[b] = static_cast<uint8_t>(b * 7);
    std::vector<uint8_t> plain(static_cast<size_t>(row_stride(5) * 2));
    blend_tile(six.data(), row_stride(6), copy, plain.data(), row_stride(5));
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t b = 0; b < 15; ++b) {
            EXPECT_EQ(plain[static_cast<size_t>(r * row_stride(5) + b)],
                      six[static_cast<size_t>(r * row_stride(6) + b)]);
        }
    }
}

TEST(TileStatusText, RoundsThePixelCountOfARow) {
    // The size is three bytes a pixel over 1024, with one decimal after a comma: 320 x 240 x 3 is
    // 230400 bytes, or 225,0. The 40000 x 40000 case comes to 4.8 billion bytes, more than 32 bits
    // can hold.
    EXPECT_EQ(tile_status_text(3, 2), "Ширина:  3,  высота:  2,  размер:  0,0 кБ");
    EXPECT_EQ(tile_status_text(320, 240), "Ширина:  320,  высота:  240,  размер:  225,0 кБ");
    EXPECT_EQ(tile_status_text(101, 7), "Ширина:  101,  высота:  7,  размер:  2,1 кБ");
    EXPECT_EQ(tile_status_text(40000, 40000),
              "Ширина:  40000,  высота:  40000,  размер:  4687500,0 кБ");
}

}  // namespace
}  // namespace tilomat
