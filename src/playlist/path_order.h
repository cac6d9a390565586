#pragma once

#include <string_view>

namespace tarnel {

// The order in which sorted songs and folders are added, on UTF-8 names and paths.
//
// A name compares case-insensitively; two names that differ only in letter case are still different files
// here, so they are ordered by their exact bytes and never compare equal.
int CompareNames(std::string_view a, std::string_view b);

// Paths compare folder by folder (each part as a name), so that every folder's entries stay together even
// when a sibling folder differs from it only in letter case.
int ComparePaths(std::string_view a, std::string_view b);

inline bool PathLess(std::string_view a, std::string_view b) {
    return ComparePaths(a, b) < 0;
}
inline bool NameLess(std::string_view a, std::string_view b) {
    return CompareNames(a, b) < 0;
}

} // namespace tarnel
