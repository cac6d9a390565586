#pragma once

#include "config/settings.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace tarnel {

class Application;

// What a settings line may change in this run.
struct SettingsReadRules {
    bool takeFailSave = true;       // a normal run without --nofailsave
    bool takeWindowPosition = true; // not in the registry-only runs
};

using SettingsLog = std::function<void(const QString& line)>;

// One "Name=value" line: names compare in upper case but are not trimmed, numbers are clamped or ignored
// as each setting allows, "Key<Action>" lines bind keys, unknown names are logged.
void ApplySettingsLine(Settings& settings, QStringView line, const SettingsReadRules& rules,
                       const SettingsLog& log);
// Every line in file order; later lines win.
void ApplySettingsLines(Settings& settings, const std::vector<QString>& lines, const SettingsReadRules& rules,
                        const SettingsLog& log);

// The file's lines in their fixed order. `failSave` is the value of the FailSave line; `spectrumOn` sets
// bit 0 of Spectrum (the analyzer runs now, or its start-up state is to be kept).
std::vector<QString> SettingsFileLines(const Settings& settings, bool failSave, bool spectrumOn);

// The lines of a preset: the settings without the machine's own (output device, window, fail-safe state).
std::vector<QString> PresetFileLines(const Settings& settings, bool spectrumOn);

// The settings after a preset's lines, and what the program must follow up once all lines are read.
struct PresetReading {
    Settings settings;
    bool bindingsChanged = false; // the preset has Key lines
    bool spectrumWanted = false;  // bit 0 of its Spectrum line; off without one
    bool trayDiffers = false;     // its TrayIcon or TrayMinimize differs (they are not taken)
};
// Reads a preset's lines over `current`. Machine keys and unknown names are logged and skipped;
// TitlesPosition and ShowFullTitle fall back to 0 and off when the preset has no line for them. In secure
// mode AllowFileDeleting is not taken.
PresetReading ReadPresetLines(const Settings& current, const std::vector<QString>& lines, bool secure,
                              const SettingsLog& log);

// Reads base path + ".ini" into app.settings. A FailSave of 1 requests the Failsave dialog.
void ReadSettingsFile(Application& app);
// Replaces base path + ".ini" with the settings (UTF-16LE with a byte order mark, CR LF). A failed write
// keeps the previous file. Does nothing while settings saving is off (kiosk mode, --nosavesettings).
bool WriteSettingsFile(Application& app, bool failSave, bool spectrumOn);
// The same write, with the file's replacement (which waits until the disk has it) left running on a helper
// thread: the start-up paints its window meanwhile. The next write, FinishSettingsFileWrite and the end of
// the Application wait for it. False: not saving, or the file could not be written (logged).
bool StartSettingsFileWrite(Application& app, bool failSave, bool spectrumOn);
// Waits for a started write; false (logged) when it did not replace the file. True when none is pending.
bool FinishSettingsFileWrite(Application& app);

} // namespace tarnel
