#pragma once

#include <QFont>

namespace tarnel {

// The player's fonts and the metrics measured with them.
struct UiFonts {
    QFont base;
    QFont bold; // the current song
    int lineHeight = 16;
    int rowHeight = 16;  // list rows: at least 16
    int itemHeight = 17; // playlist items: at least 17
    int welcomeRowHeight = 40;
};

// The weight of the bold variant: 500 and up become 900, 300..499 gain 300, lighter ones become 600.
int BoldWeight(int weight);

// From the desktop's font at 11 pixels (the scale factors are 1: Qt scales by itself).
UiFonts ComputeFonts(const QFont& desktopFont);

} // namespace tarnel
