/*
 * Sorts a song into a layer kind and an exclusive class by its file extension, and reads the track
 * number from CD audio paths. ClassifySong uses the extension lists for this, while ClassifyStream
 * serves streams given as text.
 */
#include "player/song_classification.h"

#include "player/playback_slot.h"
#include "sound/file_type_lists.h"

#include <QFileInfo>

namespace tarnel {

namespace {

bool Listed(const QString& list, const QString& extension) {
    // The pipes around the extension mean that only a whole list entry matches, not the tail of a
    // longer one. An empty extension is never listed.
    return !extension.isEmpty() && list.contains(QLatin1Char('|') + extension + QLatin1Char('|'));
}

} // namespace

int CdTrackNumber(const QString& path) {
    const qsizetype limit = path.size() - 4;
    qsizetype runStart = -1;
    qsizetype lastStart = -1;
    qsizetype lastEnd = -1;
    // The loop runs one past the end, so a digit run that reaches the end of the path is closed
    // too. Only ASCII digits count.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const bool digit = i < path.size() && path[i].isDigit() && path[i].unicode() < 128;
        if (digit && runStart < 0)
            runStart = i;
        if (!digit && runStart >= 0) {
            // Only runs that begin before the last four characters count. For example,
            // "D:\Track07.cda" (14 characters, limit 10) keeps the run at index 8 and returns 7.
            if (runStart < limit) {
                lastStart = runStart;
                lastEnd = i;
            }
            runStart = -1;
        }
    }
    if (lastStart < 0)
        return 0;
    bool ok = false;
    // At most nine digits are parsed, which always fits in an int.
    const int n = path.mid(lastStart, std::min<qsizetype>(lastEnd - lastStart, 9)).toInt(&ok);
    return ok ? n : 0;
}

SongClass ClassifySong(const QString& path, const FileTypeLists& types, bool trackersMix) {
    SongClass c;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("cda")) {
        c.kind = kKindCdAudio;
        c.exclusiveClass = kClassCdAudio;
        c.cdTrack = CdTrackNumber(path);
        c.valid = c.cdTrack != 0;
    } else if (Listed(types.streams, extension)) {
        c.kind = kKindStream;
    } else {
        c.kind = kKindTracker;
        if (Listed(types.exclusiveTrackers, extension) && !trackersMix)
            c.exclusiveClass = kClassExclusiveTracker;
    }
    return c;
}

SongClass ClassifyStream() {
    SongClass c;
    c.kind = kKindStream;
    // A stream given as text gets its own exclusive class, unlike a playlist file whose extension
    // is in the stream list.
    c.exclusiveClass = kClassInternetStream;
    return c;
}

} // namespace tarnel
