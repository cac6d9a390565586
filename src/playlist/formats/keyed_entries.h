#pragma once

// The line rules that several foreign formats share: "keyN=value" lines (pls, Apollo) and prefixed lines
// (AIMP2, AIMP3).

#include "playlist/formats/foreign_formats.h"

namespace tarnel {

// Lines whose first characters are `lowerKey` (any case): the text after the first "=" found after the key;
// lines where that "=" is missing or is the last character are skipped.
void ReadKeyedEntries(TextLines lines, std::string_view lowerKey, EntrySink& sink);
// Lines starting with `lowerPrefix` (any case): the text from there up to the next "|" or the line end;
// empty texts are skipped.
void ReadPrefixedEntries(TextLines lines, std::string_view lowerPrefix, EntrySink& sink);
// "key1=...", "key2=..." for the songs, then the stations; "NumberOfEntries=" with their number.
void WriteKeyedEntries(const PlaylistExport& list, std::string_view key, std::string& out);

} // namespace tarnel
