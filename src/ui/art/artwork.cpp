/*
 * Turns numbered SVG resources into button pixmaps, icons and images. LoadArtwork picks a variant
 * through FindArtworkVariant, offering only resources that exist and are not empty, and returns
 * that file's bytes. RenderArtwork and ArtworkIcon pass the bytes to RenderShrunk, which draws the
 * SVG at a whole multiple of the target size without antialiasing and then reduces it through
 * BoxDownsample. ButtonImage builds on RenderArtwork with colours taken from the palette.
 * StateIcons keeps each StateIcon result until the pixel ratio changes.
 */
#include "ui/art/artwork.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <span>

namespace tarnel {

namespace {

// Per-axis enlargement used by RenderArtwork: a 16 × 14 target is drawn at 64 × 56 before it is
// reduced.
constexpr int kPictureScale = 4;
// Per-axis enlargement used by ArtworkIcon: a 16-pixel icon at ratio 1 is drawn at 32 × 32.
constexpr int kIconScale = 2;
// Button size in logical pixels before kScaleX and kScaleY are applied; with both at 1.0 a button
// is 20 × 16.
constexpr int kButtonWidth = 20;
constexpr int kButtonHeight = 16;
// Factors for the button geometry. ButtonImage rounds them for positions and truncates them to
// whole numbers for the picture's size.
constexpr double kScaleX = 1.0;
constexpr double kScaleY = 1.0;

QString ArtPath(int n) {
    return QStringLiteral(":/art/%1.svg").arg(n);
}

// Renders `svg` at `factor` times `target` on `ground` and shrinks it back with the box filter.
QImage RenderShrunk(const QByteArray& svg, QSize target, int factor, const QColor& ground) {
    // Empty SVG bytes or a zero-sized target give a null image, which every caller here treats as
    // a missing picture.
    if (svg.isEmpty() || target.isEmpty())
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    // Each 32-bit pixel is one word and rows carry no padding, so the buffer is exactly width ×
    // height words, the length the spans below are given.
    QImage large(target * factor, QImage::Format_ARGB32_Premultiplied);
    // The ground is filled first so that transparent parts of the drawing are averaged against the
    // background, or against transparency for icons.
    large.fill(ground);
    {
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing, false);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(large.size())));
    }
    QImage small(target, QImage::Format_ARGB32_Premultiplied);
    const auto words = [](const QImage& image) {
        return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    };
    // `large` is exactly `factor` times `small` on each axis, so every output pixel corresponds to
    // one factor × factor block of the large image.
    BoxDownsample(std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(large.constBits()),
                                                 words(large)),
                  large.width(), large.height(), factor,
                  std::span<std::uint32_t>(reinterpret_cast<std::uint32_t*>(small.bits()), words(small)));
    return small;
}

// Rounds to the nearest integer, with halves away from zero: 16 × 1.5 gives 24 and 14 × 1.25 =
// 17.5 gives 18.
int Round(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

// The default style and the existence test decide which variant number FindArtworkVariant returns.
// A negative number, or a file that will not open, gives empty bytes.
QByteArray LoadArtwork(int n) {
    ArtworkStyle style;
    const int found = FindArtworkVariant(n, style, [](int number) {
        QFile f(ArtPath(number));
        return f.exists() && f.size() > 0;
    });
    if (found < 0)
        return {};
    QFile file(ArtPath(found));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage RenderArtwork(int n, QSize logical, qreal dpr, const QColor& background, const KeyColours& colours) {
    const QByteArray svg = LoadArtwork(n);
    // Size in device pixels: logical 16 × 14 at ratio 1.5 becomes 24 × 21.
    const QSize target(Round(logical.width() * dpr), Round(logical.height() * dpr));
    // Key colours are replaced in the SVG text before it is rendered.
    QImage image = RenderShrunk(SubstituteKeyColours(svg, colours), target, kPictureScale, background);
    // The ratio lets the image be drawn at its logical size. A null image stays null.
    if (!image.isNull())
        image.setDevicePixelRatio(dpr);
    return image;
}

QPixmap ButtonImage(int n, bool pressed, const QPalette& palette, qreal dpr) {
    // Pressed buttons use the Light colour as their face, other buttons use the Button colour.
    const QColor face = palette.color(QPalette::Active, pressed ? QPalette::Light : QPalette::Button);
    const QSize size(Round(kButtonWidth * kScaleX), Round(kButtonHeight * kScaleY));
    // The pixmap is sized in device pixels, for example 40 × 32 at ratio 2, while painting uses
    // logical coordinates.
    QPixmap pixmap(QSize(Round(size.width() * dpr), Round(size.height() * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(face);
    QPainter painter(&pixmap);
    // A 16 × 14 picture centred on (10, 8).
    const int sx = static_cast<int>(kScaleX);
    const int sy = static_cast<int>(kScaleY);
    // With both scales at 1.0 this gives the rectangle (2, 1, 16, 14).
    const QRect picture(Round(10 * kScaleX - 8 * sx), Round(8 * kScaleY - 7 * sy), 16 * sx, 14 * sy);
    // Only the first key colour is set, to the button-text colour; the second stays empty.
    const KeyColours colours{palette.color(QPalette::Active, QPalette::ButtonText).name(), {}};
    const QImage image = RenderArtwork(n, picture.size(), dpr, face, colours);
    if (!image.isNull())
        painter.drawImage(picture.topLeft(), image);
    // The sunken frame has Dark lines on top and left and lightened Light lines on bottom and
    // right, drawn at logical w = 19 and h = 15.
    if (pressed) {
        const int w = size.width() - 1;
        const int h = size.height() - 1;
        painter.setPen(palette.color(QPalette::Active, QPalette::Dark));
        painter.drawLine(0, 0, w - 1, 0);
        painter.drawLine(0, 0, 0, h);
        painter.setPen(palette.color(QPalette::Active, QPalette::Light).lighter(130));
        painter.drawLine(1, h, w, h);
        painter.drawLine(w, 0, w, h);
    }
    return pixmap;
}

QIcon ArtworkIcon(int n, qreal dpr) {
    const QByteArray svg = LoadArtwork(n);
    if (svg.isEmpty())
        return {};
    QIcon icon;
    // Both sides are scaled by the ratio. Any failed render makes the whole icon null, so a
    // caller's fallback applies.
    for (int side : {16, 32}) {
        const int pixels = Round(side * dpr);
        QImage image = RenderShrunk(svg, QSize(pixels, pixels), kIconScale, Qt::transparent);
        if (image.isNull())
            return {};
        image.setDevicePixelRatio(dpr);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon StateIcon(int state, qreal dpr) {
    // Picture number for a state: state 2 maps to 1015 + 100 = 1115.
    QIcon icon = ArtworkIcon(art::kStateIcon + 50 * state, dpr);
    // A state without a picture of its own shows the stopped player's.
    return icon.isNull() ? ArtworkIcon(art::kStateIcon, dpr) : icon;
}

const QIcon& StateIcons::icon(int state, qreal dpr) {
    // The cache belongs to a single ratio. When the ratio changes, every entry is dropped, so a
    // cached icon always matches m_dpr.
    if (dpr != m_dpr) {
        m_icons.clear();
        m_dpr = dpr;
    }
    const auto known = m_icons.find(state);
    if (known != m_icons.end())
        return known->second;
    // The returned reference stays valid until the ratio next changes, because std::map insertion
    // leaves existing elements in place. A null icon is cached as well.
    return m_icons.emplace(state, StateIcon(state, dpr)).first->second;
}

QIcon TrayPicture(bool fading, qreal dpr) {
    return ArtworkIcon(fading ? art::kTrayFading : art::kTray, dpr);
}

} // namespace tarnel
