/*
 * The sound-system layer: the C interface between the player and its engine library.
 *
 * The player loads the library at run time (tarnel.lay beside the program, else libvossly32.so) and binds
 * every function below by name. The header is the one definition both sides compile against; it is plain
 * C (C11 or C++) so that any language with a C foreign-function interface can drive the engine.
 *
 * Conventions
 *   - Integers are 32-bit. A song handle is a positive int32_t; 0 means "no song" or "failed".
 *   - Texts are zero-terminated UTF-16 (char16_t). Texts the library returns are owned by the library and
 *     stay valid until the next call of the same function (copy them at once); a null pointer never comes
 *     back, an unknown item yields an empty text.
 *   - Durations and positions are milliseconds; volumes 0..255 (linear amplitude, 255 = unchanged);
 *     pan is a percentage, -100 full left .. 0 centre .. 100 full right.
 *   - Where the player passes its window, it passes a voSSLayerHost instead: the engine posts
 *     everything it has to tell the player (the end-of-song event) through host->post, which must be
 *     safe to call from any thread. The host structure must stay valid until voSSLayer_Close (for
 *     voSSLayer_Init) or voSSLayer_DllRelease (for voSSLayer_PreInit and voSSLayer_SetEndCallback).
 *   - Every function is to be called from one thread of the player (its GUI thread). The engine's own
 *     threads (decoding, output) never call into the player except through host->post.
 *   - Song kinds: 1 tracker or MIDI module, 2 sampled file, 3 CD audio track, 4 internet stream (a URL).
 */
#ifndef TARNEL_LAYER_H
#define TARNEL_LAYER_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(TARNEL_LAYER_BUILD)
#define TARNEL_LAYER_API __attribute__((visibility("default")))
#else
#define TARNEL_LAYER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version the player asks for; voSSLayer_Version answers non-zero when it is accepted. */
#define VOSSLAYER_INTERFACE_VERSION 0x10001103u

/* Song kinds (voSSLayer_LoadSongW). */
#define VOSSLAYER_KIND_TRACKER 1
#define VOSSLAYER_KIND_SAMPLED 2
#define VOSSLAYER_KIND_CD 3
#define VOSSLAYER_KIND_URL 4

/* Load flags (voSSLayer_LoadSongW). */
#define VOSSLAYER_LOAD_EXACT_LENGTH 1 /* scan the file so the length is exact to the millisecond */
#define VOSSLAYER_LOAD_NO_BLOCKING 2  /* return at once; poll voSSLayer_LoadSongFinished */

/* voSSLayer_LoadSongFinished results. */
#define VOSSLAYER_LOAD_FAILED (-1)
#define VOSSLAYER_LOAD_PENDING 0
#define VOSSLAYER_LOAD_READY 1

/* Device kinds, bits 8-15 of the info word of voSSLayer_GetDeviceNameW. */
#define VOSSLAYER_DEVICE_ALSA 0
#define VOSSLAYER_DEVICE_PULSE 1
#define VOSSLAYER_DEVICE_SILENT 2

/* Sound-system status (voSSLayer_CanUseItem(32)). */
#define VOSSLAYER_STATUS_READY 0
#define VOSSLAYER_STATUS_LIBRARIES_MISSING 90

/* The player's side of every notification. post() is called from engine threads and must be thread-safe;
 * it must not call back into the layer before it returns. */
typedef struct voSSLayerHost {
    uint32_t size; /* sizeof(voSSLayerHost) */
    void* context; /* handed back unchanged */
    void (*post)(void* context, uint32_t message, int32_t wParam, int32_t lParam);
} voSSLayerHost;

/* A diagnostic line of the engine; flags bit 0: the line continues the previous one. Called only on the
 * player's thread, from inside a call into the layer (lines of engine threads wait until then). */
typedef void (*voSSLayerDebugCallback)(const char16_t* text, int32_t flags);

/* What voSSLayer_ReadSongInfoW reports about a loaded song. Texts are cut to fit, always terminated. */
#define VOSSLAYER_INFO_TEXT 256
typedef struct voSSLayerSongInfo {
    uint32_t size;     /* set by the caller to sizeof(voSSLayerSongInfo) */
    int32_t valid;     /* non-zero: the format fields below are valid */
    int32_t frequency; /* sample rate of the file, Hz */
    int32_t bitrate;   /* average bits per second */
    int32_t channels;
    int32_t bonus;    /* non-zero: an efficient codec, worth 15 % more in a quality score */
    int32_t factor;   /* multiplies a quality score (1 for most codecs) */
    int32_t tagged;   /* non-zero: the tag texts are valid */
    int32_t year;     /* 0 when unknown */
    int32_t track;    /* 0 when unknown */
    int32_t lengthMs; /* the same as voSSLayer_SongLength */
    char16_t artist[VOSSLAYER_INFO_TEXT];
    char16_t title[VOSSLAYER_INFO_TEXT];
    char16_t album[VOSSLAYER_INFO_TEXT];
    char16_t genre[VOSSLAYER_INFO_TEXT];
    char16_t codec[VOSSLAYER_INFO_TEXT];    /* e.g. "MP3 (MPEG audio layer 3)" */
    char16_t station[VOSSLAYER_INFO_TEXT];  /* internet streams: station name */
    char16_t station2[VOSSLAYER_INFO_TEXT]; /* internet streams: second name (genre or address) */
} voSSLayerSongInfo;

/* ---- Library ---------------------------------------------------------------------------------------- */

/* Non-zero when the library accepts the interface version (VOSSLAYER_INTERFACE_VERSION). */
TARNEL_LAYER_API int32_t voSSLayer_Version(uint32_t interfaceVersion);
/* Prepares the engine without opening a device (reads capabilities, lists devices). Non-zero: ready. */
TARNEL_LAYER_API int32_t voSSLayer_PreInit(const voSSLayerHost* host);
/* Opens output device `device` (index into the device list). cdDigital and jitterCorrection are kept for
 * CD audio. Non-zero: the sound system runs. */
TARNEL_LAYER_API int32_t voSSLayer_Init(int32_t device, const voSSLayerHost* host, int32_t cdDigital,
                                        int32_t jitterCorrection);
/* Closes the output device; songs still loaded are unloaded. reserved: 0. */
TARNEL_LAYER_API void voSSLayer_Close(int32_t reserved);
/* Stops every engine thread and frees everything; called before the library is unloaded. */
TARNEL_LAYER_API void voSSLayer_DllRelease(void);

/* A capability or status query (codes in the documentation of the engine). */
TARNEL_LAYER_API int32_t voSSLayer_CanUseItem(int32_t code);
/* A text of the engine: 0 name and version, 4 version, 5 description, 16 playable stream extensions, ... */
TARNEL_LAYER_API const char16_t* voSSLayer_GetInfoStringW(int32_t code);
/* Sets (or with null clears) the receiver of diagnostic lines. reserved: 0. */
TARNEL_LAYER_API void voSSLayer_SetDebuggerW(voSSLayerDebugCallback callback, int32_t reserved);
/* When a song has played out, host->post(message, wParam, handle) is called (the player passes
 * 0x0111 and -2). A null host switches the notification off. */
TARNEL_LAYER_API void voSSLayer_SetEndCallback(const voSSLayerHost* host, uint32_t message, int32_t wParam);

/* ---- Output devices --------------------------------------------------------------------------------- */

/* Enumerates the output devices again; returns their count. The silent output is always the last. */
TARNEL_LAYER_API int32_t voSSLayer_RefreshDeviceList(const voSSLayerHost* host);
/* Name of device `index`; *info gets its number within its kind in bits 0-7 and its kind in bits 8-15. */
TARNEL_LAYER_API const char16_t* voSSLayer_GetDeviceNameW(int32_t index, int32_t* info);
/* A stable identifier of device `index` that survives restarts and other devices coming and going. */
TARNEL_LAYER_API const char16_t* voSSLayer_GetDeviceSSLIDW(int32_t index);
/* The index of the device with that stable identifier, -1 if there is none. */
TARNEL_LAYER_API int32_t voSSLayer_GetDeviceFromSSLIDW(const char16_t* id);

/* ---- Songs ------------------------------------------------------------------------------------------ */

/* Loads a song of `kind` from `path` (a URL for kind 4). Returns its handle, 0 when it cannot be loaded. */
TARNEL_LAYER_API int32_t voSSLayer_LoadSongW(int32_t kind, const char16_t* path, int32_t flags);
/* -1 loading failed (abort the handle), 0 still loading, 1 ready to play. */
TARNEL_LAYER_API int32_t voSSLayer_LoadSongFinished(int32_t handle);
/* Discards a song that is loading or loaded and not playing. */
TARNEL_LAYER_API void voSSLayer_LoadSongAbort(int32_t handle);
/* Starts a loaded song: volume 0-255, loop non-zero repeats it, pan %, startPaused non-zero holds it at its
 * start. Non-zero: playing. At most 16 songs play at once. */
TARNEL_LAYER_API int32_t voSSLayer_LoadSongPlay(int32_t handle, int32_t volume, int32_t loop, int32_t pan,
                                                int32_t startPaused);
/* Length in milliseconds (patterns for pattern-based trackers). */
TARNEL_LAYER_API int32_t voSSLayer_SongLength(int32_t handle);
/* Position of what is audible now, in milliseconds (the output's latency is accounted for). */
TARNEL_LAYER_API int32_t voSSLayer_GetPosition(int32_t handle);
/* Moves to `position` ms. Non-zero: done. */
TARNEL_LAYER_API int32_t voSSLayer_SeekSong(int32_t handle, int32_t position);
/* Pauses (1) or resumes (0), with a short ramp so that it never clicks. */
TARNEL_LAYER_API void voSSLayer_SetPause(int32_t handle, int32_t paused);
/* Sets the volume 0-255; the change is applied as a ramp of a few milliseconds. */
TARNEL_LAYER_API void voSSLayer_SetVolume(int32_t handle, int32_t volume);
/* Stops and frees a song. */
TARNEL_LAYER_API void voSSLayer_UnloadSong(int32_t handle);
/* Non-zero when the song is MIDI (kind 1 songs only). */
TARNEL_LAYER_API int32_t voSSLayer_IsStreamMIDI(int32_t handle);
/* Fills *info (whose size field the caller sets). Non-zero: filled. */
TARNEL_LAYER_API int32_t voSSLayer_ReadSongInfoW(int32_t handle, voSSLayerSongInfo* info);
/* Changes looping or panning of a playing song. */
TARNEL_LAYER_API void voSSLayer_UpdateLooping(int32_t handle, int32_t loop);
TARNEL_LAYER_API void voSSLayer_UpdatePanning(int32_t handle, int32_t pan);

/* ---- Tracker modules -------------------------------------------------------------------------------- */

/* Non-zero when a tracker module has ended or looped back. */
TARNEL_LAYER_API int32_t voSSLayer_MusicHasFinished(int32_t handle);
/* Current pattern (order position), number of patterns, playing time in ms of a tracker module. */
TARNEL_LAYER_API int32_t voSSLayer_MusicGetPattern(int32_t handle);
TARNEL_LAYER_API int32_t voSSLayer_MusicGetPatterns(int32_t handle);
TARNEL_LAYER_API int32_t voSSLayer_MusicTime(int32_t handle);

/* ---- CD audio --------------------------------------------------------------------------------------- */

/* A CD track is loaded with kind 3 as "<source>/TrackNN.cda": the source is an optical drive's device node
 * (/dev/sr0) or the CUE sheet of a disc image, NN the track number. Audio is always read digitally;
 * jitterCorrection non-zero reads through cd-paranoia's verification. */

/* Applies changed CD settings without closing the sound system (also to a track that plays). */
TARNEL_LAYER_API void voSSLayer_UpdateCDDA(int32_t cdDigital, int32_t jitterCorrection);
/* Reads the table of contents of a CD source and returns the number of its audio tracks, 0 when it holds
 * none or cannot be read. The listing stays until the next call. (Exports added with CD audio; a player
 * binds them like the others and leaves them unused when they are missing.) */
TARNEL_LAYER_API int32_t voSSLayer_CDListTracksW(const char16_t* source);
/* Track `index` (0-based) of the last listing: its path "<source>/TrackNN.cda"; *number gets NN and
 * *lengthMs its length (either pointer may be null). Empty text for an unknown index. */
TARNEL_LAYER_API const char16_t* voSSLayer_CDGetTrackW(int32_t index, int32_t* number, int32_t* lengthMs);

/* ---- Spectrum analysis ------------------------------------------------------------------------------ */

/* Switches the analysis on (1) or off (0). */
TARNEL_LAYER_API void voSSLayer_SetSpectrum(int32_t on);
/* Writes `count` band levels 0..1 of song `handle` (0: of everything audible). Non-zero: written. */
TARNEL_LAYER_API int32_t voSSLayer_GetSpectrum(float* bands, int32_t count, int32_t handle, int32_t reserved);

/* ---- MIDI soundfonts -------------------------------------------------------------------------------- */

/* Searches the soundfonts again (rescan non-zero) and returns their count. */
TARNEL_LAYER_API int32_t voSSLayer_SoundFontRefreshList(int32_t rescan);
TARNEL_LAYER_API const char16_t* voSSLayer_SoundFontGetCaptionW(int32_t index);
TARNEL_LAYER_API const char16_t* voSSLayer_SoundFontGetFilenameW(int32_t index);
TARNEL_LAYER_API void voSSLayer_SoundFontSet(int32_t index);
/* *size gets the file size in bytes. Non-zero: known. */
TARNEL_LAYER_API int32_t voSSLayer_SoundFontGetSize(int32_t index, int64_t* size);
/* The selected soundfont, -1 for none. */
TARNEL_LAYER_API int32_t voSSLayer_SoundFontGetCurrent(void);
/* How many loaded songs a change of soundfont would affect. */
TARNEL_LAYER_API int32_t voSSLayer_SoundFontNumAffectedFiles(void);

/* ---- continuous playback ---------------------------------------------------------------------------- */

/* How long before a song's last frame is heard its end is posted, in milliseconds (0-250, default 20). A song
 * started before that last frame is heard follows it sample by sample: continuous playback asks for the most,
 * so that the player has time to open the next song. The output's buffer bounds how early an end can come. */
TARNEL_LAYER_API void voSSLayer_SetEndNotice(int32_t ms);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TARNEL_LAYER_H */
