#pragma once

#include <QStringList>

namespace tarnel {

// The MIDI-instrument menu as the menus draw it: at most the last 24 soundfonts the layer knows, as
// "[size] caption", with the current one marked. Entry k is command 6000 + k (6500 + k in the menus that
// show global keys) and means soundfont offset + k.
struct SoundFontMenu {
    static constexpr int kMaxEntries = 24;
    static constexpr int kFirstCommand = 6000;
    static constexpr int kFirstGlobalCommand = 6500;
    static constexpr int kPlaceholderCode = 454; // "<no MIDI instruments>"

    QStringList entries;
    int offset = 0;
    int current = -1; // entry with the radio mark, -1 none
};

} // namespace tarnel
