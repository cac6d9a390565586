#include "sound/layer_preload.h"

#include "sound/library_load_order.h"

#include <QFile>
#include <dlfcn.h>
#include <pthread.h>

namespace tarnel {

namespace {

// Never unmapped, like a bound engine: the libraries it pulls in keep exit handlers and caches that must not
// point into unmapped memory, also when this run ends without binding it (a hand-over to the running player).
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

bool AlreadyLoaded(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// The engine's tree opened one library at a time, dependencies first: the loader's lock is held for one
// library at a time, so the window system opening its plugins meanwhile waits for one library, not for the
// engine's 160-odd (and relocating each in its own small scope is quicker than in the whole tree's). A
// library that does not open on its own (one that leaves its symbols to a sibling) is opened with the engine.
void OpenDependencies(const std::string& engine) {
    std::vector<std::string> order = LibraryLoadOrder(engine, SystemLibraryFolders(), AlreadyLoaded);
    order.pop_back(); // the engine itself
    for (const std::string& library : order) {
        const UniqueLibrary opened(dlopen(library.c_str(), kOpenFlags)); // stays mapped when closed
    }
}

} // namespace

LayerPreload::LayerPreload(QStringList libraries)
    : m_thread([this, libraries = std::move(libraries)] {
          pthread_setname_np(pthread_self(), "engine-preload"); // seen in profiles and debuggers
          for (const QString& candidate : libraries) {
              const QByteArray file = QFile::encodeName(candidate);
              if (candidate.contains(QLatin1Char('/')) && QFile::exists(candidate))
                  OpenDependencies(file.toStdString());
              m_library.reset(dlopen(file.constData(), kOpenFlags));
              if (m_library)
                  return;
          }
      }) {}

LayerPreload::~LayerPreload() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tarnel
