/*
 * Works out the order in which to open a library's dependency tree, dependencies before the
 * libraries that need them, by reading ELF files rather than loading them. ReadElfDependencies
 * reads a 64-bit little-endian ELF's program headers, finds the dynamic section, and resolves the
 * DT_NEEDED names and the RUNPATH or RPATH through the string table, which it locates via the
 * loadable segments. LibraryLoadOrder runs a depth-first OrderWalk in which each file is appended
 * only after all its dependencies, so the result ends with the starting path. A shared seen set
 * stops repeats and cycles, and names that the caller's predicate reports as loaded are left out.
 */
#include "sound/library_load_order.h"

#include "base/unique_fd.h"

#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

// A file read piecewise where it is needed (a library's headers and dynamic section are a few KiB of a file
// of megabytes; mapping it would take the address space's lock that other threads' page faults wait for).
class FilePieces {
public:
    // The descriptor may be invalid; every reader checks it and answers nullopt, so a missing file
    // reads as unparseable.
    explicit FilePieces(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

    // A copy of the `T` at `offset`, when the file holds all of it.
    template <typename T> std::optional<T> at(uint64_t offset) const {
        // Returned only when pread filled all sizeof(T) bytes; a short read near the end of the
        // file gives nullopt.
        T value;
        if (!m_fd.valid() || ::pread(m_fd.get(), &value, sizeof(T), off_t(offset)) != ssize_t(sizeof(T)))
            return std::nullopt;
        return value;
    }
    // `count` consecutive `T` from `offset`, when the file holds them all (at most 1 MiB).
    template <typename T> std::optional<std::vector<T>> array(uint64_t offset, uint64_t count) const {
        // The cap keeps count * sizeof(T) within 1 MiB, and so free of overflow for a corrupt
        // count; for 56-byte Elf64_Phdr that allows at most 18724 entries.
        if (!m_fd.valid() || count > (1u << 20) / sizeof(T))
            return std::nullopt;
        std::vector<T> values(count);
        const auto bytes = ssize_t(count * sizeof(T));
        if (::pread(m_fd.get(), values.data(), size_t(bytes), off_t(offset)) != bytes)
            return std::nullopt;
        return values;
    }
    // The NUL-ended text at `offset` (at most 4 KiB), when it ends inside the file.
    std::optional<std::string> text(uint64_t offset) const {
        if (!m_fd.valid())
            return std::nullopt;
        std::string result;
        char chunk[256];
        // Reads 256-byte chunks until one holds a NUL; after 16 chunks with none, or at end of
        // file, it gives nullopt.
        while (result.size() < 4096) {
            const ssize_t got = ::pread(m_fd.get(), chunk, sizeof chunk, off_t(offset + result.size()));
            if (got <= 0)
                return std::nullopt;
            const auto* end = static_cast<const char*>(std::memchr(chunk, 0, size_t(got)));
            if (end != nullptr)
                return result.append(chunk, size_t(end - chunk));
            result.append(chunk, size_t(got));
        }
        return std::nullopt;
    }

private:
    UniqueFd m_fd;
};

// The file offset of a virtual address, through the loadable segments.
std::optional<uint64_t> FileOffset(const std::vector<Elf64_Phdr>& loads, uint64_t address) {
    // Only the file-backed part of a segment counts. Example: p_vaddr 0x1000, p_offset 0x800,
    // address 0x1234 gives 0x800 + 0x234 = 0xA34.
    for (const Elf64_Phdr& p : loads)
        if (address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz)
            return p.p_offset + (address - p.p_vaddr);
    return std::nullopt;
}

// "libx.so" gives ".", "/libx.so" gives "/", and "/usr/lib/libx.so" gives "/usr/lib".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::vector<std::string> SplitFolders(const std::string& list, const std::string& origin) {
    std::vector<std::string> folders;
    size_t start = 0;
    // `<=` lets the piece after the last colon through; empty pieces from "a::b" or a trailing
    // colon are dropped. With origin "/app/bin", "$ORIGIN/../lib:/opt/x" gives "/app/bin/../lib"
    // and "/opt/x".
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        for (const char* token : {"${ORIGIN}", "$ORIGIN"})
            for (auto at = folder.find(token); at != std::string::npos; at = folder.find(token))
                folder.replace(at, std::strlen(token), origin);
        if (!folder.empty())
            folders.push_back(std::move(folder));
        start = end + 1;
    }
    return folders;
}

// stat follows symlinks, so a link to a regular library file counts as a file.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first occurrence keeps its place, so the list keeps its search priority.
void AddFolder(std::vector<std::string>& folders, const std::string& folder) {
    for (const std::string& f : folders)
        if (f == folder)
            return;
    folders.push_back(folder);
}

// Only absolute names yield a folder; returning 0 lets dl_iterate_phdr go on to the next object.
int CollectLoadedFolder(dl_phdr_info* info, size_t, void* data) {
    const char* name = info->dlpi_name;
    if (name != nullptr && name[0] == '/')
        AddFolder(*static_cast<std::vector<std::string>*>(data), FolderOf(name));
    return 0;
}

std::vector<std::string> EnvironmentFolders() {
    const char* list = std::getenv("LD_LIBRARY_PATH");
    // $ORIGIN in LD_LIBRARY_PATH is replaced with ".".
    return list != nullptr ? SplitFolders(list, ".") : std::vector<std::string>{};
}

struct OrderWalk {
    const std::vector<std::string>& systemFolders;
    const std::vector<std::string> environmentFolders; // LD_LIBRARY_PATH
    const std::function<bool(const std::string&)>& loaded;
    // Holds both bare names and resolved paths, so each name is searched once per walk, and the
    // first file needing it decides where it is found.
    std::set<std::string> seen; // names and files already placed or skipped
    std::vector<std::string> order;

    void visit(const std::string& file, const std::string& openAs) {
        // A file that cannot be read is still appended, but with no dependencies.
        const std::optional<ElfDependencies> deps = ReadElfDependencies(file);
        if (deps) {
            for (const std::string& name : deps->needed) {
                // The name is inserted before the loaded check, so an already loaded name is also
                // remembered as skipped.
                if (!seen.insert(name).second || loaded(name))
                    continue;
                if (name.find('/') != std::string::npos) {
                    if (IsFile(name))
                        visit(name, name);
                    continue;
                }
                // The loader's order: DT_RPATH, LD_LIBRARY_PATH, DT_RUNPATH, then the system's folders.
                const bool environmentFirst =
                    !deps->searchedBeforeEnvironment && !find(environmentFolders, name).empty();
                if (const std::string own = environmentFirst ? std::string() : find(deps->searchPath, name);
                    !own.empty()) {
                    // Found in the file's own search path: visited and recorded by full path.
                    if (seen.insert(own).second)
                        visit(own, own);
                } else if (const std::string system = find(systemFolders, name); !system.empty()) {
                    // Recorded by bare name, so opening it goes through the loader's own search; a
                    // name found nowhere is not placed.
                    if (seen.insert(system).second)
                        visit(system, name);
                }
            }
        }
        // Post-order: every dependency found above is already in order before this file.
        order.push_back(openAs);
    }

    static std::string find(const std::vector<std::string>& folders, const std::string& name) {
        for (const std::string& folder : folders) {
            std::string candidate = folder + '/' + name;
            if (IsFile(candidate))
                return candidate;
        }
        return {};
    }
};

} // namespace

std::optional<ElfDependencies> ReadElfDependencies(const std::string& path) {
    const FilePieces file(path);
    const auto header = file.at<Elf64_Ehdr>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
        header->e_phentsize != sizeof(Elf64_Phdr))
        return std::nullopt;
    const auto headers = file.array<Elf64_Phdr>(header->e_phoff, header->e_phnum);
    if (!headers)
        return std::nullopt;
    std::vector<Elf64_Phdr> loads;
    std::optional<Elf64_Phdr> dynamic;
    for (const Elf64_Phdr& p : *headers) {
        if (p.p_type == PT_LOAD)
            loads.push_back(p);
        else if (p.p_type == PT_DYNAMIC)
            dynamic = p;
    }
    ElfDependencies result;
    // With no PT_DYNAMIC segment the file needs nothing, which differs from the nullopt given for
    // unreadable input.
    if (!dynamic)
        return result; // linked statically: needs nothing
    const auto entries = file.array<Elf64_Dyn>(dynamic->p_offset, dynamic->p_filesz / sizeof(Elf64_Dyn));
    if (!entries)
        return std::nullopt;
    std::optional<uint64_t> strtab;
    std::vector<uint64_t> needed;
    std::optional<uint64_t> runpath, rpath;
    for (const Elf64_Dyn& entry : *entries) {
        if (entry.d_tag == DT_NULL)
            break;
        // DT_STRTAB holds a virtual address, which is turned into a file offset; it stays empty
        // when no loadable segment covers it.
        if (entry.d_tag == DT_STRTAB)
            strtab = FileOffset(loads, entry.d_un.d_ptr);
        else if (entry.d_tag == DT_NEEDED)
            needed.push_back(entry.d_un.d_val);
        else if (entry.d_tag == DT_RUNPATH)
            runpath = entry.d_un.d_val;
        else if (entry.d_tag == DT_RPATH)
            rpath = entry.d_un.d_val;
    }
    if (!strtab)
        return needed.empty() ? std::optional(result) : std::nullopt;
    for (const uint64_t name : needed) {
        std::optional<std::string> text = file.text(*strtab + name);
        if (!text)
            return std::nullopt;
        result.needed.push_back(std::move(*text));
    }
    // RUNPATH wins over RPATH; only an RPATH without RUNPATH is searched before LD_LIBRARY_PATH.
    if (const auto search = runpath ? runpath : rpath) {
        const std::optional<std::string> text = file.text(*strtab + *search);
        if (!text)
            return std::nullopt;
        // $ORIGIN becomes the folder of the file being read.
        result.searchPath = SplitFolders(*text, FolderOf(path));
        result.searchedBeforeEnvironment = !runpath;
    }
    return result;
}

std::vector<std::string> SystemLibraryFolders() {
    std::vector<std::string> folders;
    for (const std::string& folder : EnvironmentFolders())
        AddFolder(folders, folder);
    // Adds the folders of the libraries already mapped in this process, after LD_LIBRARY_PATH and
    // before the fixed folders.
    dl_iterate_phdr(CollectLoadedFolder, &folders);
    for (const char* folder : {"/lib", "/usr/lib", "/lib64", "/usr/lib64"})
        AddFolder(folders, folder);
    return folders;
}

std::vector<std::string> LibraryLoadOrder(const std::string& path,
                                          const std::vector<std::string>& systemFolders,
                                          const std::function<bool(const std::string& name)>& loaded) {
    // seen starts with the root path, so a cycle leading back to it does not visit it again.
    OrderWalk walk{systemFolders, EnvironmentFolders(), loaded, {path}, {}};
    walk.visit(path, path);
    // The last entry is always the path given.
    return walk.order;
}

} // namespace tarnel
