#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

namespace tarnel {

// The style flags that choose among the variants of a picture. On this desktop every style is available;
// only a screen of 15 bits per pixel or fewer falls back to the plain pictures.
struct ArtworkStyle {
    bool nt5 = true;
    bool xp = true;
    bool vista = true;
    bool highColour = true;
};

// The number of the variant of picture `n` to use (n+5 newest style .. n plain), or -1 when none exists.
int FindArtworkVariant(int n, const ArtworkStyle& style, const std::function<bool(int number)>& exists);

// The colours that replace the key colours of a picture, as "#rrggbb": magenta becomes `text`; yellow and
// cyan become `accent` when it is given, else they stay.
struct KeyColours {
    QString text;
    QString accent;
};

// Replaces the key colours in the fill and stroke of the shapes of an SVG document.
QByteArray SubstituteKeyColours(const QByteArray& svg, const KeyColours& colours);

// Shrinks a premultiplied 32-bit ARGB image (one word a pixel, rows `srcWidth` long) by `factor` in both
// directions, each target pixel the mean of its factor × factor block per channel. `dst` holds
// (srcWidth / factor) × (srcHeight / factor) pixels.
void BoxDownsample(std::span<const std::uint32_t> src, int srcWidth, int srcHeight, int factor,
                   std::span<std::uint32_t> dst);

} // namespace tarnel
