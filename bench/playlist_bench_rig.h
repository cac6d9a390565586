#pragma once

// An Application without a screen, for the playlist benchmarks.

#include "support/headless_application.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

namespace tarnel::bench {

// Each benchmark builds the playlist of an application without a screen.
using Rig = test::HeadlessApplication;

// Resident memory of this process in bytes.
inline std::int64_t ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
}

// A path of about 60 characters for song `i` of `folders` folders.
inline QString SongPath(int i, int folders, int songs) {
    const int perFolder = songs / folders;
    return QStringLiteral("/home/listener/Music/Artist %1/Album Title/%2 Song.mp3")
        .arg(i / perFolder, 5, 10, QLatin1Char('0'))
        .arg(i % perFolder, 5, 10, QLatin1Char('0'));
}

} // namespace tarnel::bench
