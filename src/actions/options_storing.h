#pragma once

// What follows when the options dialog stores its pages: the player, the menus, the tray, the global keys
// and the sound system catch up with the new settings.

#include "config/settings.h"
#include "ui_model/options_controls.h"

#include <QStringList>
#include <set>

namespace tarnel {

class Application;
class OptionsIntegration;
struct RegistrationModes;

// How the sound system must follow a store: whether anything changed, and whether the CD and soundfont
// changes can stay live (false: the output is closed and opened again).
struct SoundSettingsChange {
    bool changed = false;
    bool cdLive = true;
    bool soundFontLive = true;
};
// CDDA, CDDAJitterCorrection, SoundFont and OutputDevice compared with `before`, judged by the layer.
SoundSettingsChange SoundChangeOf(const Application& app, const Settings& before);

// Runs each effect of `effects` once, after the settings were stored; `bindingsChanged`: the keyboard page
// replaced the key bindings. The sound system is not among them: the dialog reopens it with its box.
void ApplyOptionEffects(Application& app, const std::set<OptionEffect>& effects, const Settings& before,
                        bool bindingsChanged, OptionsIntegration& integration,
                        const RegistrationModes& modes);

// The soundfonts the layer knows for the Playback page: "[size] caption" where the size is known, and the
// current one (-1 none). `rescan` searches the folders again.
struct SoundFontChoice {
    QStringList labels;
    QStringList fileNames;
    int selected = -1;
};
SoundFontChoice ListSoundFonts(Application& app, bool rescan);

} // namespace tarnel
