#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tarnel {

// Where the desktop keeps a user's registrations (the XDG base directories), the program they start and the
// texts they show. `fromEnvironment` reads the standard variables with their defaults.
struct DesktopPaths {
    QString configHome; // $XDG_CONFIG_HOME
    QString dataHome;   // $XDG_DATA_HOME
    QStringList configDirs;
    QStringList dataDirs;
    QStringList currentDesktops; // $XDG_CURRENT_DESKTOP, lower case
    QString program;             // the executable the entries start

    static DesktopPaths fromEnvironment(const QString& program);
    QString applicationsFolder() const { return dataHome + QLatin1String("/applications"); }
    QString mimeappsList() const { return configHome + QLatin1String("/mimeapps.list"); }
    QString autostartFolder() const { return configHome + QLatin1String("/autostart"); }
};

struct DesktopTexts {
    QString name;            // "Tarnel"
    QString typeDescription; // "Playlist ($ file)"
    QString folderOpen;      // "Open with &Tarnel"
    QString folderEnqueue;   // "En&queue in Tarnel"
    QString restoreName;     // "Tarnel (Restore settings)"
};

enum class FolderVerb { Open, Enqueue };

// Every change goes through this: files are replaced atomically (mode 0644), never written through a link
// that leads out of the user's own XDG folders, and another program's entries are never touched. Failures
// are reported through `log` and otherwise ignored, as the desktop's registrations are a convenience.
class DesktopRegistration {
public:
    DesktopRegistration(DesktopPaths paths, DesktopTexts texts, std::function<void(const QString&)> log);

    // "Open with Tarnel" for the eight playlist types, optionally as their default with the previous defaults
    // kept in mimeapps.list; registering without the default puts a kept default back.
    void registerPlaylistTypes(bool makeDefault);
    void unregisterPlaylistTypes();
    struct PlaylistState {
        bool registered = false;
        bool isDefault = false;
    };
    PlaylistState detectPlaylistTypes() const;

    // Only when the desktop names a default file manager: otherwise a double click on a folder could start
    // the player. Returns whether the verb is registered now.
    bool registerFolderVerb(FolderVerb which);
    void unregisterFolderVerb(FolderVerb which);
    bool folderVerbRegistered(FolderVerb which) const;
    bool hasDefaultFileManager() const;

    bool autostart() const;
    void setAutostart(bool on);
    bool restoreEntryExists() const;
    void setRestoreEntry(bool on);

    // The effective default application of a MIME type by the MIME-apps lookup order, empty when none.
    QString defaultApplication(const QString& mimeType) const;

    static const QStringList& playlistMimeTypes();
    static QString playlistsId();
    static QString folderVerbId(FolderVerb which);

private:
    QString execLine(const QString& arguments) const;
    bool writeFile(const QString& path, const QByteArray& content) const;
    void removeFile(const QString& path) const;
    void writeMimePackage() const;
    void removeMimePackage() const;
    void updateMimeDatabase() const;
    void updateDesktopDatabase() const;
    QStringList mimeappsFiles() const;

    DesktopPaths m_paths;
    DesktopTexts m_texts;
    std::function<void(const QString&)> m_log;
};

} // namespace tarnel
