#pragma once

#include <QRect>

namespace tarnel {

// The stored window rectangle fitted to a monitor's work area: cut to its size, at least 96 pixels
// reachable horizontally and 48 above the bottom, the top never above the work area. A rectangle that would
// lie wholly outside the work area is moved wholly inside it.
QRect FitToWorkArea(const QRect& stored, const QRect& workArea);

// The size used while none is stored: half the desktop's width by three quarters of its height, centred.
QRect DefaultWindowRect(const QRect& desktop);

} // namespace tarnel
