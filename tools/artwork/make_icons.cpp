// Draws the program's two icons at every size a desktop asks for and writes them as PNG files:
//   <folder>/ICONS/104_<size>  a single glazed tile (the main dialog)
//   <folder>/ICONS/105_<size>  the same tile laid 2 x 2 (the preview window)
// Usage: tilomat-make-icons RESOURCES_FOLDER
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

const QColor kGlaze(38, 110, 182);
const QColor kGlazeDark(22, 70, 128);
const QColor kMotif(250, 238, 200);
const QColor kAccent(226, 120, 48);

// One square tile: a blue glaze with a cream diamond in the middle and a quarter disc in each
// corner, so that tiles laid edge to edge close the corners into whole discs.
void draw_tile(QPainter& painter, const QRectF& tile) {
    const qreal s = tile.width();
    const QPointF c = tile.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlaze);
    painter.drawRect(tile);

    painter.save();
    painter.setClipRect(tile);
    painter.setBrush(kMotif);
    const qreal r = s * 0.3;
    for (const QPointF& corner :
         {tile.topLeft(), tile.topRight(), tile.bottomLeft(), tile.bottomRight()}) {
        painter.drawEllipse(corner, r, r);
    }
    painter.restore();

    const qreal d = s * 0.3;
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - d);
    diamond.lineTo(c.x() + d, c.y());
    diamond.lineTo(c.x(), c.y() + d);
    diamond.lineTo(c.x() - d, c.y());
    diamond.closeSubpath();
    painter.setBrush(kMotif);
    painter.drawPath(diamond);
    painter.setBrush(kAccent);
    painter.drawEllipse(c, s * 0.1, s * 0.1);
}

// A border of darker glaze, thick enough to stay visible at 16 pixels.
void draw_border(QPainter& painter, const QRectF& area, int size) {
    const qreal w = size < 32 ? 1.0 : size / 32.0;
    painter.setPen(QPen(kGlazeDark, w));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(w / 2, w / 2, -w / 2, -w / 2));
}

QImage icon_104(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, size, size);
    draw_tile(painter, area);
    draw_border(painter, area, size);
    return image;
}

QImage icon_105(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = size / 2.0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            draw_tile(painter, QRectF(column * half, row * half, half, half));
        }
    }
    // Thin grout between the four tiles shows that they are separate copies.
    const qreal grout = size < 32 ? 1.0 : size / 48.0;
    painter.setPen(QPen(QColor(255, 255, 255, 200), grout));
    painter.drawLine(QPointF(half, 0), QPointF(half, size));
    painter.drawLine(QPointF(0, half), QPointF(size, half));
    draw_border(painter, QRectF(0, 0, size, size), size);
    return image;
}

bool write(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath("ICONS")) {
        std::fprintf(stderr, "cannot create %s/ICONS\n", argv[1]);
        return 1;
    }
    for (int size : kSizes) {
        if (!write(icon_104(size), folder.filePath(QString("ICONS/104_%1").arg(size))) ||
            !write(icon_105(size), folder.filePath(QString("ICONS/105_%1").arg(size)))) {
            return 1;
        }
    }
    return 0;
}
