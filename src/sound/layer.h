#pragma once

#include "sound/layer_functions.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarnel {

struct LibraryCloser {
    void operator()(void* handle) const;
};
// An open shared library, closed when it goes.
using UniqueLibrary = std::unique_ptr<void, LibraryCloser>;

// The bound sound-system layer: its function table and the library that holds it. Calls of exports the
// library lacks do nothing and answer 0 or an empty text.
class Layer {
public:
    Layer() = default;
    ~Layer() { unload(); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Takes over a bound table (and the library it came from; none for an in-process layer).
    void bind(LayerFunctions functions, UniqueLibrary library);
    // voSSLayer_DllRelease, then the library is closed and the table emptied.
    void unload();
    bool bound() const { return m_bound; }
    const LayerFunctions& fn() const { return m_fn; }

    int query(int code) const;
    QString text(int code) const;

    bool preInit(const voSSLayerHost* host) const;
    bool init(int device, const voSSLayerHost* host, bool cdDigital, bool jitterCorrection) const;
    void close() const;
    void setDebugger(voSSLayerDebugCallback callback) const;
    void setEndCallback(const voSSLayerHost* host, std::uint32_t message, std::int32_t wParam) const;

    int refreshDeviceList(const voSSLayerHost* host) const;
    // The device's name and its info word (bits 0-7 number, 8-15 kind).
    QString deviceName(int index, std::int32_t* info) const;
    QString deviceId(int index) const;
    int deviceFromId(const QString& id) const; // -1 when there is none

    QString soundFontFileName(int index) const;
    void setSoundFont(int index) const;
    int soundFontAffectedFiles() const;
    void updateCdda(bool cdDigital, bool jitterCorrection) const;
    // Whether the layer can list the tracks of a CD source.
    bool listsCdTracks() const { return m_fn.CDListTracksW && m_fn.CDGetTrackW; }
    void setSpectrum(bool on) const;
    // The band levels (0..1) of song `handle` (0: of everything heard); false: none were written.
    bool spectrum(std::span<float> bands, std::int32_t handle) const;

private:
    LayerFunctions m_fn;
    UniqueLibrary m_library;
    bool m_bound = false;
};

// One audio track of a CD source: its path "<source>/TrackNN.cda", its number and length, and the title and
// performer its CD-TEXT gives (empty where it gives none).
struct CdTrack {
    QString path;
    int number = 0;
    int lengthMs = 0;
    QString title;
    QString performer;
};

// The audio tracks of an optical drive's disc or a disc image's CUE sheet, in disc order; none when the
// source holds no audio track, cannot be read, or the layer cannot list CDs. The CD-TEXT of each track is
// read by loading it briefly, which the layer allows without an open output.
std::vector<CdTrack> ListCdTracks(const Layer& layer, const QString& source);

// A text the layer returned (UTF-16, null = empty), copied at once.
QString FromLayerText(const char16_t* text);

} // namespace tarnel
