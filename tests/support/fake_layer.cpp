#include "support/fake_layer.h"

#include <algorithm>

namespace tarnel::test {

FakeLayer::FakeLayer() {
    queries = {{7, 2}, {13, 3}, {16, 2}, {12, 80}, {0, 2}, {1, 2}, {3, 2}, {18, 2}, {17, 1}};
    texts = {{0, QStringLiteral("Fake layer 1.0")}, {2, QStringLiteral("Fake layer")},
             {4, QStringLiteral("1.0-Fake")},       {5, QStringLiteral("Fake sound system")},
             {16, QStringLiteral("ogg;MP3,wav")},   {25, QStringLiteral("mp3,ogg")}};
    devices = {{QStringLiteral("Built-in Audio"), 0x0000, QStringLiteral("alsa:0")},
               {QStringLiteral("Desk speakers"), 0x0100, QStringLiteral("pulse:desk")}};
}

int FakeLayer::calls(const std::string& name) const {
    return static_cast<int>(std::count_if(callLog.begin(), callLog.end(), [&](const std::string& c) {
        return c == name || c.rfind(name + "(", 0) == 0;
    }));
}

void FakeLayer::debugLine(const QString& text, int flags) const {
    if (m_debug != nullptr)
        m_debug(reinterpret_cast<const char16_t*>(text.utf16()), flags);
}

LayerFunctions FakeLayer::functions() {
    LayerFunctions fn;
    auto keep = [this](int code, const QString& text) {
        m_texts[code] = text.toStdU16String();
        return m_texts[code].c_str();
    };
    fn.Version = [this](uint32_t) {
        record("Version");
        return 1;
    };
    fn.PreInit = [this](const voSSLayerHost*) {
        record("PreInit");
        return 1;
    };
    fn.Init = [this](int32_t device, const voSSLayerHost*, int32_t, int32_t) {
        record("Init(" + std::to_string(device) + ")");
        if (initResults.empty())
            return 1;
        const bool ok = initResults.front();
        initResults.pop_front();
        return ok ? 1 : 0;
    };
    fn.Close = [this](int32_t) { record("Close"); };
    fn.DllRelease = [this] {
        record("DllRelease");
        m_debug = nullptr;
    };
    fn.CanUseItem = [this](int32_t code) { return queries.value(code, 0); };
    fn.GetInfoStringW = [this, keep](int32_t code) { return keep(code, texts.value(code)); };
    fn.SetDebuggerW = [this](voSSLayerDebugCallback cb, int32_t) { m_debug = cb; };
    fn.SetEndCallback = [this](const voSSLayerHost* host, uint32_t, int32_t) {
        record("SetEndCallback");
        endHost = host;
    };
    fn.RefreshDeviceList = [this](const voSSLayerHost*) {
        record("RefreshDeviceList");
        return static_cast<int32_t>(devices.size());
    };
    fn.GetDeviceNameW = [this, keep](int32_t index, int32_t* info) {
        const Device d = index >= 0 && index < static_cast<int>(devices.size()) ? devices[index] : Device{};
        *info = d.info;
        return keep(1000 + index, d.name);
    };
    fn.GetDeviceSSLIDW = [this, keep](int32_t index) {
        return keep(2000 + index,
                    index >= 0 && index < static_cast<int>(devices.size()) ? devices[index].id : QString());
    };
    fn.GetDeviceFromSSLIDW = [this](const char16_t* id) {
        const QString wanted = QString::fromUtf16(id);
        for (size_t i = 0; i < devices.size(); ++i)
            if (!wanted.isEmpty() && devices[i].id == wanted)
                return static_cast<int32_t>(i);
        return -1;
    };
    fn.SoundFontGetFilenameW = [this, keep](int32_t index) {
        return keep(3000 + index, soundFonts.at(static_cast<size_t>(index)));
    };
    fn.SoundFontSet = [this](int32_t index) {
        record("SoundFontSet(" + std::to_string(index) + ")");
        selectedSoundFont = index;
    };
    fn.UpdateCDDA = [this](int32_t, int32_t) { record("UpdateCDDA"); };
    fn.SetSpectrum = [this](int32_t on) { record("SetSpectrum(" + std::to_string(on) + ")"); };
    fn.GetSpectrum = [this](float* bands, int32_t count, int32_t handle, int32_t) {
        spectrumHandle = handle;
        for (int32_t i = 0; i < count; ++i)
            bands[i] =
                static_cast<std::size_t>(i) < spectrum.size() ? spectrum[static_cast<std::size_t>(i)] : 0.0f;
        return 1;
    };
    fn.SoundFontNumAffectedFiles = [] { return 0; };
    AddSongFunctions(fn);

#define TARNEL_FAKE_DROP(name)                                                                               \
    if (std::find(missing.begin(), missing.end(), #name) != missing.end())                                   \
        fn.name = nullptr;
    TARNEL_LAYER_EXPORTS(TARNEL_FAKE_DROP)
#undef TARNEL_FAKE_DROP
    return fn;
}

std::vector<int> FakeLayer::sounding() const {
    std::vector<int> handles;
    for (const auto& [handle, song] : songs)
        if (song.playing && !song.unloaded)
            handles.push_back(handle);
    return handles;
}

void FakeLayer::AddSongFunctions(LayerFunctions& fn) {
    auto stamp = [this](int handle, int volume) {
        volumeChanges.push_back({handle, volume, clock != nullptr ? clock->steadyMs() : 0});
    };
    fn.LoadSongW = [this](int32_t kind, const char16_t* path, int32_t flags) {
        const QString p = QString::fromUtf16(path);
        record("LoadSongW(" + std::to_string(kind) + "," + p.toStdString() + ")");
        if (unloadable.contains(p))
            return 0;
        Song song;
        song.kind = kind;
        song.path = p;
        song.flags = flags;
        song.length = songLengths.value(p, defaultSongLength);
        songs[nextHandle] = song;
        return nextHandle++;
    };
    fn.LoadSongFinished = [this](int32_t) {
        record("LoadSongFinished");
        if (loadStates.empty())
            return 1;
        const int r = loadStates.front();
        loadStates.pop_front();
        return r;
    };
    fn.LoadSongAbort = [this](int32_t h) {
        record("LoadSongAbort(" + std::to_string(h) + ")");
        songs[h].aborted = true;
    };
    fn.LoadSongPlay = [this, stamp](int32_t h, int32_t volume, int32_t loop, int32_t, int32_t paused) {
        record("LoadSongPlay(" + std::to_string(h) + "," + std::to_string(volume) + ")");
        Song& s = songs[h];
        s.playing = true;
        s.paused = paused != 0;
        s.loop = loop != 0;
        s.volume = volume;
        stamp(h, volume);
        return 1;
    };
    fn.SongLength = [this](int32_t h) { return songs.count(h) ? songs[h].length : 0; };
    fn.GetPosition = [this](int32_t h) { return songs.count(h) ? songs[h].position : 0; };
    fn.SeekSong = [this](int32_t h, int32_t position) {
        record("SeekSong(" + std::to_string(h) + "," + std::to_string(position) + ")");
        if (!seekSucceeds)
            return 0;
        songs[h].position = position;
        return 1;
    };
    fn.SetPause = [this](int32_t h, int32_t paused) {
        record("SetPause(" + std::to_string(h) + "," + std::to_string(paused) + ")");
        songs[h].paused = paused != 0;
    };
    fn.SetVolume = [this, stamp](int32_t h, int32_t volume) {
        songs[h].volume = volume;
        stamp(h, volume);
    };
    fn.UnloadSong = [this](int32_t h) {
        record("UnloadSong(" + std::to_string(h) + ")");
        songs[h].unloaded = true;
    };
    fn.ReadSongInfoW = [this](int32_t h, voSSLayerSongInfo* info) {
        if (!songs.count(h) || info == nullptr)
            return 0;
        const Song& s = songs[h];
        const auto copy = [](char16_t* field, const QString& text) {
            const qsizetype n = std::min<qsizetype>(text.size(), VOSSLAYER_INFO_TEXT - 1);
            std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, field);
            field[n] = 0;
        };
        *info = voSSLayerSongInfo{};
        info->size = sizeof *info;
        info->tagged = s.artist.isEmpty() && s.title.isEmpty() ? 0 : 1;
        copy(info->artist, s.artist);
        copy(info->title, s.title);
        copy(info->station, s.station);
        copy(info->station2, s.station2);
        return 1;
    };
    fn.MusicHasFinished = [this](int32_t h) { return songs.count(h) && songs[h].finished ? 1 : 0; };
    fn.UpdateLooping = [this](int32_t h, int32_t loop) {
        record("UpdateLooping(" + std::to_string(h) + "," + std::to_string(loop) + ")");
        songs[h].loop = loop != 0;
    };
}

LayerLoader FakeLayer::loader() {
    return [this](const LayerCandidates&) {
        ++loads;
        LayerLoadResult result;
        result.outcome = outcome;
        if (outcome == LayerOutcome::Bound)
            result.functions = functions();
        if (outcome == LayerOutcome::CannotLoad)
            result.loaderErrors.append(QStringLiteral("libgone.so.1: cannot open shared object file"));
        return result;
    };
}

} // namespace tarnel::test
