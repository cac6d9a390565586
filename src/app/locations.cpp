/*
 * Decides where the program keeps its files. DetermineBasePath starts from the executable without
 * its extension. It takes a usable --base= path, or with --portable the program folder plus the
 * host name. If a settings file already sits at the base, it stays. A base outside the programs
 * folders also stays, and one inside them moves to a folder under the config home. Every outcome
 * sets baseDir and is logged. DetermineDocumentsFolder must run afterwards, because it falls back
 * on baseDir and on explicitBase.
 */
#include "app/locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

QString Locations::scanFolder() const {
    // A base directory of "/" already ends in a slash, so none is added twice.
    return documentsFolder.endsWith(u'/') ? documentsFolder : documentsFolder + QLatin1Char('/');
}

LocationEnvironment LocationEnvironment::fromSystem() {
    LocationEnvironment env;
    // A set APPIMAGE variable wins over the link of the running binary.
    const QByteArray appImage = qgetenv("APPIMAGE");
    if (!appImage.isEmpty()) {
        env.programPath = QString::fromLocal8Bit(appImage);
    } else {
        char buffer[PATH_MAX];
        // readlink does not terminate the buffer, so only its n bytes are used. A failure leaves
        // programPath empty.
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0)
            env.programPath = QString::fromLocal8Bit(buffer, n);
    }
    // The buffer is zero-filled and one byte is held back, so the name stays terminated even when
    // it is cut.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        env.hostName = QString::fromLocal8Bit(host);
    env.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    env.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return env;
}

QString NormalisePath(const QString& path) {
    if (path.isEmpty())
        return {};
    // Relative paths are resolved against the current folder and "." and ".." are removed
    // lexically. In /home/u, "a/../b.ini" becomes "/home/u/b.ini". The length limit counts UTF-8
    // bytes.
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (full.toUtf8().size() >= PATH_MAX || !full.startsWith(u'/'))
        return {};
    return full;
}

QString StripExtension(const QString& path) {
    const auto dot = path.lastIndexOf(u'.');
    const auto slash = path.lastIndexOf(u'/');
    // Only a dot after the last slash counts: "/d/song.mp3" gives "/d/song", while "/x.y/file"
    // stays unchanged.
    return dot > slash ? path.left(dot) : path;
}

QString DirectoryOf(const QString& path) {
    const auto slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // "/a/b" gives "/a", "/usr" gives "/", and a name without a slash gives an empty string.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString PortableHostName(const QString& hostName) {
    // "Box.local" becomes "box".
    return hostName.section(u'.', 0, 0).toLower();
}

bool CreatePathChain(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (int i = 0; i < parts.size(); ++i) {
        current += QLatin1Char('/') + parts[i];
        // The last two levels, such as "vornak" and "Tarnel", get 0700 and the ones above 0777,
        // before the umask applies.
        const mode_t mode = i >= parts.size() - 2 ? 0700 : 0777;
        ::mkdir(QFile::encodeName(current).constData(), mode); // failures are normal (the level exists)
    }
    // Success is judged by the directory existing, not by mkdir's results.
    return QFileInfo(clean).isDir();
}

Locations DetermineBasePath(const CommandLine& cl, const LocationEnvironment& env, const LogFunction& log) {
    Locations loc;
    loc.programPath = NormalisePath(env.programPath);
    loc.programBase = StripExtension(loc.programPath);
    loc.programDir = DirectoryOf(loc.programPath);
    loc.basePath = loc.programBase;

    if (cl.hasSwitch(u"BASE=")) {
        const QString value = cl.switchValue(u"BASE=").trimmed();
        if (!value.isEmpty()) {
            const QString base = StripExtension(NormalisePath(value));
            // The base is accepted only when its parent folder exists; the file itself may be
            // missing. "--base=/data/my.ini" gives the base "/data/my".
            if (!base.isEmpty() && QFileInfo(DirectoryOf(base)).isDir()) {
                loc.basePath = base;
                loc.explicitBase = true;
            }
        }
    }

    auto finish = [&] {
        loc.baseDir = DirectoryOf(loc.basePath);
        log(QLatin1String("  ") + loc.basePath + QLatin1String(".*"));
        return loc;
    };

    if (cl.hasSwitch(u"PORTABLE")) {
        const QString host = PortableHostName(env.hostName);
        // Without a host name or a program folder, --portable is ignored and the checks below go
        // on.
        if (!host.isEmpty() && !loc.programDir.isEmpty()) {
            loc.basePath = loc.programDir + QLatin1Char('/') + host;
            return finish();
        }
    }

    // An existing settings file keeps the base where it is, including one given by --base=.
    if (QFileInfo(loc.basePath + QLatin1String(".ini")).isFile()) {
        log(QStringLiteral("AppBase: Ini found!"));
        return finish();
    }

    bool withinPrograms = false;
    for (const QString& folder : env.programsFolders) {
        // The prefixes end in "/", so "/usrlocal/" does not count as inside "/usr/".
        if (loc.basePath.startsWith(folder, Qt::CaseSensitive))
            withinPrograms = true;
    }
    if (!withinPrograms) {
        log(QStringLiteral("AppBase: Is anywhere"));
        return finish();
    }
    log(QStringLiteral("AppBase: Is within programs dir"));

    // If the folder cannot be created, the base stays beside the program. On success explicitBase
    // is cleared, so the documents folder is taken from the desktop.
    if (!env.configHome.isEmpty()) {
        const QString folder = QDir::cleanPath(env.configHome) + QLatin1String("/vornak/Tarnel");
        if (CreatePathChain(folder)) {
            loc.explicitBase = false;
            loc.basePath = folder + QLatin1String("/Tarnel");
        }
    }
    return finish();
}

void DetermineDocumentsFolder(Locations& loc, const LocationEnvironment& env) {
    loc.documentsFolder.clear();
    // An explicit base keeps the documents folder at baseDir. Otherwise the desktop's documents
    // folder is used, preferring its Tarnel subfolder; an empty value, "/" or a missing folder
    // falls back on baseDir.
    if (!loc.explicitBase) {
        const QString docs = QDir::cleanPath(env.documentsDir.trimmed());
        if (!env.documentsDir.trimmed().isEmpty() && docs != QLatin1String("/") && QFileInfo(docs).isDir()) {
            const QString own = docs + QLatin1String("/Tarnel");
            loc.documentsFolder = QFileInfo(own).isDir() ? own : docs;
        }
    }
    if (loc.documentsFolder.isEmpty())
        loc.documentsFolder = loc.baseDir;
}

} // namespace tarnel
