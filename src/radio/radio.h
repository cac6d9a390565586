#pragma once

#include <QString>

namespace tarnel {

// The internet radio view and the desktop it opens homepages with, as the core sees them.
class RadioScreenPort {
public:
    virtual ~RadioScreenPort() = default;
    virtual bool viewShown() const = 0;
    virtual void showView() = 0;
    // Back to the playlist view.
    virtual void closeView() = 0;
    // The favourites changed: the view re-reads them; `select` >= 0 selects that line alone with the caret
    // on it, otherwise the selection stays on the same lines.
    virtual void refillView(int select) = 0;
    // Hands an address to the desktop's browser; false when that could not be started.
    virtual bool openUrl(const QString& url) = 0;
    virtual void copyToClipboard(const QString& text) = 0;
};

// The radio's own state besides the favourites (`Application::stations`) and the current stream
// (`Player::currentStream`).
struct Radio {
    RadioScreenPort* screen = nullptr; // unset (tests), nothing is shown and no homepage opens
    QString lastUrl;                   // the last address typed in the view that connected
};

} // namespace tarnel
