/*
 * Reads the integer at the start of a text, skipping blanks and tabs first.
 */
#include "base/leading_integer.h"

#include <algorithm>

namespace tarnel {

int LeadingInteger(QStringView text) {
    constexpr long long kLimit = 1'000'000'000;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(kLimit, value * 10 + (text[i].unicode() - u'0'));
    return static_cast<int>(negative ? -value : value);
}

} // namespace tarnel
