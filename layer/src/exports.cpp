// The library's exported functions: thin C entry points onto the one engine of the process.
#include "engine.h"
#include "tarnel_layer.h"

#include <memory>
#include <mutex>

namespace tarnel::layer {
namespace {

// The library's state lives here, behind its exports; voSSLayer_DllRelease ends it, and the next call
// (a player that loads the library again) starts afresh.
class EngineHolder {
public:
    // The lock makes sure only one Engine is created even if two threads enter at once. The
    // returned reference stays valid until release() takes the engine out.
    Engine& get() {
        const std::lock_guard lock(mutex_);
        if (engine_ == nullptr)
            engine_ = std::make_unique<Engine>();
        return *engine_;
    }
    // The engine is moved out under the lock but destroyed when the local goes out of scope, after
    // the lock is released, so its destructor never runs while mutex_ is held. A get() racing with
    // it creates a fresh engine instead of waiting.
    void release() {
        std::unique_ptr<Engine> engine;
        {
            const std::lock_guard lock(mutex_);
            engine.swap(engine_);
        }
    }

private:
    std::mutex mutex_;
    std::unique_ptr<Engine> engine_;
};

// A function-local static is constructed on first use, and that construction is thread-safe in
// C++11 and later.
EngineHolder& Holder() {
    static EngineHolder holder;
    return holder;
}

// Every entry first hands waiting diagnostic lines to the player, on the player's thread.
Engine& Enter() {
    // The first entry after loading, or after voSSLayer_DllRelease, creates the engine here.
    Engine& engine = Holder().get();
    engine.diagnostics().deliver();
    return engine;
}

} // namespace
} // namespace tarnel::layer

using tarnel::layer::Enter;

extern "C" {

// The only entry that skips Enter(): it creates no engine and delivers no diagnostic lines.
int32_t voSSLayer_Version(uint32_t interfaceVersion) {
    return interfaceVersion == VOSSLAYER_INTERFACE_VERSION ? 1 : 0;
}

int32_t voSSLayer_PreInit(const voSSLayerHost* /*host*/) {
    return Enter().preInit() ? 1 : 0;
}

int32_t voSSLayer_Init(int32_t device, const voSSLayerHost* /*host*/, int32_t cdDigital,
                       int32_t jitterCorrection) {
    auto& engine = Enter();
    // Delivering again after init hands the lines that init itself logged to the player within
    // this call, not at the player's next call. Close, LoadSong and CDListTracks follow the same
    // pattern.
    const bool ok = engine.init(device, cdDigital, jitterCorrection);
    engine.diagnostics().deliver();
    return ok ? 1 : 0;
}

void voSSLayer_Close(int32_t /*reserved*/) {
    auto& engine = Enter();
    engine.close();
    engine.diagnostics().deliver();
}

void voSSLayer_DllRelease(void) {
    // Entering first hands waiting lines to the player before the engine goes away. The reference
    // Enter returns dangles after release(), so nothing may use it afterwards.
    Enter();
    tarnel::layer::Holder().release();
}

int32_t voSSLayer_CanUseItem(int32_t code) {
    return Enter().query(code);
}

const char16_t* voSSLayer_GetInfoStringW(int32_t code) {
    return Enter().text(code);
}

void voSSLayer_SetDebuggerW(voSSLayerDebugCallback callback, int32_t /*reserved*/) {
    auto& engine = Enter();
    // The second deliver hands lines still waiting to the new receiver at once, instead of leaving
    // them until the next call.
    engine.diagnostics().setReceiver(callback);
    engine.diagnostics().deliver();
}

void voSSLayer_SetEndCallback(const voSSLayerHost* host, uint32_t message, int32_t wParam) {
    Enter().setEndCallback(host, message, wParam);
}

int32_t voSSLayer_RefreshDeviceList(const voSSLayerHost* /*host*/) {
    return Enter().refreshDevices();
}

const char16_t* voSSLayer_GetDeviceNameW(int32_t index, int32_t* info) {
    return Enter().deviceName(index, info);
}

const char16_t* voSSLayer_GetDeviceSSLIDW(int32_t index) {
    return Enter().deviceId(index);
}

int32_t voSSLayer_GetDeviceFromSSLIDW(const char16_t* id) {
    return Enter().deviceFromId(id);
}

int32_t voSSLayer_LoadSongW(int32_t kind, const char16_t* path, int32_t flags) {
    auto& engine = Enter();
    const int32_t handle = engine.load(kind, path, flags);
    engine.diagnostics().deliver();
    return handle;
}

int32_t voSSLayer_LoadSongFinished(int32_t handle) {
    return Enter().loadFinished(handle);
}

// Aborting a load is the same as unloading the handle.
void voSSLayer_LoadSongAbort(int32_t handle) {
    Enter().abort(handle);
}

int32_t voSSLayer_LoadSongPlay(int32_t handle, int32_t volume, int32_t loop, int32_t pan,
                               int32_t startPaused) {
    return Enter().play(handle, volume, loop, pan, startPaused);
}

int32_t voSSLayer_SongLength(int32_t handle) {
    return Enter().length(handle);
}

int32_t voSSLayer_GetPosition(int32_t handle) {
    return Enter().position(handle);
}

// The position is in milliseconds, as Engine::seek takes it.
int32_t voSSLayer_SeekSong(int32_t handle, int32_t position) {
    return Enter().seek(handle, position);
}

// Any nonzero value counts as paused, and likewise for the loop, spectrum and rescan flags below.
void voSSLayer_SetPause(int32_t handle, int32_t paused) {
    Enter().setPause(handle, paused != 0);
}

void voSSLayer_SetVolume(int32_t handle, int32_t volume) {
    Enter().setVolume(handle, volume);
}

void voSSLayer_UnloadSong(int32_t handle) {
    Enter().unload(handle);
}

int32_t voSSLayer_IsStreamMIDI(int32_t handle) {
    return Enter().isMidi(handle);
}

int32_t voSSLayer_ReadSongInfoW(int32_t handle, voSSLayerSongInfo* info) {
    return Enter().readInfo(handle, info);
}

void voSSLayer_UpdateLooping(int32_t handle, int32_t loop) {
    Enter().setLooping(handle, loop != 0);
}

void voSSLayer_UpdatePanning(int32_t handle, int32_t pan) {
    Enter().setPan(handle, pan);
}

int32_t voSSLayer_MusicHasFinished(int32_t handle) {
    return Enter().musicFinished(handle);
}

int32_t voSSLayer_MusicGetPattern(int32_t handle) {
    return Enter().musicPattern(handle);
}

int32_t voSSLayer_MusicGetPatterns(int32_t handle) {
    return Enter().musicPatterns(handle);
}

int32_t voSSLayer_MusicTime(int32_t handle) {
    return Enter().musicTime(handle);
}

void voSSLayer_UpdateCDDA(int32_t cdDigital, int32_t jitterCorrection) {
    Enter().setCdSettings(cdDigital, jitterCorrection);
}

int32_t voSSLayer_CDListTracksW(const char16_t* source) {
    auto& engine = Enter();
    const int32_t n = engine.cdListTracks(source);
    engine.diagnostics().deliver();
    return n;
}

const char16_t* voSSLayer_CDGetTrackW(int32_t index, int32_t* number, int32_t* lengthMs) {
    return Enter().cdTrack(index, number, lengthMs);
}

void voSSLayer_SetSpectrum(int32_t on) {
    Enter().setSpectrum(on != 0);
}

// The reserved argument is dropped.
int32_t voSSLayer_GetSpectrum(float* bands, int32_t count, int32_t handle, int32_t /*reserved*/) {
    return Enter().spectrum(bands, count, handle);
}

int32_t voSSLayer_SoundFontRefreshList(int32_t rescan) {
    return Enter().soundFontRefresh(rescan != 0);
}

const char16_t* voSSLayer_SoundFontGetCaptionW(int32_t index) {
    return Enter().soundFontCaption(index);
}

const char16_t* voSSLayer_SoundFontGetFilenameW(int32_t index) {
    return Enter().soundFontFile(index);
}

void voSSLayer_SoundFontSet(int32_t index) {
    Enter().soundFontSet(index);
}

int32_t voSSLayer_SoundFontGetSize(int32_t index, int64_t* size) {
    return Enter().soundFontSize(index, size);
}

int32_t voSSLayer_SoundFontGetCurrent(void) {
    return Enter().soundFontCurrent();
}

int32_t voSSLayer_SoundFontNumAffectedFiles(void) {
    return Enter().soundFontAffected();
}

void voSSLayer_SetEndNotice(int32_t ms) {
    Enter().setEndNotice(ms);
}

} // extern "C"
