#pragma once

#include "sound/layer.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tarnel {

enum class LayerOutcome { Bound, Missing, CannotLoad, Incompatible };

// Where the layer is looked for: libraries tried in order (a bare name goes through the system's library
// search), and the files probed as plain data when none of them loaded.
struct LayerCandidates {
    QStringList libraries;
    QStringList probes;
};

// The program base + ".lay", then libvossly32.so; the probes add the older name libvosslay.so.
LayerCandidates DefaultLayerCandidates(const QString& programBase);

struct LayerLoadResult {
    LayerOutcome outcome = LayerOutcome::Missing;
    LayerFunctions functions;
    UniqueLibrary library;    // empty for an in-process layer
    QStringList loaderErrors; // what the system's loader said about candidates that failed
    QString file;             // the file the bound layer was loaded from, as the loader found it
};

// Loads the first candidate that accepts the interface version and binds every export by name.
LayerLoadResult LoadLayerLibrary(const LayerCandidates& candidates);

// The seam start-up loads through: the real libraries in the program, a scripted layer in tests.
using LayerLoader = std::function<LayerLoadResult(const LayerCandidates&)>;

// Whether a library of that name (or path) opens and resolves its own dependencies.
bool LibraryLoads(const QString& name);

} // namespace tarnel
