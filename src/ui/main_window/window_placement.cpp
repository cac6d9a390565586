#include "ui/main_window/window_placement.h"

#include <algorithm>

namespace tarnel {

QRect FitToWorkArea(const QRect& stored, const QRect& workArea) {
    const int width = std::min(stored.width(), workArea.width());
    const int height = std::min(stored.height(), workArea.height());
    const int left = workArea.left();
    const int right = workArea.left() + workArea.width();
    const int top = workArea.top();
    const int bottom = workArea.top() + workArea.height();
    int x = stored.x();
    int y = stored.y();
    // A window that would lie wholly off the work area (a monitor gone, a position far off) comes back
    // whole, not as a sliver at the edge.
    if (!QRect(x, y, width, height).intersects(workArea)) {
        x = std::clamp(x, left, right - width);
        y = std::clamp(y, top, bottom - height);
        return {x, y, width, height};
    }
    if (x + width < left + 96)
        x = left - width + 96;
    if (x > right - 96)
        x = right - 96;
    if (y > bottom - 48)
        y = bottom - 48;
    if (y < top)
        y = top;
    return {x, y, width, height};
}

QRect DefaultWindowRect(const QRect& desktop) {
    const int width = desktop.width() / 2;
    const int height = desktop.height() * 3 / 4;
    return {desktop.x() + (desktop.width() - width) / 2, desktop.y() + (desktop.height() - height) / 2, width,
            height};
}

} // namespace tarnel
