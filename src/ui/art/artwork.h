#pragma once

#include "ui_model/artwork_rules.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <map>

namespace tarnel {

// Picture numbers of the player window's artwork.
namespace art {
inline constexpr int kTransport = 100;   // previous, play, pause, stop, skip, end song: 100 + 20 × i
inline constexpr int kRepeatModes = 220; // single, all, random: 220 + 20 × mode
inline constexpr int kNextSong = 2620;
inline constexpr int kFormat = 500;     // format picture k (0 none .. 6 stream): 500 + 20 × k
inline constexpr int kStateIcon = 1015; // window icon of player state s: 1015 + 50 × s
inline constexpr int kTray = 2900;
inline constexpr int kTrayFading = 2920;
} // namespace art

// The SVG text of the variant of picture `n` that this screen uses, empty when there is none.
QByteArray LoadArtwork(int n);

// Picture `n` drawn into `logical` × `dpr` pixels on `background`, key colours replaced: the picture is
// rendered four times as large and shrunk with a box filter. A null image when the picture is missing.
QImage RenderArtwork(int n, QSize logical, qreal dpr, const QColor& background, const KeyColours& colours);

// A button's picture (20 × 16): the button face, or the highlight with a sunken frame when pressed, and
// the picture in the button-text colour centred on it.
QPixmap ButtonImage(int n, bool pressed, const QPalette& palette, qreal dpr);

// An icon from picture `n` at 16 and 32 pixels with coverage alpha (rendered twice as large on a
// transparent ground and shrunk with a box filter); a null icon when the picture is missing.
QIcon ArtworkIcon(int n, qreal dpr);

// The window and tray picture of player state `state` (0..12); the tray shows its fading picture while
// songs overlap.
QIcon StateIcon(int state, qreal dpr);
QIcon TrayPicture(bool fading, qreal dpr);

// The state pictures drawn so far, each once for its pixel ratio: a song start changes the state several
// times, and drawing the SVG pictures again each time was about 40 % of the start's work on the program's
// thread.
class StateIcons {
public:
    const QIcon& icon(int state, qreal dpr);

private:
    qreal m_dpr = 0;
    std::map<int, QIcon> m_icons;
};

} // namespace tarnel
