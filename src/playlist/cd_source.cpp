/*
 * Classifies paths as CD sources or CD tracks and builds the row titles of tracks. IsCdSource
 * stats the path and defers to IsCdSourceFile. That function accepts regular files ending in
 * ".cue" in any case, and block devices whose path starts with /dev/sr or that the optional
 * callback accepts.
 */
#include "playlist/cd_source.h"

#include "base/utf8_text.h"
#include "playlist/music_file_types.h"
#include "sound/layer.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

namespace tarnel {

bool IsCdSource(const QString& path, const std::function<bool(const QString& device)>& knownOptical) {
    struct stat st {};
    // The encoded name is used both for stat and as the byte path passed on for the suffix and
    // prefix checks.
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return false;
    return IsCdSourceFile(std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                          st.st_mode, knownOptical);
}

bool IsCdSourceFile(std::string_view utf8Path, mode_t mode,
                    const std::function<bool(const QString& device)>& knownOptical) {
    if (S_ISREG(mode))
        return utf8Path.size() > 4 && QLatin1String(utf8Path.substr(utf8Path.size() - 4))
                                              .compare(QLatin1String(".cue"), Qt::CaseInsensitive) == 0;
    if (!S_ISBLK(mode))
        return false;
    return utf8Path.starts_with("/dev/sr") ||
           (knownOptical &&
            knownOptical(QString::fromUtf8(utf8Path.data(), static_cast<qsizetype>(utf8Path.size()))));
}

bool IsCdTrackPath(const QString& path) {
    // Matches "/Track", digits and ".cda" at the end in any case, such as "/dev/sr0/track7.CDA".
    static const QRegularExpression track(QStringLiteral("/Track\\d+\\.cda$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return track.match(path).hasMatch();
}

bool IsSongOrCdTrack(const MusicFileTypes& playable, std::string_view utf8Path) {
    return playable.matches(utf8Path) || IsCdTrackPath(FromUtf8(utf8Path));
}

QString CdSourceOfTrack(const QString& path) {
    if (!IsCdTrackPath(path))
        return {};
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QString CdTrackTitle(const CdTrack& track) {
    QString title;
    if (!track.title.isEmpty())
        title =
            track.performer.isEmpty() ? track.title : track.performer + QLatin1String(" - ") + track.title;
    else
        title = track.path.mid(track.path.lastIndexOf(QLatin1Char('/')) + 1);
    if (track.lengthMs > 0) {
        // For example, 185400 ms gives 185 s and the suffix " (3:05)"; seconds are zero-padded to
        // two digits.
        const int seconds = track.lengthMs / 1000;
        title += QStringLiteral(" (%1:%2)").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return title;
}

} // namespace tarnel
