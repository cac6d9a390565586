#pragma once

#include <QPoint>
#include <QRect>

namespace tarnel {

enum class NoticeEdge { Top = 0, Left = 1, Right = 2, Bottom = 3 };

// The title notice's strip: along the whole `edge` of the work area, `thickness` thick; when the pointer
// comes within 2.5 × the thickness of that edge, the strip moves 4 × its thickness away from it.
QRect TitleNoticeGeometry(const QRect& workArea, NoticeEdge edge, int thickness, QPoint pointer);

} // namespace tarnel
