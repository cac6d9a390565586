// Feeds arbitrary bytes through the command-file path: text decoding, one argument per line, switch
// recognition and option codes.
#include "app/command_line.h"
#include "app/launch_switches.h"
#include "app/option_codes.h"
#include "base/text_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel;
    const auto content =
        ReadTextBytes(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    CommandLine cl;
    cl.appendCommandFileLines(QStringList(content.lines.begin(), content.lines.end()));
    const LaunchSwitches sw = ReadLaunchSwitches(cl);
    Settings settings;
    ApplyOptionCodes(sw.setCodes, settings, false);
    ApplyOptionCodes(sw.kioskCodes, settings, true);
    (void)cl.firstArgument();
    return 0;
}
