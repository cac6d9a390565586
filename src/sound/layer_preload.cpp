#include "sound/layer_preload.h"

#include <QFile>
#include <dlfcn.h>
#include <pthread.h>

namespace tarnel {

LayerPreload::LayerPreload(QStringList libraries)
    : m_thread([this, libraries = std::move(libraries)] {
          pthread_setname_np(pthread_self(), "engine-preload"); // seen in profiles and debuggers
          // Never unmapped, like a bound engine: the libraries it pulls in keep exit handlers and caches
          // that must not point into unmapped memory, also when this run ends without binding it (a hand-over
          // to the running player).
          for (const QString& candidate : libraries) {
              m_library.reset(
                  dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
              if (m_library)
                  return;
          }
      }) {}

LayerPreload::~LayerPreload() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tarnel
