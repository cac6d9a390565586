#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tarnel {

// One switch of the desktop's event sounds and the value it had: GSettings
// ("gsettings", "org.gnome.desktop.sound event-sounds", "true") or xfconf
// ("xfconf", "xsettings /Net/EnableEventSounds", "true").
struct EventSoundRecord {
    QString backend;
    QString key;
    QString value;
    bool operator==(const EventSoundRecord&) const = default;
};
using EventSoundScheme = std::vector<EventSoundRecord>;

// The switches this desktop offers, with their values now; nothing when there is none or one cannot be read.
std::optional<EventSoundScheme> CollectEventSounds();
// Writes each record's value; false at the first that fails.
bool WriteEventSounds(const EventSoundScheme& scheme);
// The same switches, every one off.
EventSoundScheme Silenced(const EventSoundScheme& scheme);

// The backup a run leaves while it keeps the sounds silent, so that a later run or --restorereg can give
// them back after a crash: `path` in UTF-16LE with a byte order mark and CR LF lines, section
// [TarnelBackup], one "backend key=value" line per switch.
bool WriteEventSoundBackup(const QString& path, const EventSoundScheme& scheme, const QString& displayName);
std::optional<EventSoundScheme> ReadEventSoundBackup(const QString& path);

} // namespace tarnel
