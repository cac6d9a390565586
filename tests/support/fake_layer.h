#pragma once

#include "base/clock.h"
#include "sound/layer_loading.h"
#include "sound/sound_dialog_port.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnel::test {

// A sound-system layer scripted in the test: answers queries and texts from tables, lists its devices,
// records every call, and fails voSSLayer_Init while told to.
class FakeLayer {
public:
    struct Device {
        QString name;
        int info = 0; // bits 0-7 number, 8-15 kind
        QString id;
    };

    FakeLayer();

    // The table the program binds: every export unless listed in `missing`.
    LayerFunctions functions();
    // A loader that binds this layer (or reports `outcome` when it is not Bound).
    LayerLoader loader();

    // Sends a diagnostic line through the registered callback, as the engine would.
    void debugLine(const QString& text, int flags = 0) const;
    int calls(const std::string& name) const;

    LayerOutcome outcome = LayerOutcome::Bound;
    int loads = 0;
    QHash<int, int> queries;
    QHash<int, QString> texts;
    std::vector<Device> devices;
    // Results of the next voSSLayer_Init calls; when empty, Init succeeds.
    std::deque<bool> initResults;
    std::vector<std::string> missing;
    std::vector<std::string> callLog; // "Init(1)", "DllRelease", ...
    std::vector<QString> soundFonts;
    int selectedSoundFont = -1;
    const voSSLayerHost* endHost = nullptr;

    // Songs: each load gets the next handle. Lengths come from `songLengths` by path (else
    // `defaultSongLength`); paths in `unloadable` fail to load; LoadSongFinished answers from `loadStates`
    // (1 when empty). Positions are whatever the test sets.
    struct Song {
        int kind = 0;
        QString path;
        int flags = 0;
        int length = 0;
        int position = 0;
        bool playing = false;
        bool paused = false;
        bool loop = false;
        bool finished = false; // MusicHasFinished
        bool aborted = false;
        bool unloaded = false;
        int volume = -1;
        // What voSSLayer_ReadSongInfoW reports (internet streams: the announced song and the station).
        QString artist, title, station, station2;
    };
    std::map<int, Song> songs;
    QHash<QString, int> songLengths;
    int defaultSongLength = 180000;
    QStringList unloadable;
    std::deque<int> loadStates;
    bool seekSucceeds = true;
    int nextHandle = 1;
    // Every volume a song was given (LoadSongPlay and SetVolume), stamped with `clock` when set.
    struct VolumeChange {
        int handle = 0;
        int volume = 0;
        std::int64_t ms = 0;
    };
    std::vector<VolumeChange> volumeChanges;
    const Clock* clock = nullptr;
    // What voSSLayer_GetSpectrum writes for any song, and the song it was last asked for.
    std::vector<float> spectrum;
    int spectrumHandle = -1;
    // The handles of the songs that play and are not unloaded.
    std::vector<int> sounding() const;

private:
    void record(std::string call) { callLog.push_back(std::move(call)); }
    void AddSongFunctions(LayerFunctions& fn);
    voSSLayerDebugCallback m_debug = nullptr;
    std::map<int, std::u16string> m_texts; // returned texts stay valid until the next call
};

// The texts of diagnostic lines, without their time stamps.
inline QStringList LogTexts(const QStringList& lines) {
    QStringList texts;
    for (const QString& line : lines) {
        const auto comma = line.indexOf(QLatin1String(", "));
        texts.append(comma < 0 ? line : line.mid(line.indexOf(u' ', comma + 2) + 1));
    }
    return texts;
}

// Answers the sound-system dialogs from a script (closed with the close box when it runs out) and records
// what each showed. A dialog with a device combo has its list refreshed and entry `deviceChoice` taken.
class ScriptedSoundDialogs final : public SoundDialogPort {
public:
    SoundDialogResult showSoundDialog(const SoundDialogContent& content,
                                      SoundDeviceChooser* devices) override {
        shown.push_back(content);
        if (devices != nullptr) {
            int selected = -1;
            deviceLists.push_back(devices->refresh(&selected));
            selectedDevices.push_back(selected);
            devices->choose(deviceChoice < 0 ? selected : deviceChoice);
        }
        if (onShow)
            onShow(content);
        if (answers.empty())
            return {};
        SoundDialogResult r = answers.front();
        answers.pop_front();
        return r;
    }
    std::vector<int> dialogs() const {
        std::vector<int> ids;
        for (const SoundDialogContent& c : shown)
            ids.push_back(c.dialog);
        return ids;
    }

    std::deque<SoundDialogResult> answers;
    int deviceChoice = -1;
    std::function<void(const SoundDialogContent&)> onShow;
    std::vector<SoundDialogContent> shown;
    std::vector<QStringList> deviceLists;
    std::vector<int> selectedDevices;
};

} // namespace tarnel::test
