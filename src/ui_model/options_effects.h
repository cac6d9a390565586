#pragma once

// The parts the options dialog reaches that live in other folders: the desktop integration, the directory
// list and the process.

#include <QString>
#include <functional>

namespace tarnel {

// The three desktop registrations as the Miscellaneous page shows them: 0 disabled, 1 while the player
// runs, 2 always; and whether the player is the default program for playlists.
struct RegistrationModes {
    int playlists = 0;
    bool defaultProgram = false;
    int folderOpen = 0;
    int folderEnqueue = 0;
    bool operator==(const RegistrationModes&) const = default;
};

// The modes the stored bits of RegisterFolders stand for ("always" is never a bit).
RegistrationModes RegistrationModesFromBits(int registerFolders);

// The options' side of the desktop integration, the directory list and the process: parts that live in
// their own folders. Every effect the options dialog cannot reach by itself goes through here.
class OptionsIntegration {
public:
    virtual ~OptionsIntegration() = default;
    // ShowFullPath changed: the directory list shows full paths or folder names.
    virtual void directoryListChanged() = 0;
    // The registrations the desktop has now, for the page to show.
    virtual RegistrationModes registrations(int registerFolders) = 0;
    // The page's registrations stored (RegisterFolders already holds the "while running" bits).
    virtual void applyRegistrations(const RegistrationModes& modes) = 0;
    // Whether the player starts with the desktop session, and switching it.
    virtual bool autostart() = 0;
    virtual void setAutostart(bool on) = 0;
    // The process priority (-2 idle .. 3 realtime).
    virtual void applyPriority(int priority) = 0;
    // DisableWindowsSounds changed: the desktop's event sounds silenced or restored.
    virtual void eventSoundsChanged(int mode) = 0;
};

// The one place listing the effects whose parts are not connected yet: each logs that it waits, the
// registrations show as stored and autostart as off. The settings themselves are stored all the same.
class UnconnectedOptionsIntegration final : public OptionsIntegration {
public:
    explicit UnconnectedOptionsIntegration(std::function<void(const QString&)> log) : m_log(std::move(log)) {}
    void directoryListChanged() override { waiting(QStringLiteral("the directory list")); }
    RegistrationModes registrations(int registerFolders) override {
        return RegistrationModesFromBits(registerFolders);
    }
    void applyRegistrations(const RegistrationModes&) override {
        waiting(QStringLiteral("the registrations"));
    }
    bool autostart() override { return false; }
    void setAutostart(bool) override { waiting(QStringLiteral("autostart")); }
    void applyPriority(int) override { waiting(QStringLiteral("the process priority")); }
    void eventSoundsChanged(int) override { waiting(QStringLiteral("the event sounds")); }

private:
    void waiting(const QString& part) const {
        if (m_log)
            m_log(QLatin1String("Options: not connected yet: ") + part);
    }
    std::function<void(const QString&)> m_log;
};

} // namespace tarnel
