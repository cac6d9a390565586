/*
 * Wraps each song export of the layer so that a missing function yields a default result instead
 * of a call. Most calls taking a handle skip handle 0, while LoadFinished, Play, Length and Seek
 * pass any handle on. Paths go to the layer as UTF-16.
 */
#include "player/layer_song_calls.h"

namespace tarnel::song_calls {

std::int32_t LoadSong(const Layer& layer, int kind, const QString& path, int flags) {
    if (!layer.fn().LoadSongW)
        return 0;
    // The string lives until the call returns, so the pointer stays valid during it.
    const std::u16string text = path.toStdU16String();
    return layer.fn().LoadSongW(kind, text.c_str(), flags);
}

int LoadFinished(const Layer& layer, std::int32_t handle) {
    // A layer without LoadSongFinished answers 1 here.
    return layer.fn().LoadSongFinished ? layer.fn().LoadSongFinished(handle) : 1;
}

void AbortLoad(const Layer& layer, std::int32_t handle) {
    if (layer.fn().LoadSongAbort && handle != 0)
        layer.fn().LoadSongAbort(handle);
}

bool Play(const Layer& layer, std::int32_t handle, int volume, bool loop, int pan, bool paused) {
    // True only when the export exists and returns non-zero; the flags are passed as 0 or 1.
    return layer.fn().LoadSongPlay &&
           layer.fn().LoadSongPlay(handle, volume, loop ? 1 : 0, pan, paused ? 1 : 0) != 0;
}

int Length(const Layer& layer, std::int32_t handle) {
    return layer.fn().SongLength ? layer.fn().SongLength(handle) : 0;
}

int Position(const Layer& layer, std::int32_t handle) {
    // Handle 0 reads position 0 without calling the layer.
    return layer.fn().GetPosition && handle != 0 ? layer.fn().GetPosition(handle) : 0;
}

void SetEndNotice(const Layer& layer, int ms) {
    if (layer.fn().SetEndNotice)
        layer.fn().SetEndNotice(ms);
}

bool Seek(const Layer& layer, std::int32_t handle, int position) {
    return layer.fn().SeekSong && layer.fn().SeekSong(handle, position) != 0;
}

void SetPause(const Layer& layer, std::int32_t handle, bool paused) {
    if (layer.fn().SetPause && handle != 0)
        layer.fn().SetPause(handle, paused ? 1 : 0);
}

void SetVolume(const Layer& layer, std::int32_t handle, int volume) {
    if (layer.fn().SetVolume && handle != 0)
        layer.fn().SetVolume(handle, volume);
}

void Unload(const Layer& layer, std::int32_t handle) {
    if (layer.fn().UnloadSong && handle != 0)
        layer.fn().UnloadSong(handle);
}

bool TrackerFinished(const Layer& layer, std::int32_t handle) {
    return layer.fn().MusicHasFinished && handle != 0 && layer.fn().MusicHasFinished(handle) != 0;
}

void UpdateLooping(const Layer& layer, std::int32_t handle, bool loop) {
    if (layer.fn().UpdateLooping && handle != 0)
        layer.fn().UpdateLooping(handle, loop ? 1 : 0);
}

} // namespace tarnel::song_calls
