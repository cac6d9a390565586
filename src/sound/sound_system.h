#pragma once

#include "config/layer_settings.h"
#include "sound/file_type_lists.h"
#include "sound/layer.h"
#include "sound/layer_loading.h"
#include "sound/sound_dialog_port.h"
#include "sound/sound_ports.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tarnel {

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
    // The player, while the output closes and reopens and when a song ends; unset: nothing plays.
    SoundPlayerPort* player = nullptr;
    // The other parts that follow a restart of the sound system; unset: none does.
    SoundRestartPort* restart = nullptr;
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
    bool restarting = false;     // the output is being closed and opened again (ApplySoundSettings)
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

} // namespace tarnel
