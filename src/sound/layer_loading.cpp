#include "sound/layer_loading.h"

#include "base/unique_fd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

namespace tarnel {

namespace {

template <class Function> void BindSymbol(void* library, const char* name, std::function<Function>& slot) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        return;
    Function* pointer = nullptr;
    static_assert(sizeof pointer == sizeof symbol);
    std::memcpy(&pointer, &symbol, sizeof pointer);
    slot = pointer;
}

// The folders the dynamic loader searches for a bare name, besides its cache: enough to tell a present
// but broken library from an absent one.
QStringList LibrarySearchFolders() {
    QStringList folders;
    for (const QString& f : qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts))
        folders.append(f);
    folders << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib/x86_64-linux-gnu")
            << QStringLiteral("/lib/x86_64-linux-gnu") << QStringLiteral("/usr/lib") << QStringLiteral("/lib")
            << QStringLiteral("/usr/lib64") << QStringLiteral("/lib64");
    return folders;
}

// Opens the file for reading only, the way one looks at data: none of its code runs.
bool ProbeAsData(const QString& nameOrPath) {
    QStringList paths;
    if (nameOrPath.contains(u'/'))
        paths.append(nameOrPath);
    else
        for (const QString& folder : LibrarySearchFolders())
            paths.append(folder + u'/' + nameOrPath);
    for (const QString& path : paths) {
        const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        if (fd.valid())
            return true;
    }
    return false;
}

// The path the loader opened for a library: a bare name resolves through the library search path.
QString LoadedFile(void* library, const QString& candidate) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        map->l_name[0] != '\0')
        return QFile::decodeName(map->l_name);
    return candidate;
}

} // namespace

LayerCandidates DefaultLayerCandidates(const QString& programBase) {
    const QString own = programBase + QLatin1String(".lay");
    return {{own, QStringLiteral("libvossly32.so")},
            {own, QStringLiteral("libvossly32.so"), QStringLiteral("libvosslay.so")}};
}

LayerLoadResult LoadLayerLibrary(const LayerCandidates& candidates) {
    LayerLoadResult result;
    bool refused = false;
    for (const QString& candidate : candidates.libraries) {
        UniqueLibrary library(dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL));
        if (!library) {
            const char* error = dlerror();
            result.loaderErrors.append(QString::fromLocal8Bit(error != nullptr ? error : "?"));
            continue;
        }
        LayerFunctions fn;
        BindSymbol(library.get(), "voSSLayer_Version", fn.Version);
        if (!fn.Version || fn.Version(VOSSLAYER_INTERFACE_VERSION) == 0) {
            refused = true;
            continue; // the library is freed here
        }
#define TARNEL_BIND_EXPORT(name) BindSymbol(library.get(), "voSSLayer_" #name, fn.name);
        TARNEL_LAYER_EXPORTS(TARNEL_BIND_EXPORT)
#undef TARNEL_BIND_EXPORT
        // A bound layer's code stays mapped after it is released: the libraries it pulled in (sound servers,
        // codecs) keep exit handlers and caches that must not point into unmapped memory. A refused
        // candidate is freed completely.
        const UniqueLibrary pin(
            dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE));
        result.outcome = LayerOutcome::Bound;
        result.file = LoadedFile(library.get(), candidate);
        result.functions = std::move(fn);
        result.library = std::move(library);
        return result;
    }
    if (refused) {
        result.outcome = LayerOutcome::Incompatible;
        return result;
    }
    result.outcome = LayerOutcome::Missing;
    for (const QString& probe : candidates.probes)
        if (ProbeAsData(probe)) {
            result.outcome = LayerOutcome::CannotLoad;
            break;
        }
    return result;
}

bool LibraryLoads(const QString& name) {
    const UniqueLibrary library(dlopen(QFile::encodeName(name).constData(), RTLD_LAZY | RTLD_LOCAL));
    return library != nullptr;
}

} // namespace tarnel
