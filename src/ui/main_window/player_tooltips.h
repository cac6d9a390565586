#pragma once

#include "base/string_table.h"
#include "playlist/playlist_ports.h"

#include <QString>
#include <initializer_list>

namespace tarnel {

class Application;
class TooltipHover;

// Key lines "$X" TAB "meaning" with each placeholder replaced by the name of the key bound to it; a line
// whose key is unbound is left out.
QString FillKeyLines(const QString& lines, std::initializer_list<Placeholder> keys);

// The texts of the player window's tooltips that follow the player: volume, play mode, next song and the
// key lines, which name the keys bound now.
class PlayerTooltips final : public NextSongDisplayPort {
public:
    PlayerTooltips(const Application& app, TooltipHover& tips);

    void volumeChanged();
    void playModeChanged();
    // The key lines of every element, from the bindings (and the song, for the soundfont key) now.
    void refreshKeys();
    // A command's state or key changed: the key lines follow when they name it.
    void commandChanged(int code);
    void setNextSongTooltips(const QString& stopButton, const QString& indicator,
                             const QString& endSong) override;

private:
    QString key(int code) const;
    bool soundFontKeyShown() const;

    const Application& m_app;
    TooltipHover& m_tips;
};

} // namespace tarnel
