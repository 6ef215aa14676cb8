#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tilomat::tools {

// The program's tile, shared by its icons and its About pictures: a blue glaze with a cream
// diamond in the middle and a quarter disc in each corner, so that tiles laid edge to edge close
// their corners into whole discs.
inline const QColor kGlaze(38, 110, 182);
inline const QColor kGlazeDark(22, 70, 128);
inline const QColor kCream(250, 238, 200);
inline const QColor kAccent(226, 120, 48);

void draw_tile(QPainter& painter, const QRectF& tile);

}  // namespace tilomat::tools
