/*
 * Derives the player's fonts from the desktop font at a fixed 11 pixels, with a heavier bold
 * variant and row heights that never fall below fixed minimums.
 */
#include "ui/ui_fonts.h"

#include <QFontMetrics>
#include <algorithm>

namespace tarnel {

namespace {
constexpr double kScaleY = 1.0;
} // namespace

// For example 400 becomes 700, 600 becomes 900, and 200 becomes 600.
int BoldWeight(int weight) {
    if (weight >= 500)
        return 900;
    if (weight >= 300)
        return weight + 300;
    return 600;
}

UiFonts ComputeFonts(const QFont& desktopFont) {
    UiFonts f;
    f.base = desktopFont;
    f.base.setPixelSize(static_cast<int>(11 * kScaleY));
    f.bold = f.base;
    f.bold.setWeight(static_cast<QFont::Weight>(BoldWeight(static_cast<int>(f.base.weight()))));
    const QFontMetrics metrics(f.base);
    // The height of the 62-character sample: ascent plus descent, whatever the letters.
    f.lineHeight = metrics.height();
    f.rowHeight = std::max(16, f.lineHeight);
    f.itemHeight = std::max(17, f.lineHeight);
    // The welcome row is the line height plus 4 pixels, but at least 40.
    f.welcomeRowHeight = std::max(40, static_cast<int>(4 * kScaleY) + f.lineHeight);
    return f;
}

} // namespace tarnel
