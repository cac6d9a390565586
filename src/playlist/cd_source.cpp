#include "playlist/cd_source.h"

#include "sound/layer.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

namespace tarnel {

bool IsCdSource(const QString& path, const std::function<bool(const QString& device)>& knownOptical) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
    if (!S_ISBLK(st.st_mode))
        return false;
    return path.startsWith(QLatin1String("/dev/sr")) || (knownOptical && knownOptical(path));
}

bool IsCdTrackPath(const QString& path) {
    static const QRegularExpression track(QStringLiteral("/Track\\d+\\.cda$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return track.match(path).hasMatch();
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
        const int seconds = track.lengthMs / 1000;
        title += QStringLiteral(" (%1:%2)").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return title;
}

} // namespace tarnel
