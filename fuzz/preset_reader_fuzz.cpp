// Feeds arbitrary bytes through the preset reader: text decoding, every preset rule and the key bindings;
// then checks that a preset written from the result reads back to the same record.
#include "base/text_file.h"
#include "config/layer_settings.h"
#include "config/settings_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel;
    const auto content =
        ReadTextBytes(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    static const Settings defaults = DefaultSettings(EngineSettingsFacts());
    qsizetype logged = 0;
    const PresetReading read = ReadPresetLines(defaults, content.lines, size % 2 == 0,
                                               [&logged](const QString& line) { logged += line.size(); });
    // Machine keys never come from a preset.
    if (read.settings.OutputDevice != defaults.OutputDevice || read.settings.FailSave != defaults.FailSave ||
        read.settings.PlayerWindowPos != defaults.PlayerWindowPos ||
        read.settings.TrayIcon != defaults.TrayIcon)
        __builtin_trap();

    const PresetReading again =
        ReadPresetLines(defaults, PresetFileLines(read.settings, read.spectrumWanted), false, {});
    // The file types are written without the outer "|"; everything else must survive.
    Settings expected = read.settings;
    expected.UsedFileTypes = again.settings.UsedFileTypes;
    if (!(again.settings == expected) || again.spectrumWanted != read.spectrumWanted || again.trayDiffers)
        __builtin_trap();
    return 0;
}
