/*
 * Wraps the layer's bound function table so that each call first checks that its export is
 * present, and answers 0, false, an empty QString or nothing when the library lacks it. bind
 * replaces an earlier binding through unload. unload calls DllRelease, then empties the table and
 * only after that closes the library, so no export is reached once its code may be gone. Every
 * text the layer returns passes through FromLayerText and is copied into a QString at once.
 * ListCdTracks works in two passes: it copies the whole track listing first, then briefly loads
 * each track to read its CD-TEXT.
 */
#include "sound/layer.h"

#include <dlfcn.h>
#include <utility>

namespace tarnel {

void LibraryCloser::operator()(void* handle) const {
    // An empty UniqueLibrary, as for an in-process layer, reaches here with null and is skipped
    // instead of being passed to dlclose.
    if (handle != nullptr)
        dlclose(handle);
}

QString FromLayerText(const char16_t* text) {
    return text == nullptr ? QString() : QString::fromUtf16(text);
}

void Layer::bind(LayerFunctions functions, UniqueLibrary library) {
    // Releasing first means a second bind shuts down the previous engine and closes its library
    // before the new table takes over.
    unload();
    m_fn = std::move(functions);
    m_library = std::move(library);
    m_bound = true;
}

void Layer::unload() {
    if (!m_bound)
        return;
    // The engine's threads must have stopped before its code leaves the process.
    if (m_fn.DllRelease)
        m_fn.DllRelease();
    // The table is emptied before the library is closed, so no std::function is left holding a
    // pointer into unmapped code, and later calls find empty slots.
    m_fn = LayerFunctions{};
    m_library.reset();
    m_bound = false;
}

int Layer::query(int code) const {
    return m_fn.CanUseItem ? m_fn.CanUseItem(code) : 0;
}

QString Layer::text(int code) const {
    return m_fn.GetInfoStringW ? FromLayerText(m_fn.GetInfoStringW(code)) : QString();
}

bool Layer::preInit(const voSSLayerHost* host) const {
    return m_fn.PreInit && m_fn.PreInit(host) != 0;
}

bool Layer::init(int device, const voSSLayerHost* host, bool cdDigital, bool jitterCorrection) const {
    return m_fn.Init && m_fn.Init(device, host, cdDigital ? 1 : 0, jitterCorrection ? 1 : 0) != 0;
}

void Layer::close() const {
    if (m_fn.Close)
        m_fn.Close(0);
}

void Layer::setDebugger(voSSLayerDebugCallback callback) const {
    if (m_fn.SetDebuggerW)
        m_fn.SetDebuggerW(callback, 0);
}

void Layer::setEndCallback(const voSSLayerHost* host, std::uint32_t message, std::int32_t wParam) const {
    if (m_fn.SetEndCallback)
        m_fn.SetEndCallback(host, message, wParam);
}

int Layer::refreshDeviceList(const voSSLayerHost* host) const {
    // Without RefreshDeviceList it falls back to query, which in turn answers 0 when CanUseItem is
    // missing as well.
    return m_fn.RefreshDeviceList ? m_fn.RefreshDeviceList(host) : query(7);
}

QString Layer::deviceName(int index, std::int32_t* info) const {
    *info = 0;
    // info must point to writable storage; it is zeroed first so the caller reads 0 when the
    // export is missing or the layer leaves it untouched.
    return m_fn.GetDeviceNameW ? FromLayerText(m_fn.GetDeviceNameW(index, info)) : QString();
}

QString Layer::deviceId(int index) const {
    return m_fn.GetDeviceSSLIDW ? FromLayerText(m_fn.GetDeviceSSLIDW(index)) : QString();
}

int Layer::deviceFromId(const QString& id) const {
    if (!m_fn.GetDeviceFromSSLIDW)
        return -1;
    // utf16() gives a NUL-ended buffer that lives as long as id, and the cast only converts Qt's
    // UTF-16 code unit type to char16_t.
    return m_fn.GetDeviceFromSSLIDW(reinterpret_cast<const char16_t*>(id.utf16()));
}

QString Layer::soundFontFileName(int index) const {
    return m_fn.SoundFontGetFilenameW ? FromLayerText(m_fn.SoundFontGetFilenameW(index)) : QString();
}

void Layer::setSoundFont(int index) const {
    if (m_fn.SoundFontSet)
        m_fn.SoundFontSet(index);
}

int Layer::soundFontAffectedFiles() const {
    return m_fn.SoundFontNumAffectedFiles ? m_fn.SoundFontNumAffectedFiles() : 0;
}

void Layer::updateCdda(bool cdDigital, bool jitterCorrection) const {
    if (m_fn.UpdateCDDA)
        m_fn.UpdateCDDA(cdDigital ? 1 : 0, jitterCorrection ? 1 : 0);
}

std::vector<CdTrack> ListCdTracks(const Layer& layer, const QString& source) {
    const LayerFunctions& fn = layer.fn();
    std::vector<CdTrack> tracks;
    if (!layer.listsCdTracks() || source.isEmpty())
        return tracks;
    // A count of zero or below gives no iterations and so an empty listing.
    const int n = fn.CDListTracksW(reinterpret_cast<const char16_t*>(source.utf16()));
    for (int i = 0; i < n; ++i) {
        CdTrack t;
        std::int32_t number = 0;
        std::int32_t lengthMs = 0;
        t.path = FromLayerText(fn.CDGetTrackW(i, &number, &lengthMs));
        t.number = number;
        t.lengthMs = lengthMs;
        // Entries with an empty path are dropped, so a position in tracks need not match the
        // layer's index i.
        if (!t.path.isEmpty())
            tracks.push_back(std::move(t));
    }
    // The listing is copied before any song is loaded: the CD-TEXT comes with each loaded track.
    if (!fn.LoadSongW || !fn.ReadSongInfoW)
        return tracks;
    for (CdTrack& t : tracks) {
        const std::int32_t handle =
            fn.LoadSongW(VOSSLAYER_KIND_CD, reinterpret_cast<const char16_t*>(t.path.utf16()), 0);
        // A zero handle means the track could not be loaded; it is kept, with empty title and
        // performer.
        if (handle == 0)
            continue;
        voSSLayerSongInfo info{};
        // Zeroed and sized first, so a field the layer does not fill stays null and FromLayerText
        // turns it into an empty text.
        info.size = sizeof info;
        if (fn.ReadSongInfoW(handle, &info) != 0 && info.tagged != 0) {
            t.title = FromLayerText(info.title);
            t.performer = FromLayerText(info.artist);
        }
        // The load is abandoned instead of played; when LoadSongAbort is missing, UnloadSong frees
        // the handle instead, and with neither the handle is left as it is.
        if (fn.LoadSongAbort)
            fn.LoadSongAbort(handle);
        else if (fn.UnloadSong)
            fn.UnloadSong(handle);
    }
    return tracks;
}

void Layer::setSpectrum(bool on) const {
    if (m_fn.SetSpectrum)
        m_fn.SetSpectrum(on ? 1 : 0);
}

bool Layer::spectrum(std::span<float> bands, std::int32_t handle) const {
    // The band count is narrowed to int32 for the layer; the result is true only when the export
    // exists and answers nonzero.
    return m_fn.GetSpectrum &&
           m_fn.GetSpectrum(bands.data(), static_cast<std::int32_t>(bands.size()), handle, 0) != 0;
}

} // namespace tarnel
