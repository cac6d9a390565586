/*
 * Builds the tooltip texts of the player window from the application's player state, command
 * bindings and string table, and hands them to a TooltipHover by element id. Key lines come from
 * string-table entries whose placeholders FillKeyLines replaces with the key now bound to each
 * command; a line naming an unbound key is dropped. refreshKeys rebuilds the key lines of every
 * element at once. commandChanged calls it only for codes listed in kKeyCommands, so a command
 * named in a key line must also be listed there.
 */
#include "ui/main_window/player_tooltips.h"

#include "app/application.h"
#include "ui/main_window/tooltip_popup.h"

#include <algorithm>
#include <array>

namespace tarnel {

namespace {

// The menu commands whose keys the key lines name.
constexpr int kVolumeUp = 341;
constexpr int kVolumeDown = 342;
constexpr int kMute = 345;
constexpr int kRepeatSingle = 110;
constexpr int kRepeatAll = 111;
constexpr int kRepeatRandom = 112;
constexpr int kToggleRepeat = 113;
constexpr int kIntroMode = 119;
constexpr int kSeekBack = 120;
constexpr int kSeekForward = 121;
constexpr int kGotoDirectoryList = 420;
constexpr int kToggleDirectoryList = 423;
constexpr int kSelectCurrentSong = 210;
constexpr int kSoundFontMenu = 452;
constexpr int kInternetRadio = 406;
constexpr int kReconnectRadio = 407;
constexpr int kOpenHomepage = 408;
// Must hold every command passed to key() in refreshKeys, because commandChanged ignores any code
// missing from this list.
constexpr std::array kKeyCommands = {kVolumeUp,          kVolumeDown,        kMute,
                                     kRepeatSingle,      kRepeatAll,         kRepeatRandom,
                                     kToggleRepeat,      kIntroMode,         kSeekBack,
                                     kSeekForward,       kGotoDirectoryList, kToggleDirectoryList,
                                     kSelectCurrentSong, kSoundFontMenu,     kInternetRadio,
                                     kReconnectRadio,    kOpenHomepage};

} // namespace

QString FillKeyLines(const QString& lines, std::initializer_list<Placeholder> keys) {
    QStringList kept;
    // Lines are split on carriage returns. A line is kept only if it is not empty and every
    // placeholder it contains has a key.
    for (const QString& line : lines.split(QLatin1Char('\r'))) {
        const bool unbound = std::any_of(keys.begin(), keys.end(), [&](const Placeholder& k) {
            // With {$U:"Up", $D:""}, a line containing $D is dropped even if it also contains $U.
            return k.second.isEmpty() && line.contains(k.first);
        });
        if (!unbound && !line.isEmpty())
            kept.append(Fill(line, keys));
    }
    // Joined with the same separator; if every line is dropped, the result is empty.
    return kept.join(QLatin1Char('\r'));
}

PlayerTooltips::PlayerTooltips(const Application& app, TooltipHover& tips) : m_app(app), m_tips(tips) {}

QString PlayerTooltips::key(int code) const {
    // The command's key name; an empty name makes FillKeyLines drop each line that mentions it.
    return m_app.commands.entry(code).localKey;
}

void PlayerTooltips::volumeChanged() {
    m_tips.setDescription(kTipVolume, m_app.player.volumeTooltip);
}

void PlayerTooltips::playModeChanged() {
    m_tips.setDescription(kTipPlayMode, m_app.player.playModeTooltip);
}

bool PlayerTooltips::soundFontKeyShown() const {
    // MIDI and the exclusive tracker can change soundfont when the engine knows more than one.
    const Player& p = m_app.player;
    // The checks run in order, so currentSlot is known to be non-negative before it is used as an
    // index below.
    if (!p.songLoaded() || p.currentSlot < 0 || p.currentKind != kKindTracker ||
        m_app.sound.layer.query(26) <= 1)
        return false;
    const PlaybackSlot& slot = p.playbackSlots[static_cast<std::size_t>(p.currentSlot)];
    const LayerFunctions& fn = m_app.sound.layer.fn();
    // Shown for the exclusive tracker class, or when the layer provides IsStreamMIDI and it
    // returns nonzero for the current slot's handle; a missing function counts as no.
    return p.currentClass == kClassExclusiveTracker || (fn.IsStreamMIDI && fn.IsStreamMIDI(slot.handle) != 0);
}

void PlayerTooltips::refreshKeys() {
    const StringTable& s = m_app.strings;
    m_tips.setKeys(kTipVolume,
                   FillKeyLines(s.text(1151),
                                {{u"$U", key(kVolumeUp)}, {u"$D", key(kVolumeDown)}, {u"$M", key(kMute)}}));
    m_tips.setKeys(kTipPlayMode, FillKeyLines(s.text(1161), {{u"$S", key(kRepeatSingle)},
                                                             {u"$A", key(kRepeatAll)},
                                                             {u"$R", key(kRepeatRandom)},
                                                             {u"$T", key(kToggleRepeat)},
                                                             {u"$I", key(kIntroMode)}}));
    m_tips.setKeys(kTipDirectory, FillKeyLines(s.text(1106), {{u"$G", key(kGotoDirectoryList)},
                                                              {u"$T", key(kToggleDirectoryList)}}));
    // The default track line; a stream slot replaces it entirely.
    QString track = FillKeyLines(s.text(1108), {{u"$U", key(kSelectCurrentSong)}});
    const Player& p = m_app.player;
    // The stream test comes first, so a station never gets the soundfont line.
    if (p.songLoaded() && p.currentSlot >= 0 && p.slot(p.currentSlot).isStream) {
        // A station: its keys, the homepage's only where web links are allowed.
        track =
            m_app.shell.urlInputAllowed
                ? FillKeyLines(s.text(1932), {{u"$I", key(kInternetRadio)},
                                              {u"$R", key(kReconnectRadio)},
                                              {u"$U", key(kOpenHomepage)}})
                : FillKeyLines(s.text(1935), {{u"$I", key(kInternetRadio)}, {u"$R", key(kReconnectRadio)}});
    } else if (soundFontKeyShown()) {
        const QString soundFont = FillKeyLines(s.text(1910), {{u"$M", key(kSoundFontMenu)}});
        // A carriage return goes before the soundfont line only when the track text is not empty,
        // so no blank first line appears.
        if (!soundFont.isEmpty())
            track += (track.isEmpty() ? QString() : QStringLiteral("\r")) + soundFont;
    }
    m_tips.setKeys(kTipTrack, track);
    m_tips.setKeys(kTipPosition,
                   FillKeyLines(s.text(1171), {{u"$B", key(kSeekBack)}, {u"$F", key(kSeekForward)}}));
}

void PlayerTooltips::commandChanged(int code) {
    // Any other code changes no key line, so the rebuild is skipped.
    if (std::find(kKeyCommands.begin(), kKeyCommands.end(), code) != kKeyCommands.end())
        refreshKeys();
}

void PlayerTooltips::setNextSongTooltips(const QString& stopButton, const QString& indicator,
                                         const QString& endSong) {
    m_tips.setDescription(kTipStop, stopButton);
    m_tips.setDescription(kTipNextSong, indicator);
    m_tips.setDescription(kTipEndSong, endSong);
}

} // namespace tarnel
