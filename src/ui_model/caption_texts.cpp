#include "ui_model/caption_texts.h"

namespace tarnel {

QString CaptionForState(const StringTable& strings, PlayerState state, const QString& title) {
    // Captions are the even strings 1000, 1002, ... 1024, one per state in order.
    const int id = 1000 + 2 * static_cast<int>(state);
    return Fill(strings.text(id), {{u"$", title}});
}

} // namespace tarnel
