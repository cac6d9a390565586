/*
 * Sends a foreign playlist's lines to the reader for `format`; only the XSPF reader receives
 * `readAsUtf16`, and a value outside the listed cases reads nothing.
 */
#include "playlist/formats/foreign_formats.h"

namespace tarnel {

void ReadForeignEntries(ForeignFormat format, TextLines lines, bool readAsUtf16, EntrySink& sink) {
    switch (format) {
    case ForeignFormat::M3u:
        ReadM3uEntries(lines, sink);
        break;
    case ForeignFormat::Pls:
        ReadPlsEntries(lines, sink);
        break;
    case ForeignFormat::Apollo:
        ReadApolloEntries(lines, sink);
        break;
    case ForeignFormat::Aimp3:
        ReadAimp3Entries(lines, sink);
        break;
    case ForeignFormat::Aimp2:
        ReadAimp2Entries(lines, sink);
        break;
    case ForeignFormat::Xspf:
        ReadXspfEntries(lines, readAsUtf16, sink);
        break;
    case ForeignFormat::Wpl:
        ReadWplEntries(lines, sink);
        break;
    }
}

} // namespace tarnel
