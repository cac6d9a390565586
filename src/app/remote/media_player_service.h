#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

namespace tarnel {

class Application;

// The player on the session bus as an MPRIS2 media player ("org.mpris.MediaPlayer2.tarnel"), so that media
// keys, the desktop's sound applet and playerctl reach it. Every call goes through the action dispatcher and
// its rules, like a key press. Changes are announced with PropertiesChanged, a jump with Seeked.
class MediaPlayerService : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 250;

    explicit MediaPlayerService(Application& app);
    ~MediaPlayerService() override;

    // Registers the object and asks for the name; logs and does nothing without a session bus.
    void start();
    void stop();

    Application& app() { return m_app; }
    // The properties as MPRIS names them.
    QVariantMap rootProperties() const;
    QVariantMap playerProperties() const;
    qlonglong positionUs() const;

    // org.mpris.MediaPlayer2.Player
    void playPause();
    void play();
    void pause();
    void stopPlayback();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QString& trackId, qlonglong positionUs);
    void openUri(const QString& uri);
    void setLoopStatus(const QString& status);
    void setShuffle(bool on);
    void setVolume(double volume);
    // org.mpris.MediaPlayer2
    void raise();
    void quit();

signals:
    void seeked(qlonglong positionUs);

private:
    void requestName(const QString& name, bool firstChoice);
    void poll();
    void announce(const QString& interface, const QVariantMap& now, QVariantMap& before);
    // The menu command `code` is enabled and the player takes commands now.
    bool available(int code) const;
    void run(int slot);
    QString trackId() const;
    void seekTo(qlonglong positionMs);

    Application& m_app;
    QDBusConnection m_bus;
    bool m_registered = false;
    QString m_name;
    QTimer m_poll;
    QVariantMap m_lastRoot;
    QVariantMap m_lastPlayer;
    qlonglong m_lastPositionUs = 0;
};

} // namespace tarnel
