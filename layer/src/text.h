#pragma once

#include <string>
#include <string_view>

namespace tarnel::layer {

// Texts cross the interface as UTF-16; file names, tags and device names are UTF-8 inside the engine.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Copies into a fixed field of a C record, cut to fit and always terminated.
void CopyToField(char16_t* field, std::size_t capacity, std::u16string_view text);

} // namespace tarnel::layer
