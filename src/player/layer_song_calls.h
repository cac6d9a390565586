#pragma once

#include "sound/layer.h"

#include <QString>
#include <cstdint>

namespace tarnel {

// The layer's song exports as the player calls them. An export the layer lacks does nothing and answers 0.
namespace song_calls {

std::int32_t LoadSong(const Layer& layer, int kind, const QString& path, int flags);
int LoadFinished(const Layer& layer, std::int32_t handle);
void AbortLoad(const Layer& layer, std::int32_t handle);
bool Play(const Layer& layer, std::int32_t handle, int volume, bool loop, int pan, bool paused);
int Length(const Layer& layer, std::int32_t handle);
int Position(const Layer& layer, std::int32_t handle);
bool Seek(const Layer& layer, std::int32_t handle, int position);
void SetPause(const Layer& layer, std::int32_t handle, bool paused);
void SetVolume(const Layer& layer, std::int32_t handle, int volume);
void Unload(const Layer& layer, std::int32_t handle);
bool TrackerFinished(const Layer& layer, std::int32_t handle);
void UpdateLooping(const Layer& layer, std::int32_t handle, bool loop);
// How long before a song's last frame is heard its end is to be posted.
void SetEndNotice(const Layer& layer, int ms);

} // namespace song_calls

} // namespace tarnel
