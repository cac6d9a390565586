#include "ui_model/caption_texts.h"

namespace tarnel {

namespace {

constexpr int kPlayingWithoutSong = 1003;

} // namespace

QString CaptionForState(const StringTable& strings, PlayerState state, const QString& title) {
    if (state == PlayerState::Playing && title.isEmpty())
        return strings.text(kPlayingWithoutSong);
    // Captions are the even strings 1000, 1002, ... 1024, one per state in order.
    const int id = 1000 + 2 * static_cast<int>(state);
    return Fill(strings.text(id), {{u"$", title}});
}

QString StatusTextForState(const StringTable& strings, PlayerState state, const QString& title) {
    // Status texts are the odd strings 1001 ... 1025.
    const int id = 1001 + 2 * static_cast<int>(state);
    return Fill(strings.text(id), {{u"$", title}});
}

} // namespace tarnel
