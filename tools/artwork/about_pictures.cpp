/*
 * Paints the pictures with Qt and packs them into containers. The background starts as a drawn
 * pattern, goes through the tile blend and is repeated as a brush; the title is then cut from that
 * finished background, so the background has to be drawn first. Still pictures are reduced to a
 * 5-6-5 palette with indices. The animation is drawn frame by frame from the frame number alone,
 * then split into colour rows for a Cinepak encoder and a separate visibility mask.
 */
#include "artwork/about_pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "artwork/tile_motif.h"
#include "codings/cinepak_encoder.h"
#include "codings/frame_encoders.h"
#include "container/image_container.h"
#include "tile/tile_blend.h"

namespace tilomat::tools {

namespace {

const QColor kStage(246, 240, 224);
const QColor kSky(206, 222, 236);
constexpr int32_t kRate = 0xF0000;

// The source the background tile is blended from: soft waves and scattered discs that do not
// match at the edges; the blend is what makes them seamless.
QImage pattern_source(int width, int height) {
    QImage source(width, height, QImage::Format_RGB32);
    source.fill(kSky);
    QPainter painter(&source);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The five waves start a quarter of the height apart, from the top edge to the bottom edge: 0,
    // 27.5, 55, 82.5 and 110 for a height of 110. Each runs 10 pixels past both sides so that its
    // ends stay out of sight.
    for (int wave = 0; wave < 5; ++wave) {
        QPainterPath path;
        const qreal base = wave * height / 4.0;
        path.moveTo(-10, base);
        for (int x = -10; x <= width + 10; x += 4) {
            path.lineTo(x, base + 7 * std::sin(x / 13.0 + wave) + x * 0.12);
        }
        painter.setPen(QPen(QColor(176, 200, 224, 170), 5));
        painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    // Centre x, centre y and radius, in pixels of a source about 136 x 110.
    const int discs[][3] = {{18, 20, 9}, {70, 44, 6}, {112, 16, 7}, {40, 86, 8}, {96, 92, 5}};
    for (const auto& disc : discs) {
        painter.setBrush(QColor(236, 242, 248, 190));
        painter.drawEllipse(QPointF(disc[0], disc[1]), disc[2], disc[2]);
    }
    return source;
}

// Runs the program's blend on a 24-bit copy of the source (bottom-up rows, blue first).
QImage blended_tile(const QImage& source, int overlap_x, int overlap_y) {
    const TileParameters p{source.width(), source.height(), overlap_x, overlap_y};
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    const int32_t source_stride = (p.W * 3 + 3) / 4 * 4;
    // The tile is smaller than its source by the overlap: 136 x 110 with overlaps 32 and 26 gives
    // 104 x 84.
    const int32_t tile_width = p.W - p.X;
    const int32_t tile_height = p.H - p.Y;
    const int32_t tile_stride = (tile_width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(static_cast<size_t>(source_stride * p.H));
    for (int y = 0; y < p.H; ++y) {
        // Picture row y goes to buffer row H - 1 - y; the loop after the blend undoes the same
        // flip.
        uint8_t* out = rows.data() + static_cast<ptrdiff_t>(p.H - 1 - y) * source_stride;
        for (int x = 0; x < p.W; ++x) {
            const QRgb pixel = source.pixel(x, y);
            out[3 * x] = static_cast<uint8_t>(qBlue(pixel));
            out[3 * x + 1] = static_cast<uint8_t>(qGreen(pixel));
            out[3 * x + 2] = static_cast<uint8_t>(qRed(pixel));
        }
    }
    std::vector<uint8_t> tile_rows(static_cast<size_t>(tile_stride * tile_height));
    blend_tile(rows.data(), source_stride, p, tile_rows.data(), tile_stride);
    QImage tile(tile_width, tile_height, QImage::Format_RGB32);
    for (int y = 0; y < tile_height; ++y) {
        const uint8_t* in =
            tile_rows.data() + static_cast<ptrdiff_t>(tile_height - 1 - y) * tile_stride;
        for (int x = 0; x < tile_width; ++x) {
            tile.setPixel(x, y, qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]));
        }
    }
    return tile;
}

QFont pixel_font(int pixels, bool bold) {
    // The size is set in pixels, not points, so the text does not depend on the screen's
    // resolution.
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The animation's 3 x 3 grid of tiles and the order in which the copies fly out.
constexpr int kTile = 26;
// The grid is 78 pixels wide and high, so it starts at (110 - 78) / 2 = 16 across and (82 - 78) /
// 2 = 2 down.
constexpr int kGridX = (kAnimationWidth - 3 * kTile) / 2;
constexpr int kGridY = (kAnimationHeight - 3 * kTile) / 2;
// Column and row of each copy, clockwise from the top left. The middle cell (1, 1) is left out
// because the original tile stays there.
constexpr int kRing[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
constexpr int kFoldEnd = 10;      // frames 0-9: the margin folds over
constexpr int kSpreadStep = 2;    // a copy leaves every second frame
constexpr int kFlight = 4;        // frames a copy takes to its place
constexpr int kGatherStart = 37;  // frames 37-44: the copies gather back

QPoint cell(int column, int row) {
    return {kGridX + kTile * column, kGridY + kTile * row};
}

// Smooth start and stop: 0.25 gives about 0.16, 0.5 gives 0.5. The clamp lets callers pass a t
// beyond 1, which keeps a copy that has arrived at its place.
qreal ease(qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A tile with a thin outline, which keeps its square shape readable on the light stage.
void draw_outlined_tile(QPainter& painter, QPoint at) {
    const QRectF tile(at, QSizeF(kTile, kTile));
    draw_tile(painter, tile);
    painter.save();
    painter.setPen(QPen(kGlazeDark, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel pen exactly on the tile's outermost pixels. Without
    // it the antialiased line would straddle the edge and leave half-transparent pixels outside
    // the tile.
    painter.drawRect(tile.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

// Positions are rounded to whole pixels so that the antialiased tile edges never produce partial
// alpha, which the one-bit mask could not represent.
QPoint between(QPoint from, QPoint to, qreal t) {
    const qreal e = ease(t);
    return {static_cast<int>(std::lround(from.x() + (to.x() - from.x()) * e)),
            static_cast<int>(std::lround(from.y() + (to.y() - from.y()) * e))};
}

}  // namespace

uint16_t rgb565(QRgb color) {
    // Adding 127 rounds to the nearest step, and 0 and 255 still map to 0 and top. The glaze (38,
    // 110, 182) becomes 5, 27 and 22, which pack to 0x2B76.
    const auto scale = [](int value, int top) { return (value * top + 127) / 255; };
    return static_cast<uint16_t>(scale(qRed(color), 31) << 11 | scale(qGreen(color), 63) << 5 |
                                 scale(qBlue(color), 31));
}

QImage background_picture() {
    QImage picture(kAboutWidth, kAboutHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    // A textured brush repeats from the picture's origin, so the 104 x 84 tile covers the whole
    // box, cut off at the right and bottom.
    painter.fillRect(picture.rect(), QBrush(blended_tile(pattern_source(136, 110), 32, 26)));
    painter.setRenderHint(QPainter::Antialiasing);
    // The stage: a soft shadow, then a light panel holding the animation and the title.
    const QRectF stage(kAnimationX - 14, kAnimationY - 12, kAnimationWidth + 28, 126);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 60, 90, 50));
    painter.drawRoundedRect(stage.translated(3, 3), 12, 12);
    // The panel spans x 91 to 229 and y 43 to 169. That takes in the animation, which ends at y
    // 137, and the title from y 145 to 161; moving either one means checking this rectangle too.
    painter.setBrush(kStage);
    painter.setPen(QPen(kGlazeDark, 1.5));
    painter.drawRoundedRect(stage, 12, 12);
    return picture;
}

QImage title_picture(const QImage& background) {
    // The cut is made at the title's final place, so the antialiased letter edges mix with the
    // very pixels they will lie on. The background must therefore come in at its full, unshifted
    // size.
    QImage picture = background.copy(kTitleX, kTitleY, kTitleWidth, kTitleHeight);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(pixel_font(15, true));
    painter.setPen(kGlazeDark);
    painter.drawText(picture.rect(), Qt::AlignCenter, "Tilomat");
    return picture;
}

QImage copyright_picture() {
    QImage picture(kAboutWidth, kStripHeight, QImage::Format_RGB32);
    picture.fill(kGlazeDark);
    QPainter painter(&picture);
    painter.setPen(kGlaze);
    painter.drawLine(0, 0, kAboutWidth - 1, 0);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(pixel_font(10, false));
    painter.setPen(kCream);
    // The text area starts one pixel down because the line above takes the top row.
    const QRect text = picture.rect().adjusted(8, 1, -8, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("© 2026 Tilomat"));
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, "v.1.2");
    return picture;
}

// Frames 0 to 9 fold the margin, 10 to 27 send the copies out, 28 to 36 run the gleam and 37 to 44
// gather everything back. The frame depends on f alone, so frames can be drawn in any order.
QImage animation_frame(int f) {
    QImage frame(kAnimationWidth, kAnimationHeight, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPoint centre = cell(1, 1);
    // Copies first, so that they come out from under the tile in the middle.
    if (f >= kFoldEnd) {
        for (int i = 0; i < 8; ++i) {
            const QPoint home = cell(kRing[i][0], kRing[i][1]);
            const int leaves = kFoldEnd + kSpreadStep * i;
            if (f < leaves) continue;
            // The + 1 makes a copy move in the very frame it leaves: copy 0 is at (38, 24) in
            // frame 10, a quarter of its flight from (42, 28), and home at (16, 2) in frame 13.
            // The last copy leaves in frame 24 and is home in 27. Gathering has no stagger, and in
            // frame 44 all copies lie under the middle tile.
            const QPoint at =
                f < kGatherStart
                    ? between(centre, home, (f - leaves + 1) / static_cast<qreal>(kFlight))
                    : between(home, centre, (f - kGatherStart + 1) / 8.0);
            draw_outlined_tile(painter, at);
        }
    }
    const QRectF middle(centre, QSizeF(kTile, kTile));
    draw_outlined_tile(painter, centre);
    if (f < kFoldEnd) {
        // The right margin turns over onto the left side, narrowing as it stands on edge.
        const qreal t = ease(f / static_cast<qreal>(kFoldEnd - 1));
        // The strip is 7 pixels wide at both ends of the fold and shrinks to a quarter of that,
        // 1.75, halfway. Its slot slides from the tile's right edge to its left edge as t goes
        // from 0 to 1, and the strip is centred in the slot.
        const qreal margin = 7;
        const qreal width = margin * (0.25 + 0.75 * std::abs(std::cos(M_PI * t)));
        const qreal left = middle.right() - margin + (margin - middle.width()) * t;
        QColor veil = kCream;
        veil.setAlpha(150);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRect(QRectF(left + (margin - width) / 2, middle.top(), width, kTile));
    } else if (f >= kFoldEnd + kSpreadStep * 7 + kFlight && f < kGatherStart) {
        // A gleam runs over the finished pattern, which shows no seams.
        const qreal t = (f - (kFoldEnd + kSpreadStep * 7 + kFlight)) /
                        static_cast<qreal>(kGatherStart - kFoldEnd - kSpreadStep * 7 - kFlight);
        // The band starts at x = -14, wholly left of the grid, and has reached 82 in frame 36. The
        // gradient is clear beyond its ends, so filling the whole grid touches only the 24-pixel
        // band; the grid is opaque by then, so the alpha stays full.
        const qreal x = kGridX - 30 + (3 * kTile + 30) * t;
        QLinearGradient gleam(x, 0, x + 24, 0);
        gleam.setColorAt(0, QColor(255, 255, 255, 0));
        gleam.setColorAt(0.5, QColor(255, 255, 255, 120));
        gleam.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gleam);
        painter.drawRect(QRect(cell(0, 0), QSize(3 * kTile, 3 * kTile)));
    }
    return frame;
}

Bytes palette_picture(const QImage& picture, bool keyed) {
    // One slot for each possible 5-6-5 word, holding its palette index or -1 while unseen. Colours
    // that differ only below 5-6-5 precision share an entry, and entries are numbered in the order
    // they are first met.
    std::vector<int32_t> index_of(65536, -1);
    std::vector<uint16_t> palette;
    std::vector<uint32_t> indices;
    // Rows bottom-up, as every stored raster.
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width(); ++x) {
            const uint16_t word = rgb565(picture.pixel(x, y));
            if (index_of[word] < 0) {
                index_of[word] = static_cast<int32_t>(palette.size());
                palette.push_back(word);
            }
            indices.push_back(static_cast<uint32_t>(index_of[word]));
        }
    }
    // The smallest width that can number the palette, but at least 1: 300 colours need 9 bits.
    // There are at most 65536 words, so it never passes 16.
    int32_t bits = 1;
    while ((size_t{1} << bits) < palette.size())
        ++bits;
    ImageRecord record;
    record.pixel_format = 1;
    record.width = picture.width();
    record.height = picture.height();
    record.frame_count = 1;
    record.compression = 2;
    record.transparency = keyed ? 1 : 0;
    record.frame_rate = kRate;
    Frame frame;
    if (keyed) frame.key_color = Bytes{0, 0};
    frame.data = encode_indexed(bits, palette, indices);
    return image_container(record, {frame});
}

Bytes animation_picture() {
    ImageRecord record;
    record.pixel_format = 0;
    record.width = kAnimationWidth;
    record.height = kAnimationHeight;
    record.frame_count = kAnimationFrames;
    record.compression = 1;
    record.codec = fourcc("cvid");
    record.mask_coding = 2;
    record.transparency = 2;
    record.frame_rate = kRate;
    // One encoder serves the whole run and must get the frames in order, since later frames may
    // build on earlier ones.
    CinepakEncoder encoder(kAnimationWidth, kAnimationHeight);
    std::vector<Frame> frames;
    std::vector<uint8_t> rows(static_cast<size_t>(kAnimationWidth * 3 * kAnimationHeight));
    for (int f = 0; f < kAnimationFrames; ++f) {
        const QImage picture = animation_frame(f);
        std::vector<bool> mask;
        // Hidden pixels take the glaze that edges the tiles, so that the coder's blocks across
        // the outline do not darken it.
        uint8_t* out = rows.data();
        for (int y = 0; y < kAnimationHeight; ++y) {
            for (int x = 0; x < kAnimationWidth; ++x, out += 3) {
                const QRgb pixel = picture.pixel(x, y);
                const QRgb shown = qAlpha(pixel) != 0 ? pixel : kGlaze.rgb();
                out[0] = static_cast<uint8_t>(qRed(shown));
                out[1] = static_cast<uint8_t>(qGreen(shown));
                out[2] = static_cast<uint8_t>(qBlue(shown));
            }
        }
        // The mask needs its own pass because it goes bottom row first, while the encoder takes
        // the top row first.
        for (int y = kAnimationHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kAnimationWidth; ++x) {
                mask.push_back(qAlpha(picture.pixel(x, y)) != 0);
            }
        }
        bool key = false;
        Frame frame;
        frame.key_color = Bytes{2, 1, 0};
        frame.mask = encode_mask(mask);
        if (f > 0) frame.info = 1;
        frame.data = encoder.encode(rows.data(), kAnimationWidth * 3, key);
        // A first frame that built on an earlier picture could not be decoded.
        if (f == 0 && !key) throw std::runtime_error("the animation must start on a key frame");
        frames.push_back(std::move(frame));
    }
    return image_container(record, frames);
}

}  // namespace tilomat::tools
