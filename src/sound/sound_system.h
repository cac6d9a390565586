#pragma once

#include "config/layer_settings.h"
#include "sound/file_type_lists.h"
#include "sound/layer.h"
#include "sound/layer_loading.h"
#include "sound/sound_dialog_port.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tarnel {

class Application;

// What the sound system needs from the playback engine while it closes and reopens the output. An empty
// hook means there is nothing to do (no song is loaded).
struct SoundPlayerHooks {
    std::function<bool()> exclusiveSongPlaying;  // a CD track or an exclusive tracker is playing
    std::function<void(int fadeMs)> suspendSong; // fade the current song out and remember it
    std::function<void()> resumeSong;            // start the suspended song again
    std::function<void()> waitForExclusiveFades; // CD and exclusive tracker fade-outs have ended
    std::function<void()> waitForAllTears;       // every playback slot is free
    std::function<void(bool on)> spectrum;       // start or stop the analyzer
    std::function<void(int priority)> applyPriority;
    std::function<void(bool paused)> autoRefreshMonitoring;
    // The layer's end-of-song message for song `handle`, outside the busy state.
    std::function<void(std::int32_t handle)> songEnded;
};

// The message the layer posts at the end of a song, and its wParam.
constexpr std::uint32_t kLayerEndMessage = 0x0111;
constexpr std::int32_t kLayerEndParam = -2;

// The sound-system layer as the program runs it: bound, evaluated, open on a device.
class SoundSystem {
public:
    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    LayerLoader loader = LoadLayerLibrary;
    // The candidates are the program base's unless set.
    LayerCandidates candidates;
    SoundDialogPort* dialogs = nullptr;
    SoundPlayerHooks player;
    // Where the layer's posts end up on the program's thread; start-up connects it.
    std::function<void(std::uint32_t message, std::int32_t wParam, std::int32_t lParam)> onLayerMessage;

    // Passed wherever the layer wants the program's window; posts from engine threads arrive through it.
    const voSSLayerHost* host() const { return &m_host; }

    Layer layer;
    int status = 0;          // layer query 32
    QString restrictions;    // "$I\nRestrictions: ..." or "$I"
    QString description;     // layer text 5
    QString layerTitle;      // layer text 2
    QString version;         // layer text 4
    QString downloadAddress; // layer text 64
    int deviceCount = 0;
    bool unloadBeforeRetry = false;
    bool open = false;
    bool closedForStandby = false;
    bool lowPerformance = false; // the Failsave dialog asked for the low-performance set-up
    bool streamsPlayable = false;
    int tearEndDelayMs = 0; // layer query 12
    int slotCount = 2;      // layer query 13 + 1, 2..16
    LayerSettingsFacts facts;
    FileTypeLists types;

private:
    static void Post(void* context, std::uint32_t message, std::int32_t wParam, std::int32_t lParam);
    QObject m_receiver; // lives on the program's thread; queued calls to it carry the layer's posts
    voSSLayerHost m_host{};
};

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
