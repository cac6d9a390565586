/*
 * Reads and writes the settings file and presets as "Name=value" lines, driven by one table that
 * ties each key to a Settings member through a member pointer and to a Kind that decides how its
 * value is parsed and formatted. Reading splits a line at its first "=", hands "Key…" lines to the
 * key-binding parser, looks other names up in upper case, and lets ApplyValue clamp, filter or
 * mask the value. Writing walks the table, or the preset key list, in order, with FormatValue
 * giving each value and the Key entry expanding into one line per named action. Saving writes all
 * lines through a TextFileWriter and parks it in app.settingsCommit as a BackgroundCommit, which
 * the next write or FinishSettingsFileWrite waits for.
 */
#include "config/settings_file.h"

#include "app/application.h"
#include "base/leading_integer.h"
#include "base/one_line_text.h"
#include "base/text_file.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <climits>

namespace tarnel {

namespace {

// How a key's value is read and written.
enum class Kind {
    Bool,       // on when the leading number is 1 or more
    Clamp,      // clamped to min..max
    Accept,     // taken when within min..max, else ignored
    EndMinutes, // -60..60 with the -3..3 gap closed
    Intro,      // sign = on/off, magnitude 20..99
    Bits,       // sets the bits of max that are 1, never clears one
    Spectrum,   // Bits, written with the caller's bit 0
    // Stored as read, after FromOneLine, and written back through ToOneLine.
    Text,
    // Lower-cased when read; written as stored.
    LowerText,
    FileTypes, // Text, written with "," between the types
    // Read only when SettingsReadRules allows it; see ReadWindowPosition.
    WindowPos,
    // A Bool read only when SettingsReadRules allows it; written from the caller's value, not from
    // the Settings member.
    FailSave,
    Keys, // where the Key lines go when writing
};

// Each entry sets at most one of the three member pointers, matching its Kind. The Key and
// PlayerWindowPos entries set none, and their Kinds never go through a pointer. min and max are a
// range for Clamp and Accept, and a bit mask (max) for Bits and Spectrum.
struct SettingDef {
    QLatin1StringView name;
    Kind kind;
    bool Settings::*flag = nullptr;
    int Settings::*number = nullptr;
    QString Settings::*text = nullptr;
    int min = 0;
    int max = 0;
};

// Kind defaults to Bool; only the FailSave entry passes another Kind.
constexpr SettingDef B(const char* name, bool Settings::*flag, Kind kind = Kind::Bool) {
    return {QLatin1StringView(name), kind, flag};
}
constexpr SettingDef N(const char* name, Kind kind, int Settings::*number, int min = 0, int max = 0) {
    return {QLatin1StringView(name), kind, nullptr, number, nullptr, min, max};
}
constexpr SettingDef T(const char* name, Kind kind, QString Settings::*text) {
    return {QLatin1StringView(name), kind, nullptr, nullptr, text};
}

// In the order the file is written.
const SettingDef kSettings[] = {
    B("AllowFileDeleting", &Settings::AllowFileDeleting),
    B("AutoPlay", &Settings::AutoPlay),
    B("AutoPauseOnUserSwitch", &Settings::AutoPauseOnUserSwitch),
    B("AutoSwitchIRadioView", &Settings::AutoSwitchIRadioView),
    B("BlockIDEWhileLoading", &Settings::BlockIDEWhileLoading),
    B("CDDA", &Settings::CDDA),
    B("CDDAJitterCorrection", &Settings::CDDAJitterCorrection),
    B("CheckAccurateStreams", &Settings::CheckAccurateStreams),
    B("CheckSongsOnPlaylistLoad", &Settings::CheckSongsOnPlaylistLoad),
    N("CrossfadeTime", Kind::Clamp, &Settings::CrossfadeTime, 2, 20),
    N("DirectoryListAlignment", Kind::Accept, &Settings::DirectoryListAlignment, 0, 3),
    N("DirectoryListLeftWidth", Kind::Accept, &Settings::DirectoryListLeftWidth, 20, 80),
    N("DirectoryListTopHeight", Kind::Accept, &Settings::DirectoryListTopHeight, 1, 8),
    N("DisableWindowsSounds", Kind::Accept, &Settings::DisableWindowsSounds, 0, 2),
    B("ElapsedTime", &Settings::ElapsedTime),
    N("EndSongMode", Kind::Accept, &Settings::EndSongMode, 0, 3),
    N("EndStreams", Kind::EndMinutes, &Settings::EndStreams),
    N("EndTrackers", Kind::EndMinutes, &Settings::EndTrackers),
    N("EndCDAudio", Kind::EndMinutes, &Settings::EndCDAudio),
    B("Fading", &Settings::Fading),
    B("FailSave", &Settings::FailSave, Kind::FailSave),
    B("FollowSong", &Settings::FollowSong),
    B("GetFileInfos", &Settings::GetFileInfos),
    B("GetFileFormat", &Settings::GetFileFormat),
    B("GlobalPlayKeys", &Settings::GlobalPlayKeys),
    B("IgnoreUnderscored", &Settings::IgnoreUnderscored),
    N("IntroMode", Kind::Intro, &Settings::IntroMode),
    {QLatin1StringView("Key"), Kind::Keys},
    T("NoVerWarn", Kind::LowerText, &Settings::NoVerWarn),
    T("OutputDevice", Kind::Text, &Settings::OutputDevice),
    {QLatin1StringView("PlayerWindowPos"), Kind::WindowPos},
    N("PlayerWindowState", Kind::Accept, &Settings::PlayerWindowState, -1, 2),
    N("PlaylistDoubleClick", Kind::Accept, &Settings::PlaylistDoubleClick, 0, 2),
    N("PlaylistUpdateInterval", Kind::Accept, &Settings::PlaylistUpdateInterval, 0, 2),
    N("Priority", Kind::Clamp, &Settings::Priority, -2, 3),
    B("RadioAutoClose", &Settings::RadioAutoClose),
    B("RandomSeek", &Settings::RandomSeek),
    N("RegisterFolders", Kind::Bits, &Settings::RegisterFolders, 0, 0xF),
    B("RemoveMissingSongs", &Settings::RemoveMissingSongs),
    B("RemovePlayedSongs", &Settings::RemovePlayedSongs),
    B("RemoveSkippedSongs", &Settings::RemoveSkippedSongs),
    N("RepeatMode", Kind::Accept, &Settings::RepeatMode, 0, 2),
    B("SearchAutoClose", &Settings::SearchAutoClose),
    B("SearchAutoPlay", &Settings::SearchAutoPlay),
    B("ShowFullPath", &Settings::ShowFullPath),
    B("ShowFullTitle", &Settings::ShowFullTitle),
    T("SoundFont", Kind::Text, &Settings::SoundFont),
    B("Sorting", &Settings::Sorting),
    N("Spectrum", Kind::Spectrum, &Settings::Spectrum, 0, 0x3),
    N("TitlesPosition", Kind::Accept, &Settings::TitlesPosition, 0, 15),
    N("TitlesWhenMinimized", Kind::Accept, &Settings::TitlesWhenMinimized, 0, 2),
    N("TrackerPanSeperation", Kind::Clamp, &Settings::TrackerPanSeperation, 0, 100),
    B("TrayIcon", &Settings::TrayIcon),
    N("TrayLeftClick", Kind::Accept, &Settings::TrayLeftClick, 0, 6),
    B("TrayMinimize", &Settings::TrayMinimize),
    N("TrayRightClick", Kind::Accept, &Settings::TrayRightClick, 0, 2),
    T("UsedFileTypes", Kind::FileTypes, &Settings::UsedFileTypes),
    B("UsePlaylistSettings", &Settings::UsePlaylistSettings),
    N("Volume", Kind::Clamp, &Settings::Volume, 0, 255),
};

// Linear search by exact, case-sensitive name; nullptr when nothing matches. PresetFileLines
// dereferences the result, so every kPresetKeys name must be spelled exactly as in kSettings.
const SettingDef* FindByName(const char* name) {
    for (const SettingDef& def : kSettings)
        if (def.name == QLatin1StringView(name))
            return &def;
    return nullptr;
}

// Upper-cased names, with the names older versions wrote.
QHash<QString, const SettingDef*> BuildLookup() {
    // The Key entry stays out because Key lines are caught by their prefix before any lookup.
    QHash<QString, const SettingDef*> lookup;
    for (const SettingDef& def : kSettings)
        if (def.kind != Kind::Keys)
            lookup.insert(QString(def.name).toUpper(), &def);
    // An older name shares the current definition, so "GETMP3FORMAT=1" sets GetFileFormat.
    lookup.insert(QStringLiteral("GETMP3FORMAT"), FindByName("GetFileFormat"));
    lookup.insert(QStringLiteral("MINIMIZETOTRAY"), FindByName("TrayMinimize"));
    return lookup;
}

const SettingDef* Lookup(const QString& upperName) {
    // Built once on the first call; later calls only read the hash.
    static const QHash<QString, const SettingDef*> lookup = BuildLookup();
    return lookup.value(upperName, nullptr);
}

// Window coordinates beyond any screen; keeps x + width inside an int.
constexpr int kWindowCoordinateLimit = 1'000'000;

// A value ending in ",-1" is ignored entirely and the current rectangle stays. Otherwise the
// numbers overwrite the current x, y, width and height from the left, so "100,50" over the default
// {-1,-1,-1,-1} gives x 100, y 50, width -1, height -1. Parts after the fourth are dropped, and
// each number is clamped to ±kWindowCoordinateLimit.
void ReadWindowPosition(Settings& s, QStringView value) {
    if (value.endsWith(u",-1"))
        return;
    int numbers[4] = {s.PlayerWindowPos.x(), s.PlayerWindowPos.y(), s.PlayerWindowPos.width(),
                      s.PlayerWindowPos.height()};
    int index = 0;
    for (QStringView part : value.tokenize(u',')) {
        if (index == 4)
            break;
        numbers[index++] = std::clamp(LeadingInteger(part), -kWindowCoordinateLimit, kWindowCoordinateLimit);
    }
    s.PlayerWindowPos = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Out-of-range numbers are clamped or dropped according to the Kind, and a member whose line is
// skipped keeps its previous value.
void ApplyValue(Settings& s, const SettingDef& def, QStringView value, const SettingsReadRules& rules) {
    switch (def.kind) {
    case Kind::FailSave:
        // When FailSave is not to be taken, the member stays as it was.
        if (!rules.takeFailSave)
            return;
        [[fallthrough]];
    case Kind::Bool:
        // Any leading number of 1 or more turns the flag on, so "2" is on and "0" or "-1" is off.
        s.*def.flag = LeadingInteger(value) >= 1;
        return;
    case Kind::Clamp:
        s.*def.number = std::clamp(LeadingInteger(value), def.min, def.max);
        return;
    case Kind::Accept: {
        const int v = LeadingInteger(value);
        // Out of range, for example EndSongMode=7, leaves the earlier value in place.
        if (v >= def.min && v <= def.max)
            s.*def.number = v;
        return;
    }
    case Kind::EndMinutes: {
        // After clamping to -60..60, values between -3 and 3 are pushed outward. For example, -2
        // becomes -3, while 0 and 2 become 3, and 75 becomes 60.
        int v = std::clamp(LeadingInteger(value), -60, 60);
        if (v >= -3 && v <= -1)
            v = -3;
        else if (v >= 0 && v <= 3)
            v = 3;
        s.*def.number = v;
        return;
    }
    case Kind::Intro: {
        const int v = LeadingInteger(value);
        // The magnitude is clamped and the sign is kept: -10 gives -20, 150 gives 99, and 0 gives
        // 20, which is positive and therefore on.
        const int length = std::clamp(v < 0 ? -v : v, 20, 99);
        s.*def.number = v < 0 ? -length : length;
        return;
    }
    case Kind::Bits:
    case Kind::Spectrum:
        // Bits are only ORed in. RegisterFolders=0x13 adds 0x3, and a later "0" clears nothing, so
        // a bit that is on by default cannot be turned off from the file.
        s.*def.number |= LeadingInteger(value) & def.max;
        return;
    case Kind::Text:
    case Kind::FileTypes:
        s.*def.text = FromOneLine(value);
        return;
    case Kind::LowerText:
        s.*def.text = FromOneLine(value).toLower();
        return;
    case Kind::WindowPos:
        if (rules.takeWindowPosition)
            ReadWindowPosition(s, value);
        return;
    case Kind::Keys:
        return;
    }
}

// Clamp, Accept, EndMinutes, Intro and Bits all fall to the default branch and are written as
// their plain number.
QString FormatValue(const Settings& s, const SettingDef& def, bool failSave, bool spectrumOn) {
    switch (def.kind) {
    case Kind::FailSave:
        return QString::number(failSave ? 1 : 0);
    case Kind::Bool:
        return QString::number(s.*def.flag ? 1 : 0);
    case Kind::Spectrum:
        // Bit 0 comes from the caller and bit 1 from the setting. For example, Spectrum 3 with
        // spectrumOn false is written as "2".
        return QString::number((spectrumOn ? 1 : 0) + (s.Spectrum & 2));
    case Kind::FileTypes: {
        // The normalised form "|mp3|ogg|" becomes "mp3,ogg".
        QString types = s.UsedFileTypes;
        while (types.startsWith(u'|'))
            types.remove(0, 1);
        while (types.endsWith(u'|'))
            types.chop(1);
        return types.replace(u'|', u',');
    }
    case Kind::Text:
    case Kind::LowerText:
        return ToOneLine(s.*def.text);
    case Kind::WindowPos: {
        const QRect& r = s.PlayerWindowPos;
        return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case Kind::Keys:
        return {};
    default:
        return QString::number(s.*def.number);
    }
}

} // namespace

// A line without "=" has an empty value, and a line with an empty name, such as "=5", is dropped
// silently. Names are not trimmed, so " Volume=3" is logged as unknown.
void ApplySettingsLine(Settings& s, QStringView line, const SettingsReadRules& rules,
                       const SettingsLog& log) {
    const qsizetype eq = line.indexOf(u'=');
    const QStringView name = eq < 0 ? line : line.left(eq);
    const QStringView value = eq < 0 ? QStringView() : line.mid(eq + 1);
    if (name.isEmpty())
        return;
    // The prefix check comes before the table lookup, so every name starting with KEY, in any
    // case, is treated as a binding. When ParseBinding returns nothing, the bindings stay
    // unchanged.
    if (name.startsWith(u"KEY", Qt::CaseInsensitive)) {
        const QString action = name.mid(3).toString().toUpper();
        const QString binding = value.toString().toUpper();
        if (const auto parsed = ParseBinding(action, binding))
            SetBinding(s.Keys, parsed->slot, parsed->code);
        return;
    }
    if (const SettingDef* def = Lookup(name.toString().toUpper()))
        ApplyValue(s, *def, value, rules);
    else if (log)
        log(QLatin1String("Unknown tag: <") + name.toString() + QLatin1String("> (tag ignored)"));
}

// Later lines overwrite earlier ones for every Kind except Bits and Spectrum, which accumulate.
void ApplySettingsLines(Settings& settings, const std::vector<QString>& lines, const SettingsReadRules& rules,
                        const SettingsLog& log) {
    for (const QString& line : lines)
        ApplySettingsLine(settings, line, rules, log);
}

namespace {

// One line per definition; the Key definition stands for one line per named action.
void AppendLine(std::vector<QString>& lines, const Settings& s, const SettingDef& def, bool failSave,
                bool spectrumOn) {
    // Names are written with their table spelling, for example "CrossfadeTime=12".
    if (def.kind != Kind::Keys) {
        lines.push_back(def.name + u'=' + FormatValue(s, def, failSave, spectrumOn));
        return;
    }
    // Actions whose ActionName is empty get no line.
    for (int slot = 0; slot < kActionCount; ++slot) {
        const QStringView action = ActionName(slot);
        if (!action.isEmpty())
            lines.push_back(QLatin1String("Key") + action.toString() + u'=' +
                            FormatBindingForFile(s.Keys[slot]));
    }
}

// The keys of a preset in the order it is written: the settings without what belongs to the machine, the
// directory list as width, alignment, height, and RegisterFolders after Spectrum.
constexpr const char* kPresetKeys[] = {
    "AllowFileDeleting",
    "AutoPlay",
    "AutoSwitchIRadioView",
    "BlockIDEWhileLoading",
    "CheckAccurateStreams",
    "CheckSongsOnPlaylistLoad",
    "CrossfadeTime",
    "DirectoryListLeftWidth",
    "DirectoryListAlignment",
    "DirectoryListTopHeight",
    "DisableWindowsSounds",
    "ElapsedTime",
    "EndSongMode",
    "EndStreams",
    "EndTrackers",
    "EndCDAudio",
    "Fading",
    "FollowSong",
    "GetFileInfos",
    "GetFileFormat",
    "GlobalPlayKeys",
    "IgnoreUnderscored",
    "IntroMode",
    "Key",
    "PlaylistDoubleClick",
    "PlaylistUpdateInterval",
    "Priority",
    "RadioAutoClose",
    "RandomSeek",
    "RemoveMissingSongs",
    "RemovePlayedSongs",
    "RemoveSkippedSongs",
    "RepeatMode",
    "SearchAutoClose",
    "SearchAutoPlay",
    "ShowFullPath",
    "ShowFullTitle",
    "Sorting",
    "SoundFont",
    "Spectrum",
    "RegisterFolders",
    "TitlesPosition",
    "TitlesWhenMinimized",
    "TrackerPanSeperation",
    "TrayIcon",
    "TrayLeftClick",
    "TrayMinimize",
    "TrayRightClick",
    "UsedFileTypes",
    "UsePlaylistSettings",
    "Volume",
};

// Settings lines a preset never takes: they belong to this machine.
bool IsMachineKey(const QString& upperName) {
    // Compared against the upper-cased name, so any spelling in the preset matches.
    static const QStringList names{
        QStringLiteral("CDDA"),
        QStringLiteral("CDDAJITTERCORRECTION"),
        QStringLiteral("OUTPUTDEVICE"),
        QStringLiteral("FAILSAVE"),
        QStringLiteral("NOVERWARN"),
        QStringLiteral("PLAYERWINDOWSTATE"),
        QStringLiteral("PLAYERWINDOWPOS"),
    };
    return names.contains(upperName);
}

// A preset differs from the settings file in several ways. AllowFileDeleting needs exactly 1,
// RegisterFolders is replaced instead of ORed, Spectrum keeps the current bit 0, and TrayIcon and
// TrayMinimize are only compared.
void ApplyPresetLine(PresetReading& r, QStringView line, bool secure, const SettingsLog& log) {
    Settings& s = r.settings;
    const qsizetype eq = line.indexOf(u'=');
    const QStringView name = eq < 0 ? line : line.left(eq);
    const QStringView value = eq < 0 ? QStringView() : line.mid(eq + 1);
    const QString upper = name.toString().toUpper();
    const int number = LeadingInteger(value);
    if (upper.startsWith(QLatin1String("KEY"))) {
        if (const auto parsed = ParseBinding(QStringView(upper).mid(3), value.toString().toUpper()))
            SetBinding(s.Keys, parsed->slot, parsed->code);
        // Set even when the binding fails to parse.
        r.bindingsChanged = true;
        return;
    }
    if (IsMachineKey(upper)) {
        if (log)
            log(QLatin1String("Tag not supported in presets (tag ignored): ") + name.toString());
        return;
    }
    if (upper == QLatin1String("ALLOWFILEDELETING")) {
        // Taken only when the value is exactly 1; "2" turns deleting off here, while the settings
        // file would read it as on.
        if (!secure)
            s.AllowFileDeleting = number == 1;
    } else if (upper == QLatin1String("REGISTERFOLDERS")) {
        s.RegisterFolders = number & 0xF;
    } else if (upper == QLatin1String("SPECTRUM")) {
        r.spectrumWanted = (number & 1) != 0;
        // Bit 0 of the line goes only into spectrumWanted, and bit 1 replaces the current bit 1.
        s.Spectrum = (s.Spectrum & 1) | (number & 2);
    } else if (upper == QLatin1String("TRAYICON")) {
        // The tray flags are left unchanged; a difference is only reported so the caller can
        // follow up.
        r.trayDiffers |= (number >= 1) != s.TrayIcon;
    } else if (upper == QLatin1String("TRAYMINIMIZE") || upper == QLatin1String("MINIMIZETOTRAY")) {
        r.trayDiffers |= (number >= 1) != s.TrayMinimize;
    } else if (const SettingDef* def =
                   upper == QLatin1String("AUTOPAUSEONUSERSWITCH") ? nullptr : Lookup(upper)) {
        // Default rules take everything, but FailSave and PlayerWindowPos never get this far
        // because they are machine keys.
        ApplyValue(s, *def, value, SettingsReadRules{});
    } else if (log) {
        log(QLatin1String("Unknown tag: ;") + name.toString() + QLatin1String("; (tag ignored)"));
    }
}

} // namespace

std::vector<QString> SettingsFileLines(const Settings& s, bool failSave, bool spectrumOn) {
    std::vector<QString> lines;
    // One line per table entry plus at most one per action; the Key entry itself adds no line.
    lines.reserve(std::size(kSettings) + kActionCount);
    for (const SettingDef& def : kSettings)
        AppendLine(lines, s, def, failSave, spectrumOn);
    return lines;
}

std::vector<QString> PresetFileLines(const Settings& s, bool spectrumOn) {
    std::vector<QString> lines;
    lines.reserve(std::size(kPresetKeys) + kActionCount);
    for (const char* name : kPresetKeys)
        AppendLine(lines, s, *FindByName(name), false, spectrumOn);
    return lines;
}

PresetReading ReadPresetLines(const Settings& current, const std::vector<QString>& lines, bool secure,
                              const SettingsLog& log) {
    PresetReading r;
    r.settings = current;
    // What a preset leaves out is off: the title position, the full title and the analyzer.
    r.settings.TitlesPosition = 0;
    r.settings.ShowFullTitle = false;
    for (const QString& line : lines)
        ApplyPresetLine(r, line, secure, log);
    return r;
}

void ReadSettingsFile(Application& app) {
    const QString path = app.locations.settingsFile();
    const TextFileContent file = ReadTextFile(path);
    // On a failed read, app.settings keeps whatever it held before.
    if (!file.ok) {
        app.log(QLatin1String("Error reading setup file (") + path + u')');
        return;
    }
    app.log(QLatin1String("Reading setup file (") + path + u')');
    // Only a normal run takes FailSave and the window position; other run modes read everything
    // else.
    const bool normal = app.shell.runMode == RunMode::Normal;
    SettingsReadRules rules;
    rules.takeFailSave = normal && !app.shell.switches.noFailSave;
    rules.takeWindowPosition = normal;
    ApplySettingsLines(app.settings, file.lines, rules, [&app](const QString& line) { app.log(line); });
    // An earlier run that ended without saving left FailSave at 1.
    if (rules.takeFailSave && app.settings.FailSave)
        app.shell.failSaveRequested = true;
    // Bit 0 of Spectrum is a start-up request; bit 1 stays in the settings.
    if (app.settings.Spectrum & 1)
        app.shell.spectrumAtStart = true;
}

bool WriteSettingsFile(Application& app, bool failSave, bool spectrumOn) {
    // Waits for the replacement right away; if the start fails, the finish is skipped.
    return StartSettingsFileWrite(app, failSave, spectrumOn) && FinishSettingsFileWrite(app);
}

bool StartSettingsFileWrite(Application& app, bool failSave, bool spectrumOn) {
    if (!app.shell.settingsSaving)
        return false;
    // Waiting here keeps two replacements of the same file from running at once, and leaves
    // settingsCommit empty before the new one is stored.
    FinishSettingsFileWrite(app); // one write at a time, in order
    app.log(QStringLiteral("Saving settings"));
    auto writer = std::make_unique<TextFileWriter>(app.locations.settingsFile(), TextEncoding::Utf16Le, true);
    for (const QString& line : SettingsFileLines(app.settings, failSave, spectrumOn))
        writer->writeLine(line);
    // On failure, the writer is destroyed here and no commit is stored.
    if (!writer->isOk()) {
        app.log(QStringLiteral("Error saving configuration"));
        return false;
    }
    app.settingsCommit = std::make_unique<BackgroundCommit>(std::move(writer));
    return true;
}

bool FinishSettingsFileWrite(Application& app) {
    if (!app.settingsCommit)
        return true;
    // wait() reports whether the file was replaced; resetting afterwards makes a second call
    // return true.
    const bool replaced = app.settingsCommit->wait();
    app.settingsCommit.reset();
    if (!replaced)
        app.log(QStringLiteral("Error saving configuration"));
    return replaced;
}

} // namespace tarnel
