/*
 * Describes each options-dialog control as a table entry with getter and setter function pointers
 * over Settings, built once on first use and found by control number. Fill and Store move a value
 * between a widget and Settings. Store clamps the value and reports whether the setting really
 * changed. The file formats page works on groups parsed from the layer's extension lists. It also
 * edits a used-type list written as "|ext|ext|", adding or removing a whole group at a time.
 */
#include "ui_model/options_controls.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tarnel {

namespace {

// Combo entries are string numbers. A combo's stored value is the index into its list.
constexpr int kDoubleClickItems[] = {3100, 3101, 3102};
constexpr int kTitleEdgeItems[] = {3120, 3121, 3122, 3123};
constexpr int kTrayLeftItems[] = {3170, 3171, 3172, 3173, 3174, 3175, 3176};
constexpr int kTrayRightItems[] = {3170, 3174, 3175};
constexpr int kWindowStateItems[] = {3180, 3181, 3182, 3183};
constexpr int kPriorityItems[] = {3580, 3581, 3582, 3583, 3584, 3585};

// A limit whose sign switches it on and off and whose magnitude stays.
int Magnitude(int value) {
    return std::abs(value);
}
int WithSign(bool on, int magnitude) {
    return on ? magnitude : -magnitude;
}

int Bit(int value, int bit) {
    return (value >> bit) & 1;
}
void SetBit(int& value, int bit, int on) {
    // Any nonzero `on` sets the bit; zero clears it.
    value = on != 0 ? value | (1 << bit) : value & ~(1 << bit);
}

// FIELD casts any field to int for the getter. SET_BOOL stores any nonzero value as true.
#define FIELD(name) [](const Settings& s) { return static_cast<int>(s.name); }
#define SET_BOOL(name) [](Settings& s, int v) { s.name = v != 0; }
#define SET_INT(name) [](Settings& s, int v) { s.name = v; }

OptionControl Check(int id, int page, int (*get)(const Settings&), void (*set)(Settings&, int),
                    OptionEffect effect = OptionEffect::None) {
    return {id, page, OptionKind::Check, 0, 1, {}, get, set, effect};
}
OptionControl Three(int id, int page, int (*get)(const Settings&), void (*set)(Settings&, int),
                    OptionEffect effect = OptionEffect::None) {
    return {id, page, OptionKind::ThreeState, 0, 2, {}, get, set, effect};
}
OptionControl Combo(int id, int page, std::span<const int> items, int (*get)(const Settings&),
                    void (*set)(Settings&, int), OptionEffect effect = OptionEffect::None) {
    // The range is the combo's entry indexes, 0..items.size() - 1.
    return {id, page, OptionKind::Combo, 0, static_cast<int>(items.size()) - 1, items, get, set, effect};
}
OptionControl UpDown(int id, int page, int min, int max, int (*get)(const Settings&),
                     void (*set)(Settings&, int), OptionEffect effect = OptionEffect::None) {
    return {id, page, OptionKind::UpDown, min, max, {}, get, set, effect};
}

const std::vector<OptionControl>& Table() {
    // A function-local static, built once on the first call, so spans and pointers into it stay
    // valid for the rest of the run. Combos 3180 and 3580 shift signed settings to indexes:
    // PlayerWindowState -1..2 shows as 0..3 and Priority -2..3 as 0..5. The bit-backed three-state
    // rows read only 0 or 1 and set the bit only for the indeterminate value 1, so checked (2)
    // clears it.
    static const std::vector<OptionControl> table = {
        // Interface
        Combo(3100, 3100, kDoubleClickItems, FIELD(PlaylistDoubleClick), SET_INT(PlaylistDoubleClick),
              OptionEffect::QuickFindRefresh),
        Check(3120, 3100, FIELD(ShowFullPath), SET_BOOL(ShowFullPath), OptionEffect::DirectoryList),
        Check(3121, 3100, FIELD(GetFileFormat), SET_BOOL(GetFileFormat), OptionEffect::SongInformation),
        Check(3122, 3100, FIELD(ElapsedTime), SET_BOOL(ElapsedTime), OptionEffect::TimeDisplay),
        Check(3123, 3100, FIELD(ShowFullTitle), SET_BOOL(ShowFullTitle), OptionEffect::TitleText),
        Combo(3124, 3100, kTitleEdgeItems, FIELD(TitlesPosition), SET_INT(TitlesPosition),
              OptionEffect::TitlePlacement),
        Three(3125, 3100, FIELD(TitlesWhenMinimized), SET_INT(TitlesWhenMinimized)),
        Check(
            3160, 3100, [](const Settings& s) { return Bit(s.Spectrum, 1); },
            [](Settings& s, int v) { SetBit(s.Spectrum, 1, v); }),
        Check(3170, 3100, FIELD(TrayIcon), SET_BOOL(TrayIcon), OptionEffect::Tray),
        Check(3171, 3100, FIELD(TrayMinimize), SET_BOOL(TrayMinimize), OptionEffect::Tray),
        Combo(3175, 3100, kTrayLeftItems, FIELD(TrayLeftClick), SET_INT(TrayLeftClick)),
        Combo(3176, 3100, kTrayRightItems, FIELD(TrayRightClick), SET_INT(TrayRightClick)),
        Combo(
            3180, 3100, kWindowStateItems, [](const Settings& s) { return s.PlayerWindowState + 1; },
            [](Settings& s, int v) { s.PlayerWindowState = v - 1; }),
        Check(3185, 3100, FIELD(AutoSwitchIRadioView), SET_BOOL(AutoSwitchIRadioView)),
        // Playback
        Check(3205, 3200, FIELD(AutoPlay), SET_BOOL(AutoPlay)),
        Check(3206, 3200, FIELD(AutoPauseOnUserSwitch), SET_BOOL(AutoPauseOnUserSwitch)),
        UpDown(3220, 3200, 2, 20, FIELD(CrossfadeTime), SET_INT(CrossfadeTime)),
        UpDown(
            3225, 3200, 20, 99, [](const Settings& s) { return Magnitude(s.IntroMode); },
            [](Settings& s, int v) { s.IntroMode = WithSign(s.IntroMode > 0, v); }),
        Check(3230, 3200, FIELD(RandomSeek), SET_BOOL(RandomSeek)),
        Check(
            3240, 3200, [](const Settings& s) { return s.EndTrackers > 0 ? 1 : 0; },
            [](Settings& s, int v) { s.EndTrackers = WithSign(v != 0, Magnitude(s.EndTrackers)); }),
        Check(
            3241, 3200, [](const Settings& s) { return s.EndStreams > 0 ? 1 : 0; },
            [](Settings& s, int v) { s.EndStreams = WithSign(v != 0, Magnitude(s.EndStreams)); }),
        Check(
            3242, 3200, [](const Settings& s) { return s.EndCDAudio > 0 ? 1 : 0; },
            [](Settings& s, int v) { s.EndCDAudio = WithSign(v != 0, Magnitude(s.EndCDAudio)); }),
        UpDown(
            3260, 3200, 3, 60, [](const Settings& s) { return Magnitude(s.EndTrackers); },
            [](Settings& s, int v) { s.EndTrackers = WithSign(s.EndTrackers > 0, v); }),
        UpDown(
            3261, 3200, 3, 60, [](const Settings& s) { return Magnitude(s.EndStreams); },
            [](Settings& s, int v) { s.EndStreams = WithSign(s.EndStreams > 0, v); }),
        UpDown(
            3262, 3200, 3, 60, [](const Settings& s) { return Magnitude(s.EndCDAudio); },
            [](Settings& s, int v) { s.EndCDAudio = WithSign(s.EndCDAudio > 0, v); }),
        Check(3270, 3200, FIELD(CheckAccurateStreams), SET_BOOL(CheckAccurateStreams)),
        UpDown(3276, 3200, 0, 100, FIELD(TrackerPanSeperation), SET_INT(TrackerPanSeperation),
               OptionEffect::TrackerPanning),
        Check(3290, 3200, FIELD(CDDA), SET_BOOL(CDDA), OptionEffect::SoundCd),
        Check(3291, 3200, FIELD(CDDAJitterCorrection), SET_BOOL(CDDAJitterCorrection), OptionEffect::SoundCd),
        // File formats
        Check(3301, 3300, FIELD(IgnoreUnderscored), SET_BOOL(IgnoreUnderscored)),
        // Keyboard
        Check(3410, 3400, FIELD(GlobalPlayKeys), SET_BOOL(GlobalPlayKeys), OptionEffect::GlobalKeys),
        // Miscellaneous. RegisterFolders: bit 0 folder "open", bit 1 folder "enqueue", bit 2 playlists,
        // bit 3 the default playlist program; a set bit is the "while running" mode.
        Three(
            3520, 3500, [](const Settings& s) { return Bit(s.RegisterFolders, 2); },
            [](Settings& s, int v) { SetBit(s.RegisterFolders, 2, v == 1); }, OptionEffect::Registrations),
        Check(
            3521, 3500, [](const Settings& s) { return Bit(s.RegisterFolders, 3); },
            [](Settings& s, int v) { SetBit(s.RegisterFolders, 3, v); }, OptionEffect::Registrations),
        Three(
            3530, 3500, [](const Settings& s) { return Bit(s.RegisterFolders, 0); },
            [](Settings& s, int v) { SetBit(s.RegisterFolders, 0, v == 1); }, OptionEffect::Registrations),
        Three(
            3535, 3500, [](const Settings& s) { return Bit(s.RegisterFolders, 1); },
            [](Settings& s, int v) { SetBit(s.RegisterFolders, 1, v == 1); }, OptionEffect::Registrations),
        Check(3550, 3500, FIELD(Sorting), SET_BOOL(Sorting)),
        Check(3560, 3500, FIELD(UsePlaylistSettings), SET_BOOL(UsePlaylistSettings)),
        Check(3565, 3500, FIELD(CheckSongsOnPlaylistLoad), SET_BOOL(CheckSongsOnPlaylistLoad)),
        Check(3567, 3500, FIELD(AllowFileDeleting), SET_BOOL(AllowFileDeleting),
              OptionEffect::DeleteCommands),
        Three(3570, 3500, FIELD(PlaylistUpdateInterval), SET_INT(PlaylistUpdateInterval)),
        Check(3573, 3500, FIELD(BlockIDEWhileLoading), SET_BOOL(BlockIDEWhileLoading)),
        Three(3575, 3500, FIELD(DisableWindowsSounds), SET_INT(DisableWindowsSounds),
              OptionEffect::EventSounds),
        Combo(
            3580, 3500, kPriorityItems, [](const Settings& s) { return s.Priority + 2; },
            [](Settings& s, int v) { s.Priority = v - 2; }, OptionEffect::Priority),
    };
    return table;
}

#undef FIELD
#undef SET_BOOL
#undef SET_INT

QStringList Split(const QString& text, QChar separator) {
    // Whitespace-only pieces are dropped and the rest trimmed, so splitting " mp3 , ,ogg" on ','
    // yields "mp3" and "ogg".
    QStringList parts;
    for (const QString& part : text.split(separator, Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts;
}

void AddGroups(std::vector<FileTypeGroup>& groups, int heading, const QString& text) {
    for (const QString& group : Split(text, u';')) {
        // The caption keeps the trimmed group text in its own letter case; only the extensions are
        // lowered.
        FileTypeGroup g{heading, group, {}};
        for (const QString& ext : Split(group, u','))
            g.extensions.append(ext.toLower());
        // A group such as "," has no extension left and is not added.
        if (!g.extensions.isEmpty())
            groups.push_back(std::move(g));
    }
}

QString Entry(const QString& ext) {
    // Bars on both sides make a lookup match whole extensions only: "|mp|" is not found in
    // "|mp3|".
    return u'|' + ext + u'|';
}

} // namespace

std::span<const OptionControl> OptionControls() {
    return Table();
}

const OptionControl* FindOptionControl(int id) {
    const auto& table = Table();
    const auto it =
        std::find_if(table.begin(), table.end(), [id](const OptionControl& c) { return c.id == id; });
    // A linear search where the first entry with the id wins; null when no entry has it.
    return it == table.end() ? nullptr : &*it;
}

int FillOptionValue(const OptionControl& control, const Settings& settings) {
    return control.get(settings);
}

bool StoreOptionValue(const OptionControl& control, Settings& settings, int value) {
    const int before = control.get(settings);
    // A value outside the control's range is clamped first: 30 for the 2..20 crossfade becomes 20.
    control.set(settings, std::clamp(value, control.min, control.max));
    // Comparing through the getter means a value that maps to the same stored state reports no
    // change. An example is checked (2) on a bit-backed three-state whose bit is already clear.
    return control.get(settings) != before;
}

std::vector<FileTypeGroup> FileTypeGroups(const QString& streams, const QString& trackers,
                                          const QString& midi, bool cdAudio) {
    std::vector<FileTypeGroup> groups;
    AddGroups(groups, 3300, streams);
    // Trackers and MIDI share heading 3301. If the MIDI list is empty, the joining ';' is only a
    // trailing separator, which Split drops.
    AddGroups(groups, 3301, trackers + u';' + midi);
    if (cdAudio)
        groups.push_back({3302, QStringLiteral("cda"), {QStringLiteral("cda")}});
    return groups;
}

int FileTypeGroupState(const QString& usedTypes, const FileTypeGroup& group) {
    const auto used =
        std::count_if(group.extensions.begin(), group.extensions.end(),
                      [&usedTypes](const QString& ext) { return usedTypes.contains(Entry(ext)); });
    if (used == 0)
        return 0;
    // used equals the size only when every extension matched. A group with no extensions reads 0,
    // because the zero count is checked first.
    return used == group.extensions.size() ? 2 : 1;
}

bool ToggleFileTypeGroup(QString& usedTypes, const FileTypeGroup& group) {
    // An empty list starts as "|", so the appended entries, each followed by '|', keep the "|ext|"
    // shape.
    QString list = usedTypes.isEmpty() ? QStringLiteral("|") : usedTypes;
    // Only a fully unchecked group adds, skipping extensions already present. A partial group
    // counts as set and is removed: "|mp3|mod|" with {mp3, ogg} becomes "|mod|".
    if (FileTypeGroupState(list, group) == 0) {
        for (const QString& ext : group.extensions)
            if (!list.contains(Entry(ext)))
                list += ext + u'|';
    } else {
        // Replacing "|ext|" with "|" keeps the neighbouring bars, so "|mp3|ogg|xm|" minus {mp3,
        // ogg} becomes "|xm|".
        for (const QString& ext : group.extensions)
            list.replace(Entry(ext), QStringLiteral("|"));
    }
    // Removing the last types leaves "|". In that case the caller's list stays as it was and false
    // is returned.
    if (list == QLatin1String("|"))
        return false;
    usedTypes = list;
    return true;
}

} // namespace tarnel
