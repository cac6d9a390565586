/*
 * Registers the player with a freedesktop desktop purely through files in the user's XDG folders:
 * a MIME package defining three playlist types, desktop entries for the playlist handler, the two
 * folder verbs, autostart and the restore entry, and edits to the user's mimeapps.list. Every
 * write goes through writeFile, which refuses links leading outside configHome or dataHome, skips
 * unchanged content and replaces files atomically. After an entry or package changes, the matching
 * index tool is run so the desktop sees it. Defaults the player replaces are kept in an extra
 * group of mimeapps.list, so unregistering or registering without the default can give them back.
 * Lookups walk mimeappsFiles in order and take the first non-empty default.
 */
#include "shell/desktop_registration.h"

#include "shell/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <sys/stat.h>

namespace tarnel {

namespace {

// Group names of mimeapps.list and of desktop entries; kVendor prefixes every file name written
// here, so all ids and paths below derive from it.
const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");
// Where the defaults that the player replaced are kept until it gives them back.
const QString kOriginals = QStringLiteral("X-Tarnel Original Defaults");
const QString kEntry = QStringLiteral("Desktop Entry");
const QString kVendor = QStringLiteral("vornak-tarnel");

// The types the player reads, in the order they are registered; the last three are defined by the player's
// own MIME package.
struct OwnType {
    const char* mimeType;
    const char* extension;
};
// writeMimePackage turns each pair into a mime-type element with the glob *.<extension>; for
// example {"application/x-aimp2-playlist", "plc"} matches *.plc.
constexpr OwnType kOwnTypes[] = {
    {"application/x-aimp3-playlist", "aimppl"},
    {"application/x-aimp2-playlist", "plc"},
    {"application/x-apollo-playlist", "aap"},
};

// Gives an empty string when the file is missing or unreadable, so callers treat a missing file
// like an empty one and a KeyFile built from it starts empty.
QString ReadFileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Escapes for element text of the MIME package; '&' is replaced first so the ampersands the later
// replacements add are not escaped twice, e.g. "R&B <x>" becomes "R&amp;B &lt;x&gt;". Quotes are
// left as they are.
QString Xml(QString text) {
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

// The added '/' keeps /home/a/.config2 from counting as inside /home/a/.config; an empty folder,
// as canonicalPath gives for a missing one, contains nothing.
bool Within(const QString& path, const QString& folder) {
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

} // namespace

// A single-folder variable that is unset, empty or relative falls back to its default; for the
// list variables relative entries are dropped, and only an unset variable falls back to the
// default list.
DesktopPaths DesktopPaths::fromEnvironment(const QString& program) {
    const QString home = QDir::homePath();
    const auto dir = [](const char* name, const QString& fallback) {
        const QString v = qEnvironmentVariable(name);
        return v.startsWith(u'/') ? v : fallback;
    };
    const auto dirs = [](const char* name, const QString& fallback) {
        QStringList out;
        for (const QString& d : qEnvironmentVariable(name, fallback).split(u':', Qt::SkipEmptyParts))
            if (d.startsWith(u'/'))
                out.append(d);
        return out;
    };
    DesktopPaths p;
    p.configHome = dir("XDG_CONFIG_HOME", home + QLatin1String("/.config"));
    p.dataHome = dir("XDG_DATA_HOME", home + QLatin1String("/.local/share"));
    p.configDirs = dirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    p.dataDirs = dirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    // Lower-cased so mimeappsFiles can form names such as gnome-mimeapps.list; "ubuntu:GNOME"
    // gives ubuntu and gnome in that order.
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        p.currentDesktops.append(d.toLower());
    p.program = program;
    return p;
}

DesktopRegistration::DesktopRegistration(DesktopPaths paths, DesktopTexts texts,
                                         std::function<void(const QString&)> log)
    : m_paths(std::move(paths)), m_texts(std::move(texts)), m_log(std::move(log)) {}

// One list serves the entry's MimeType key, registration and removal, so the same eight keys that
// are added to mimeapps.list are later taken out; detectPlaylistTypes probes only audio/x-mpegurl.
const QStringList& DesktopRegistration::playlistMimeTypes() {
    // m3u, m3u8, aimppl, plc, wpl, pls, aap, xspf
    static const QStringList types = {
        QStringLiteral("audio/x-mpegurl"),
        QStringLiteral("application/vnd.apple.mpegurl"),
        QStringLiteral("application/x-aimp3-playlist"),
        QStringLiteral("application/x-aimp2-playlist"),
        QStringLiteral("application/vnd.ms-wpl"),
        QStringLiteral("audio/x-scpls"),
        QStringLiteral("application/x-apollo-playlist"),
        QStringLiteral("application/xspf+xml"),
    };
    return types;
}

// These ids serve both as file names in the applications folder and as the values written into
// mimeapps.list.
QString DesktopRegistration::playlistsId() {
    return kVendor + QLatin1String("-playlists.desktop");
}

QString DesktopRegistration::folderVerbId(FolderVerb which) {
    return kVendor + (which == FolderVerb::Open ? QLatin1String("-open-folder.desktop")
                                                : QLatin1String("-enqueue-folder.desktop"));
}

// Empty when the program path cannot be quoted for an Exec key; every caller takes an empty line
// as a reason not to write or not to recognise an entry. With "%f" the result is the quoted
// program, a blank and %f.
QString DesktopRegistration::execLine(const QString& arguments) const {
    const std::optional<QString> program = QuotedExecArgument(m_paths.program);
    if (!program)
        return {};
    return arguments.isEmpty() ? *program : *program + u' ' + arguments;
}

// Returns true without writing when the file already holds exactly this content, so repeated
// registrations leave file times untouched.
bool DesktopRegistration::writeFile(const QString& path, const QByteArray& content) const {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // lstat, not stat, so the link itself is seen; a dangling link has an empty canonical path and
    // is therefore refused.
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is followed only while it stays inside the user's own folders.
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!(Within(target, QDir(m_paths.configHome).canonicalPath()) ||
              Within(target, QDir(m_paths.dataHome).canonicalPath()))) {
            m_log(QStringLiteral("  not written, a link leads elsewhere: %1").arg(path));
            return false;
        }
    }
    // The exists check tells a missing file from an existing empty one when the content to write
    // is empty.
    if (ReadFileText(path).toUtf8() == content && QFileInfo::exists(path))
        return true;
    // QSaveFile writes beside the target and renames on commit, so readers never see a
    // half-written file; the parent folder must exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        m_log(QStringLiteral("  cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    ::chmod(QFile::encodeName(QFileInfo(path).canonicalFilePath()).constData(), 0644);
    return true;
}

// isSymLink catches a dangling link that exists() reports as missing, and QFile::remove then
// deletes the link itself, not a target.
void DesktopRegistration::removeFile(const QString& path) const {
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        QFile::remove(path);
}

namespace {

// The desktop's index tools; each is given one folder of the user's own and a bounded wait.
bool RunIndexTool(const QString& tool, const QString& folder,
                  const std::function<void(const QString&)>& log) {
    // Gives true only for a tool that started and exited with code 0; each of the two waits is
    // bounded at 2000 ms, so a hanging tool delays the caller by about four seconds at most.
    QProcess update;
    update.start(tool, {folder});
    if (!update.waitForStarted(2000)) {
        log(QStringLiteral("  %1 missing").arg(tool));
        return false;
    }
    if (!update.waitForFinished(2000) || update.exitCode() != 0) {
        log(QStringLiteral("  %1 failed").arg(tool));
        return false;
    }
    return true;
}

} // namespace

// A failure is logged twice: once by RunIndexTool with the tool's name, once with what it means
// for the own types.
void DesktopRegistration::updateMimeDatabase() const {
    if (!RunIndexTool(QStringLiteral("update-mime-database"), m_paths.dataHome + QLatin1String("/mime"),
                      m_log))
        m_log(QStringLiteral("  the own playlist types are not associated"));
}

// Skipped while the applications folder does not exist, as there is nothing to index.
void DesktopRegistration::updateDesktopDatabase() const {
    // File managers find the types an entry opens through the folder's mimeinfo.cache.
    if (QFileInfo(m_paths.applicationsFolder()).isDir())
        RunIndexTool(QStringLiteral("update-desktop-database"), m_paths.applicationsFolder(), m_log);
}

// In the description every '$' becomes the upper-cased extension, so "Playlist ($ file)" with plc
// gives "Playlist (PLC file)", which is then escaped. `changed` is taken before writeFile rewrites
// the file; the database is rebuilt only when the content differed and the write succeeded.
void DesktopRegistration::writeMimePackage() const {
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const OwnType& t : kOwnTypes) {
        QString comment = m_texts.typeDescription;
        comment.replace(u'$', QString::fromLatin1(t.extension).toUpper());
        xml += QStringLiteral(
                   "  <mime-type type=\"%1\">\n    <comment>%2</comment>\n    <glob pattern=\"*.%3\"/>\n"
                   "  </mime-type>\n")
                   .arg(QLatin1String(t.mimeType), Xml(comment), QLatin1String(t.extension));
    }
    xml += QLatin1String("</mime-info>\n");
    const QString path =
        m_paths.dataHome + QLatin1String("/mime/packages/") + kVendor + QLatin1String(".xml");
    const bool changed = ReadFileText(path) != xml;
    if (writeFile(path, xml.toUtf8()) && changed)
        updateMimeDatabase();
}

// Returns early without a package so unregistering does not rebuild the MIME database each time.
void DesktopRegistration::removeMimePackage() const {
    const QString path =
        m_paths.dataHome + QLatin1String("/mime/packages/") + kVendor + QLatin1String(".xml");
    if (!QFileInfo::exists(path))
        return;
    removeFile(path);
    updateMimeDatabase();
}

// Order matters: if the entry cannot be written, mimeapps.list is left untouched, so it never
// names an entry file that does not exist.
void DesktopRegistration::registerPlaylistTypes(bool makeDefault) {
    const QString exec = execLine(QStringLiteral("%f"));
    if (exec.isEmpty()) {
        m_log(QStringLiteral("  program path not usable in a desktop entry: %1").arg(m_paths.program));
        return;
    }
    writeMimePackage();
    KeyFile entry;
    entry.setValue(kEntry, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(kEntry, QStringLiteral("Name"), KeyFileValue(WithoutAccelerator(m_texts.name)));
    entry.setValue(kEntry, QStringLiteral("NoDisplay"), QStringLiteral("true"));
    entry.setValue(kEntry, QStringLiteral("Icon"), kVendor);
    entry.setValue(kEntry, QStringLiteral("Exec"), exec);
    entry.setValue(kEntry, QStringLiteral("MimeType"), ListValue(playlistMimeTypes()));
    if (!writeFile(m_paths.applicationsFolder() + u'/' + playlistsId(), entry.text().toUtf8()))
        return;
    updateDesktopDatabase();

    // mimeapps.list is read once, edited type by type and written once at the end.
    KeyFile list(ReadFileText(m_paths.mimeappsList()));
    const QString id = playlistsId();
    for (const QString& type : playlistMimeTypes()) {
        // Removing our id here and prepending it below keeps repeated registrations from
        // duplicating it and puts it first among the added associations.
        QStringList added = ListEntries(list.value(kAdded, type).value_or(QString()));
        added.removeAll(id);
        if (makeDefault) {
            // The default the user had is kept once; registering again never overwrites it.
            const std::optional<QString> current = list.value(kDefaults, type);
            if (!list.value(kOriginals, type)) {
                // Our own id is stripped so a kept default never points back at the player; an
                // empty kept value records that there was no default before.
                QStringList previous = ListEntries(current.value_or(QString()));
                previous.removeAll(id);
                list.setValue(kOriginals, type, ListValue(previous));
            }
            list.setValue(kDefaults, type, ListValue({id}));
            added.prepend(id);
        } else if (const std::optional<QString> original = list.value(kOriginals, type)) {
            if (original->isEmpty())
                list.remove(kDefaults, type);
            else
                list.setValue(kDefaults, type, *original);
            list.remove(kOriginals, type);
        }
        // An emptied list removes the key rather than leaving an empty value.
        if (added.isEmpty())
            list.remove(kAdded, type);
        else
            list.setValue(kAdded, type, ListValue(added));
    }
    // Once no kept defaults remain, the extra group leaves mimeapps.list.
    list.removeGroupIfEmpty(kOriginals);
    writeFile(m_paths.mimeappsList(), list.text().toUtf8());
}

// Undoes registration in three steps: mimeapps.list first, then the entry with its index, then the
// MIME package.
void DesktopRegistration::unregisterPlaylistTypes() {
    const QString id = playlistsId();
    if (QFileInfo::exists(m_paths.mimeappsList())) {
        KeyFile list(ReadFileText(m_paths.mimeappsList()));
        for (const QString& type : playlistMimeTypes()) {
            // Only our own id leaves the lists; what another program put there stays.
            for (const QString& group : {kDefaults, kAdded}) {
                if (const std::optional<QString> v = list.value(group, type)) {
                    QStringList entries = ListEntries(*v);
                    // A list without our id is not rewritten at all.
                    if (entries.removeAll(id) == 0)
                        continue;
                    if (entries.isEmpty())
                        list.remove(group, type);
                    else
                        list.setValue(group, type, ListValue(entries));
                }
            }
            if (const std::optional<QString> original = list.value(kOriginals, type)) {
                // The kept default goes back only when no Default key remains after our id was
                // removed, so a default another program set since then stays.
                if (!original->isEmpty() && !list.value(kDefaults, type))
                    list.setValue(kDefaults, type, *original);
                list.remove(kOriginals, type);
            }
        }
        list.removeGroupIfEmpty(kOriginals);
        list.removeGroupIfEmpty(kAdded);
        list.removeGroupIfEmpty(kDefaults);
        writeFile(m_paths.mimeappsList(), list.text().toUtf8());
    }
    // Only an existing entry is removed, so the desktop database is not rebuilt for nothing.
    if (QFileInfo::exists(m_paths.applicationsFolder() + u'/' + id)) {
        removeFile(m_paths.applicationsFolder() + u'/' + id);
        updateDesktopDatabase();
    }
    removeMimePackage();
}

// registered requires the entry's Exec to equal the current exec line, so after the program moves
// the types read as not registered; isDefault uses the full lookup order, so a default from a
// desktop-specific or system file also counts.
DesktopRegistration::PlaylistState DesktopRegistration::detectPlaylistTypes() const {
    PlaylistState state;
    const KeyFile entry(ReadFileText(m_paths.applicationsFolder() + u'/' + playlistsId()));
    const QString exec = execLine(QStringLiteral("%f"));
    state.registered = !exec.isEmpty() && entry.value(kEntry, QStringLiteral("Exec")) == exec &&
                       ListEntries(entry.value(kEntry, QStringLiteral("MimeType")).value_or(QString()))
                           .contains(QStringLiteral("audio/x-mpegurl"));
    state.isDefault = defaultApplication(QStringLiteral("audio/x-mpegurl")) == playlistsId();
    return state;
}

// For each folder the desktop-specific files precede the plain mimeapps.list; folders go user
// config, system config dirs, user applications, system applications dirs. With "ubuntu:GNOME" the
// first three are ubuntu-mimeapps.list, gnome-mimeapps.list and mimeapps.list in configHome.
QStringList DesktopRegistration::mimeappsFiles() const {
    QStringList files;
    const auto add = [&](const QString& folder) {
        for (const QString& desktop : m_paths.currentDesktops)
            files.append(folder + u'/' + desktop + QLatin1String("-mimeapps.list"));
        files.append(folder + QLatin1String("/mimeapps.list"));
    };
    add(m_paths.configHome);
    for (const QString& d : m_paths.configDirs)
        add(d);
    add(m_paths.applicationsFolder());
    for (const QString& d : m_paths.dataDirs)
        add(d + QLatin1String("/applications"));
    return files;
}

// The first existing file with a non-empty Default Applications value for the type decides, and
// its first id is returned; later files are not read.
QString DesktopRegistration::defaultApplication(const QString& mimeType) const {
    for (const QString& file : mimeappsFiles()) {
        if (!QFileInfo::exists(file))
            continue;
        const QStringList entries =
            ListEntries(KeyFile(ReadFileText(file)).value(kDefaults, mimeType).value_or(QString()));
        if (!entries.isEmpty())
            return entries.front();
    }
    return {};
}

bool DesktopRegistration::hasDefaultFileManager() const {
    return !defaultApplication(QStringLiteral("inode/directory")).isEmpty();
}

bool DesktopRegistration::registerFolderVerb(FolderVerb which) {
    if (!hasDefaultFileManager()) {
        m_log(QStringLiteral("Folder verbs not registered: no default file manager"));
        return false;
    }
    const QString exec =
        execLine(which == FolderVerb::Open ? QStringLiteral("%f") : QStringLiteral("--enqueue %f"));
    if (exec.isEmpty()) {
        m_log(QStringLiteral("  program path not usable in a desktop entry: %1").arg(m_paths.program));
        return false;
    }
    KeyFile entry;
    entry.setValue(kEntry, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(kEntry, QStringLiteral("Name"),
                   KeyFileValue(WithoutAccelerator(which == FolderVerb::Open ? m_texts.folderOpen
                                                                             : m_texts.folderEnqueue)));
    entry.setValue(kEntry, QStringLiteral("NoDisplay"), QStringLiteral("true"));
    entry.setValue(kEntry, QStringLiteral("Icon"), kVendor);
    entry.setValue(kEntry, QStringLiteral("Exec"), exec);
    // MimeType inode/directory offers the entry for folders, while NoDisplay keeps it out of
    // application menus.
    entry.setValue(kEntry, QStringLiteral("MimeType"), QStringLiteral("inode/directory;"));
    if (!writeFile(m_paths.applicationsFolder() + u'/' + folderVerbId(which), entry.text().toUtf8()))
        return false;
    updateDesktopDatabase();
    return true;
}

// Does nothing, not even a database rebuild, when the entry file is absent.
void DesktopRegistration::unregisterFolderVerb(FolderVerb which) {
    if (!folderVerbRegistered(which))
        return;
    removeFile(m_paths.applicationsFolder() + u'/' + folderVerbId(which));
    updateDesktopDatabase();
}

bool DesktopRegistration::folderVerbRegistered(FolderVerb which) const {
    return QFileInfo::exists(m_paths.applicationsFolder() + u'/' + folderVerbId(which));
}

// A key that is missing yields nullopt, which differs from both compared strings, so only an
// explicit Hidden=true or X-GNOME-Autostart-enabled=false disables the entry.
bool DesktopRegistration::autostart() const {
    const QString path = m_paths.autostartFolder() + u'/' + kVendor + QLatin1String(".desktop");
    if (!QFileInfo::exists(path))
        return false;
    const KeyFile entry(ReadFileText(path));
    return entry.value(kEntry, QStringLiteral("Hidden")) != QStringLiteral("true") &&
           entry.value(kEntry, QStringLiteral("X-GNOME-Autostart-enabled")) != QStringLiteral("false") &&
           !entry.value(kEntry, QStringLiteral("Exec")).value_or(QString()).isEmpty();
}

void DesktopRegistration::setAutostart(bool on) {
    const QString name = kVendor + QLatin1String(".desktop");
    const QString path = m_paths.autostartFolder() + u'/' + name;
    if (!on) {
        // Deleting the user's file would let a same-named entry in a system folder start the
        // program, so in that case the user's file is kept, or created from nothing, with
        // Hidden=true added.
        bool systemEntry = false;
        for (const QString& d : m_paths.configDirs)
            systemEntry = systemEntry || QFileInfo::exists(d + QLatin1String("/autostart/") + name);
        if (!systemEntry) {
            removeFile(path);
            return;
        }
        // A system-wide entry of the same name is switched off for this user only.
        KeyFile entry(ReadFileText(path));
        entry.setValue(kEntry, QStringLiteral("Hidden"), QStringLiteral("true"));
        writeFile(path, entry.text().toUtf8());
        return;
    }
    // No arguments: at login the program starts plainly.
    const QString exec = execLine({});
    if (exec.isEmpty()) {
        m_log(QStringLiteral("  program path not usable in a desktop entry: %1").arg(m_paths.program));
        return;
    }
    KeyFile entry;
    entry.setValue(kEntry, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(kEntry, QStringLiteral("Name"), KeyFileValue(WithoutAccelerator(m_texts.name)));
    entry.setValue(kEntry, QStringLiteral("Icon"), kVendor);
    entry.setValue(kEntry, QStringLiteral("Exec"), exec);
    entry.setValue(kEntry, QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
    writeFile(path, entry.text().toUtf8());
}

bool DesktopRegistration::restoreEntryExists() const {
    return QFileInfo::exists(m_paths.autostartFolder() + u'/' + kVendor + QLatin1String("-restore.desktop"));
}

// The entry starts the program with --restorereg at login; when the program path is unusable
// nothing is written and, unlike the other writers, nothing is logged.
void DesktopRegistration::setRestoreEntry(bool on) {
    const QString path = m_paths.autostartFolder() + u'/' + kVendor + QLatin1String("-restore.desktop");
    if (!on) {
        removeFile(path);
        return;
    }
    const QString exec = execLine(QStringLiteral("--restorereg"));
    if (exec.isEmpty())
        return;
    KeyFile entry;
    entry.setValue(kEntry, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(kEntry, QStringLiteral("Name"), KeyFileValue(WithoutAccelerator(m_texts.restoreName)));
    entry.setValue(kEntry, QStringLiteral("NoDisplay"), QStringLiteral("true"));
    entry.setValue(kEntry, QStringLiteral("Exec"), exec);
    entry.setValue(kEntry, QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
    writeFile(path, entry.text().toUtf8());
}

} // namespace tarnel
