/*
 * Lists every export of the layer once, as an X-macro, and expands that list into LayerFunctions,
 * which holds one std::function member per export, typed from the matching voSSLayer_ declaration.
 * Because both the struct and the loader expand the same list, they stay in step: the loader binds
 * each "voSSLayer_" + name symbol into the member of that name. A member left empty marks an
 * export the library lacks, and Layer tests each member before calling it. std::function members,
 * rather than raw pointers, let tests put lambdas or other callables into the table. Adding an
 * export takes one X line plus a voSSLayer_ declaration of the same name.
 */
#pragma once

#include "tarnel_layer.h"

#include <functional>

namespace tarnel {

// Every export of the layer, in the order of the layer's interface. X(name) receives the name without the
// "voSSLayer_" prefix.
#define TARNEL_LAYER_EXPORTS(X)                                                                              \
    X(Version)                                                                                               \
    X(PreInit)                                                                                               \
    X(Init)                                                                                                  \
    X(Close)                                                                                                 \
    X(DllRelease)                                                                                            \
    X(CanUseItem)                                                                                            \
    X(GetInfoStringW)                                                                                        \
    X(SetDebuggerW)                                                                                          \
    X(SetEndCallback)                                                                                        \
    X(RefreshDeviceList)                                                                                     \
    X(GetDeviceNameW)                                                                                        \
    X(GetDeviceSSLIDW)                                                                                       \
    X(GetDeviceFromSSLIDW)                                                                                   \
    X(LoadSongW)                                                                                             \
    X(LoadSongFinished)                                                                                      \
    X(LoadSongAbort)                                                                                         \
    X(LoadSongPlay)                                                                                          \
    X(SongLength)                                                                                            \
    X(GetPosition)                                                                                           \
    X(SeekSong)                                                                                              \
    X(SetPause)                                                                                              \
    X(SetVolume)                                                                                             \
    X(UnloadSong)                                                                                            \
    X(IsStreamMIDI)                                                                                          \
    X(ReadSongInfoW)                                                                                         \
    X(UpdateLooping)                                                                                         \
    X(UpdatePanning)                                                                                         \
    X(MusicHasFinished)                                                                                      \
    X(MusicGetPattern)                                                                                       \
    X(MusicGetPatterns)                                                                                      \
    X(MusicTime)                                                                                             \
    X(UpdateCDDA)                                                                                            \
    X(CDListTracksW)                                                                                         \
    X(CDGetTrackW)                                                                                           \
    X(SetSpectrum)                                                                                           \
    X(GetSpectrum)                                                                                           \
    X(SoundFontRefreshList)                                                                                  \
    X(SoundFontGetCaptionW)                                                                                  \
    X(SoundFontGetFilenameW)                                                                                 \
    X(SoundFontSet)                                                                                          \
    X(SoundFontGetSize)                                                                                      \
    X(SoundFontGetCurrent)                                                                                   \
    X(SoundFontNumAffectedFiles)                                                                             \
    X(SetEndNotice)

// The table of bound functions. An export the library lacks stays empty and is never called. The real
// library fills it from its symbols; tests fill it with a scripted in-process layer.
struct LayerFunctions {
// For X(Init) this becomes `std::function<decltype(voSSLayer_Init)> Init;`. decltype of a function
// name yields its function type, so each member's signature follows the interface header exactly,
// and a name in the list that has no such declaration fails to compile.
#define TARNEL_LAYER_FUNCTION_MEMBER(name) std::function<decltype(voSSLayer_##name)> name;
    // One member per listed export, in list order. The helper macro is undefined straight after,
    // so its name does not leak into files that include this header.
    TARNEL_LAYER_EXPORTS(TARNEL_LAYER_FUNCTION_MEMBER)
#undef TARNEL_LAYER_FUNCTION_MEMBER
};

} // namespace tarnel
