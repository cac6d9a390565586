#pragma once

// The options dialog as data: every control that edits a setting, how its value is read from the settings
// and written back, and what must follow when storing changed it. The widgets only carry values.

#include "config/settings.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace tarnel {

// The pages of the options dialog, by their dialog number.
inline constexpr int kOptionPages[] = {3100, 3200, 3300, 3400, 3500};

enum class OptionKind {
    Check,      // 0 unchecked, 1 checked
    ThreeState, // 0 unchecked, 1 indeterminate, 2 checked; the caption is string id + value
    Combo,      // the selected entry
    UpDown,     // a number in min..max
};

// What follows a stored change. Each kind runs once per store, however many controls asked for it.
enum class OptionEffect {
    None,
    QuickFindRefresh, // the quick-find panel shows the double-click mode
    DirectoryList,    // the directory list shows full paths or names
    SongInformation,  // the file format picture of the song display
    TimeDisplay,      // elapsed or remaining time
    TitleText,        // the title text is made again
    TitlePlacement,   // the title bar's edge and font
    Tray,             // the tray icon appears, goes or changes its minimising
    TrackerPanning,   // the playing tracker's stereo separation
    SoundCd,          // CD audio: the sound system follows, live or by reopening
    GlobalKeys,       // the global keys are taken or given back
    Registrations,    // the desktop registrations of playlists and folders
    EventSounds,      // the desktop's event sounds silenced or restored
    Priority,         // the process priority
    DeleteCommands,   // the delete commands enabled or greyed
};

struct OptionControl {
    int id = 0;   // control number: the widget's object name is "c" + id
    int page = 0; // 3100, 3200, ...
    OptionKind kind = OptionKind::Check;
    int min = 0;
    int max = 1;
    std::span<const int> items; // a combo box's entries (string numbers)
    int (*get)(const Settings&) = nullptr;
    void (*set)(Settings&, int) = nullptr;
    OptionEffect effect = OptionEffect::None;
};

// Every control of the table, page by page.
std::span<const OptionControl> OptionControls();
const OptionControl* FindOptionControl(int id);

// The value a control shows for the settings.
int FillOptionValue(const OptionControl& control, const Settings& settings);
// The control's value (clamped to its range) back into the settings; true when the setting changed.
bool StoreOptionValue(const OptionControl& control, Settings& settings, int value);

// The caption string of a three-state button showing `value`, and the value a click moves it to.
inline int ThreeStateCaption(int controlId, int value) {
    return controlId + value;
}
inline int NextThreeState(int value) {
    return (value + 1) % 3;
}

// The check box and the up-down control of the three End-after rows (trackers and MIDI, streams, CD audio).
struct EndAfterRow {
    int check;
    int minutes;
};
inline constexpr EndAfterRow kEndAfterRows[] = {{3240, 3260}, {3241, 3261}, {3242, 3262}};

// The file formats page: one group of extensions per check box, under three headings.
struct FileTypeGroup {
    int heading = 0;        // string 3300 streams, 3301 trackers and MIDI, 3302 CD audio
    QString caption;        // the group as the layer wrote it ("mod,xm")
    QStringList extensions; // lower case
};
// Groups from the layer's lists (";" between groups, "," between the extensions of one group); CD audio is
// the single group "cda".
std::vector<FileTypeGroup> FileTypeGroups(const QString& streams, const QString& trackers,
                                          const QString& midi, bool cdAudio);
// 2 when every extension of the group is in the list ("|mp3|ogg|"), 1 when some are, 0 when none is.
int FileTypeGroupState(const QString& usedTypes, const FileTypeGroup& group);
// A click on a group: unchecked adds every extension, checked or indeterminate removes them all. Refused
// (false, list unchanged) when that would leave no type at all.
bool ToggleFileTypeGroup(QString& usedTypes, const FileTypeGroup& group);

} // namespace tarnel
