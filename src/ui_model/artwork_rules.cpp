/*
 * Picks which numbered variant of a picture to load, swaps the key colours of SVG pictures, and
 * shrinks premultiplied ARGB pixel buffers by a whole factor. The three functions share no state
 * and work only on their arguments.
 */
#include "ui_model/artwork_rules.h"

#include <QRegularExpression>

namespace tarnel {

int FindArtworkVariant(int n, const ArtworkStyle& style, const std::function<bool(int)>& exists) {
    if (style.highColour) {
        // The newest allowed style sets where the search starts: vista 5, xp 4, nt5 3, else 2.
        // With xp set but not vista, it tries n+4, n+3 and n+2, then n+1 when nt5 is set, then n.
        int offset = style.vista ? 5 : style.xp ? 4 : style.nt5 ? 3 : 2;
        for (; offset >= 2; --offset) {
            if (exists(n + offset))
                return n + offset;
        }
    }
    if (style.nt5 && exists(n + 1))
        return n + 1;
    if (exists(n))
        return n;
    return -1;
}

QByteArray SubstituteKeyColours(const QByteArray& svg, const KeyColours& colours) {
    // fill="#ff00ff", stroke='#FF00FF', fill:#ff00ff (in a style), in any letter case.
    static const QRegularExpression key(
        QStringLiteral(R"(\b(fill|stroke)(\s*=\s*["']|\s*:\s*)#(ff00ff|ffff00|00ffff)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(svg);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (auto it = key.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool magenta = m.captured(3).compare(QLatin1String("ff00ff"), Qt::CaseInsensitive) == 0;
        const QString& colour = magenta ? colours.text : colours.accent;
        // An empty replacement leaves that match as written, so yellow and cyan stay when no
        // accent is given.
        if (colour.isEmpty())
            continue;
        // Copies up to just before the '#', since capture 3 starts after it. The colour brings its
        // own '#', so the whole "#rrggbb" is replaced.
        out += QStringView(text).mid(last, m.capturedStart(3) - 1 - last);
        out += colour;
        last = m.capturedEnd(3);
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

void BoxDownsample(std::span<const std::uint32_t> src, int srcWidth, int srcHeight, int factor,
                   std::span<std::uint32_t> dst) {
    // Columns and rows past the last full multiple of factor are ignored. The mean truncates, so
    // alpha 255, 255, 255, 0 in a 2×2 block gives 765 / 4 = 191.
    const int w = srcWidth / factor;
    const int h = srcHeight / factor;
    const auto n = static_cast<std::uint32_t>(factor * factor);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < factor; ++j) {
                const std::size_t row =
                    static_cast<std::size_t>(y * factor + j) * static_cast<std::size_t>(srcWidth);
                for (int i = 0; i < factor; ++i) {
                    const std::uint32_t p = src[row + static_cast<std::size_t>(x * factor + i)];
                    a += p >> 24;
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            dst[static_cast<std::size_t>(y * w + x)] =
                ((a / n) << 24) | ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
}

} // namespace tarnel
