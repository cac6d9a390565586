#pragma once

#include "app/command_line.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tarnel {

// Where the program's files are. The settings, logs and default playlist are the base path plus an extension;
// the command file, the help and the layer are the program base plus an extension.
struct Locations {
    QString programPath; // the executable, absolute
    QString programBase; // without its extension
    QString programDir;
    QString basePath;
    QString baseDir;
    bool explicitBase = false; // --base= gave a usable path
    QString documentsFolder;   // without a trailing "/"

    QString settingsFile() const { return basePath + QLatin1String(".ini"); }
    QString diagnosticLogFile() const { return basePath + QLatin1String(".dbg"); }
    QString defaultPlaylist() const { return basePath + QLatin1String(".m3u8"); }
    QString defaultTimerFile() const { return basePath + QLatin1String(".tpt"); }
    QString commandFile() const { return programBase + QLatin1String(".cmd"); }
    QString layerFile() const { return programBase + QLatin1String(".lay"); }
    QString helpFolder() const { return programBase + QLatin1String("-help"); }
    // The folder scanned for quick playlists, presets and timer files, with a trailing "/".
    QString scanFolder() const;
};

// What the base-path decision reads from the machine; injected so that tests can place the program anywhere.
struct LocationEnvironment {
    QString programPath;  // from /proc/self/exe (or $APPIMAGE)
    QString hostName;     // gethostname()
    QString configHome;   // $XDG_CONFIG_HOME or ~/.config
    QString documentsDir; // the desktop's documents folder, may be empty
    QStringList programsFolders{QStringLiteral("/usr/"), QStringLiteral("/opt/")};

    static LocationEnvironment fromSystem();
};

// Absolute, lexically cleaned path (symbolic links are not resolved); empty when too long for the system.
QString NormalisePath(const QString& path);
// Removes the extension: everything from the last "." after the last "/".
QString StripExtension(const QString& path);
QString DirectoryOf(const QString& path);
// The computer name as the portable base uses it: cut at the first "." and lower-cased.
QString PortableHostName(const QString& hostName);

// Creates every level of `path` from the root down, ignoring failures; the last two levels get mode 0700.
// Answers whether the final directory exists.
bool CreatePathChain(const QString& path);

using LogFunction = std::function<void(const QString&)>;

Locations DetermineBasePath(const CommandLine& commandLine, const LocationEnvironment& env,
                            const LogFunction& log);
void DetermineDocumentsFolder(Locations& locations, const LocationEnvironment& env);

} // namespace tarnel
