#pragma once

#include "player/tear.h"

#include <QString>
#include <cstdint>

namespace tarnel {

// Song kinds as the player counts them.
enum SongKind { kKindNone = 0, kKindTracker = 1, kKindStream = 2, kKindCdAudio = 3 };

// Exclusive classes: two songs of the same non-zero class never sound at once.
enum ExclusiveClass {
    kClassNone = 0,
    kClassExclusiveTracker = 1,
    kClassCdAudio = 2,
    kClassInternetStream = 3
};
inline constexpr int kExclusiveClasses = 4;

// One place for a loaded song: the layer can hold several at once, so that one can fade out while the next
// fades in.
struct PlaybackSlot {
    std::int32_t handle = 0; // 0: empty
    bool inUse = false;      // reserved or occupied
    int kind = kKindNone;
    int exclusiveClass = kClassNone; // the class its fade-out was counted under
    bool fadeCounted = false;        // a pending fade-out of that class waits for this slot's release
    int length = 0;
    bool isStream = false;
    QString name;
    QString title;
    Tear tear;
};

} // namespace tarnel
