#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnel {

// What a shared object's dynamic section names: the libraries it needs (DT_NEEDED, in order) and the
// folders its own search path adds (DT_RUNPATH, or DT_RPATH without one; "$ORIGIN" expanded).
struct ElfDependencies {
    std::vector<std::string> needed;
    std::vector<std::string> searchPath;
    bool searchedBeforeEnvironment = false; // DT_RPATH: searched before LD_LIBRARY_PATH; DT_RUNPATH after it
};

// Reads the dynamic section of a 64-bit little-endian ELF file; nothing for anything else or a file cut
// short.
std::optional<ElfDependencies> ReadElfDependencies(const std::string& path);

// The folders the system's loader searches for a library named without a path, for finding a
// dependency's file: LD_LIBRARY_PATH, the folders of the libraries already loaded, then the usual ones.
std::vector<std::string> SystemLibraryFolders();

// What to open, one at a time, so that opening `path` afterwards finds its whole tree loaded: every library
// it needs (directly or not) that `loaded` does not know, dependencies before the libraries needing them,
// `path` itself last. A dependency found through a search path of the library needing it is given as its
// file; one found in `systemFolders` by its name, so that the loader picks its file as it always does.
// Names whose file is not found are left out (opening `path` then reports them as usual).
std::vector<std::string> LibraryLoadOrder(const std::string& path,
                                          const std::vector<std::string>& systemFolders,
                                          const std::function<bool(const std::string& name)>& loaded);

} // namespace tarnel
