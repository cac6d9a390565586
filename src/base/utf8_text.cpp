#include "base/utf8_text.h"

#include <QStringEncoder>

namespace tarnel {

namespace {

// Qt's encoder is about twice as fast as a hand-written loop on paths. Stateless, so an unpaired surrogate at
// the end of a text becomes U+FFFD like any other instead of waiting for a partner that never comes.
template <typename Out> void Encode(Out& out, QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(encoder.requiredSpace(text.size())));
    char* const end = encoder.appendToBuffer(out.data() + old, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace

void AppendUtf8(std::vector<char>& out, QStringView text) {
    Encode(out, text);
}
void AppendUtf8(std::string& out, QStringView text) {
    Encode(out, text);
}

} // namespace tarnel
