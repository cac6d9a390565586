#include "playlist/path_order.h"

#include <QChar>
#include <algorithm>
#include <cstring>

namespace tarnel {

namespace {

// Decodes one code point; a byte that does not start valid UTF-8 stands for itself (above the Unicode range,
// so it sorts after every character).
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    const auto bits = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
    };
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        const char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        const char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        i += 3;
        return c;
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        const char32_t c =
            (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        i += 4;
        return c;
    }
    ++i;
    return 0x110000 + b0;
}

int FoldedCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if ((ca | cb) < 0x80) {
            const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
            const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
            if (la != lb)
                return la < lb ? -1 : 1;
            ++i, ++j;
            continue;
        }
        char32_t ua = NextCodePoint(a, i);
        char32_t ub = NextCodePoint(b, j);
        if (ua < 0x110000)
            ua = QChar::toCaseFolded(ua);
        if (ub < 0x110000)
            ub = QChar::toCaseFolded(ub);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int ExactCompare(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int CompareNames(std::string_view a, std::string_view b) {
    const int folded = FoldedCompare(a, b);
    return folded != 0 ? folded : ExactCompare(a, b);
}

int ComparePaths(std::string_view a, std::string_view b) {
    // Everything before the first differing byte is equal either way, so only the folder or file name that
    // holds it decides, and within it the comparison starts at that character.
    const std::size_t shorter = std::min(a.size(), b.size());
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shorter), b.begin()).first -
        a.begin());
    if (common == a.size() && common == b.size())
        return 0;
    const std::size_t slash = common == 0 ? std::string_view::npos : a.rfind('/', common - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t ea = std::min(a.find('/', common), a.size());
    const std::size_t eb = std::min(b.find('/', common), b.size());
    if (ea == common && eb == common) // the same name; one path goes on below it
        return ea < a.size() ? 1 : -1;
    // Back to the start of the character that differs (the bytes before it are the same in both).
    const std::string_view longer = common < a.size() ? a : b;
    std::size_t p = common;
    while (p > start && (static_cast<unsigned char>(longer[p]) & 0xC0) == 0x80)
        --p;
    const int folded = FoldedCompare(a.substr(p, ea - p), b.substr(p, eb - p));
    if (folded != 0)
        return folded;
    return ExactCompare(a.substr(start, ea - start), b.substr(start, eb - start));
}

} // namespace tarnel
