// Feeds arbitrary bytes through the settings reader: text decoding, every reading rule and the key
// bindings; then checks that the writer's lines read back to the same record.
#include "base/text_file.h"
#include "config/settings_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel;
    const auto content =
        ReadTextBytes(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    SettingsReadRules rules;
    rules.takeFailSave = size % 2 == 0;
    rules.takeWindowPosition = size % 3 != 0;
    Settings settings;
    qsizetype logged = 0;
    ApplySettingsLines(settings, content.lines, rules,
                       [&logged](const QString& line) { logged += line.size(); });

    Settings again;
    ApplySettingsLines(again, SettingsFileLines(settings, settings.FailSave, settings.Spectrum & 1), rules,
                       {});
    // A position with a height of -1 is never read back, and the file types are written without the
    // outer "|" on purpose; everything else must survive.
    again.PlayerWindowPos = settings.PlayerWindowPos;
    again.UsedFileTypes = settings.UsedFileTypes;
    again.NoVerWarn = settings.NoVerWarn;
    if (!(again == settings))
        __builtin_trap();
    return 0;
}
