#pragma once

#include "sound/sound_system.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tarnel {

class Application;

// Binds the layer of the program base (or the system's), through the loader.
LayerOutcome LoadLayer(Application& app);
void UnloadLayer(Application& app);
// Logs what the layer says about itself and keeps its status, restrictions and download address.
int EvaluateLayer(Application& app);
// The start-up's loop: load, evaluate, and on failure the dialog with Retry. False: the user quit.
bool StartLayer(Application& app);
// Shows one dialog of the family; the button that closed it.
int ShowSoundSystemDialog(Application& app, int dialog, int textId);

// The layer's capabilities and lists as the settings need them (texts 16, 17, 18, 25; queries 0, 1, 3,
// 10, 18); also keeps the file-type lists.
LayerSettingsFacts ReadLayerFacts(Application& app);
// The overrides the layer forces after the settings are in place, the radio and the slot count.
void ApplyLayerCapabilities(Application& app);

// Opens the sound system on OutputDevice; with a failure the device-choice dialog until a device opens or
// (when allowed) the user quits. False: the user quit.
bool PrepareSoundSystem(Application& app, bool quitAllowed);
// Changed sound settings: live when both changes can stay live, else by closing and reopening.
void ApplySoundSettings(Application& app, bool cdChangeLive, bool soundFontChangeLive, bool showRestarting);
void ResetSoundSystem(Application& app);
void CloseForStandby(Application& app);
void ReopenAfterStandby(Application& app);
// Shut-down: close the output and release the layer.
void CloseSoundSystemAtExit(Application& app);

// The Failsave dialog, when it offers a choice. False: the user quit.
bool OfferFailSave(Application& app, bool askedForBySwitch);
// The information dialog of a warning status at the end of the start-up.
void ShowVersionWarning(Application& app);

struct DeviceChoice {
    QStringList labels;
    int selected = 0;
    bool enabled = false; // more than one device
};
QString DeviceLabel(const Application& app, int index);
DeviceChoice FillDeviceCombo(Application& app);
// Stores the device of entry `index` in OutputDevice; true when that changed it.
bool TakeDeviceFromCombo(Application& app, int index);
void SelectSoundFont(Application& app);

// A message the layer posted (the end of a song), on the program's thread.
void HandleLayerMessage(Application& app, std::uint32_t message, std::int32_t wParam, std::int32_t lParam);

} // namespace tarnel
