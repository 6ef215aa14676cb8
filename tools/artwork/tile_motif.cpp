/*
 * Draws the tile motif into a given square, scaling its shapes by the square's width and leaving
 * the painter's state as it was.
 */
#include "artwork/tile_motif.h"

#include <QPainter>
#include <QPainterPath>

namespace tilomat::tools {

void draw_tile(QPainter& painter, const QRectF& tile) {
    const qreal s = tile.width();
    const QPointF c = tile.center();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlaze);
    painter.drawRect(tile);

    // The corner discs are centred on the corners, so three quarters of each would spill outside.
    // Intersecting, rather than replacing, keeps a clip the caller has set.
    painter.setClipRect(tile, Qt::IntersectClip);
    painter.setBrush(kCream);
    const qreal r = s * 0.3;
    for (const QPointF& corner :
         {tile.topLeft(), tile.topRight(), tile.bottomLeft(), tile.bottomRight()}) {
        painter.drawEllipse(corner, r, r);
    }

    const qreal d = s * 0.3;
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - d);
    diamond.lineTo(c.x() + d, c.y());
    diamond.lineTo(c.x(), c.y() + d);
    diamond.lineTo(c.x() - d, c.y());
    diamond.closeSubpath();
    painter.drawPath(diamond);
    painter.setBrush(kAccent);
    painter.drawEllipse(c, s * 0.1, s * 0.1);
    painter.restore();
}

}  // namespace tilomat::tools
