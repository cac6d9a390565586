/*
 * Places the title notice strip along one edge of the work area and moves it inward while the
 * pointer is near that edge.
 */
#include "ui_model/title_notice_place.h"

namespace tarnel {

QRect TitleNoticeGeometry(const QRect& area, NoticeEdge edge, int thickness, QPoint pointer) {
    // Example: thickness 10 gives near 25 and away 40; the pointer 20 pixels from the left edge
    // puts the strip at left + 40.
    const int near = thickness * 5 / 2;
    const int away = 4 * thickness;
    switch (edge) {
    case NoticeEdge::Left: {
        const int shift = pointer.x() - area.left() < near ? away : 0;
        return {area.left() + shift, area.top(), thickness, area.height()};
    }
    case NoticeEdge::Right: {
        const int shift = area.right() - pointer.x() < near ? away : 0;
        // QRect's right() is left + width − 1, hence the + 1, so the strip ends on the area's last
        // column.
        return {area.right() + 1 - thickness - shift, area.top(), thickness, area.height()};
    }
    case NoticeEdge::Bottom: {
        const int shift = area.bottom() - pointer.y() < near ? away : 0;
        return {area.left(), area.bottom() + 1 - thickness - shift, area.width(), thickness};
    }
    // Top, and any value outside the enum, reach the code after the switch.
    case NoticeEdge::Top:
        break;
    }
    const int shift = pointer.y() - area.top() < near ? away : 0;
    return {area.left(), area.top() + shift, area.width(), thickness};
}

} // namespace tarnel
