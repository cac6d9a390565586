#include "ui/main_window/song_line.h"

#include "app/application.h"
#include "ui/main_window/main_window.h"

#include <algorithm>

namespace tarnel {

QString SongTimeText(int ms) {
    const int seconds = std::max(ms, 0) / 1000;
    const int hours = seconds / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2")
            .arg(hours > 0 ? (seconds / 60) % 60 : seconds / 60, hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
}

void ShowSongLine(const Application& app, MainWindow& window) {
    const Player& p = app.player;
    if (!p.songLoaded()) {
        window.setSongLine({}, {});
        return;
    }
    const QString title = !p.displayedTitle.isEmpty() ? p.displayedTitle : p.displayedName;
    // A stream has no length: only the time it has been playing counts.
    const QString time =
        p.displayedStream || p.currentLength <= 0
            ? SongTimeText(p.position)
            : SongTimeText(p.position) + QStringLiteral(" / ") + SongTimeText(p.currentLength);
    window.setSongLine(title, time);
}

} // namespace tarnel
