/*
 * Publishes the player on the session bus as an MPRIS media player. Two adaptors, owned by the
 * service through Qt parenting, export the root and player interfaces; they read their properties
 * from the service's property maps and their slots call back into the service. After start has
 * registered the object, a timer polls, compares fresh maps with the previous ones, sends
 * PropertiesChanged for the changed keys and raises Seeked on unexplained position jumps. Desktop
 * requests run as action slots, each followed by a poll so the change is announced at once.
 */
#include "app/remote/media_player_service.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "app/remote/remote_requests.h"
#include "player/layer_song_calls.h"
#include "player/transport.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace tarnel {

namespace {

// The standard MPRIS object path and interface names. The service name adds this player's own last
// part to the MPRIS prefix.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.tarnel");
// Used for the name request and release, which are sent without blocking the main loop.
constexpr int kBusTimeoutMs = 2000;

// Menu command codes whose state tells what the player can do now.
constexpr int kCodePrevious = 101;
constexpr int kCodePlay = 102;
constexpr int kCodePause = 103;
constexpr int kCodeNext = 105;
// Seeking in either direction is allowed only while this command is enabled.
constexpr int kCodeSeekBack = 120;

// Action slots.
constexpr int kSlotPrevious = 16;
constexpr int kSlotPlay = 17;
constexpr int kSlotPause = 18;
constexpr int kSlotStop = 19;
constexpr int kSlotNext = 20;
constexpr int kSlotRepeatSingle = 22;
constexpr int kSlotRepeatAll = 23;
constexpr int kSlotRepeatRandom = 24;
// setVolume adds 0..10 to this slot, so the eleven slots from here on must run mute, then 10 % up
// to 100 %, in order.
constexpr int kSlotMute = 67;
constexpr int kSlotPlayOrPause = 117;
constexpr int kSlotQuit = 14;
constexpr int kSlotShowPlayer = 158;

} // namespace

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool CanSetFullscreen READ no)
    Q_PROPERTY(bool Fullscreen READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)
public:
    // The service is passed as parent, so the adaptor lives as long as the service and is exported
    // with it.
    explicit MprisRootAdaptor(MediaPlayerService& s) : QDBusAbstractAdaptor(&s), m_s(s) {}
    // Read from the same map that poll() announces, so the value a client asks for and the value
    // signalled agree.
    bool canQuit() const { return value("CanQuit").toBool(); }
    bool canRaise() const { return true; }
    // A single getter answers false for all the fullscreen and track-list properties.
    bool no() const { return false; }
    QString identity() const { return QStringLiteral("Tarnel"); }
    QString desktopEntry() const { return QStringLiteral("vornak-tarnel"); }
    QStringList uriSchemes() const {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
    QStringList mimeTypes() const { return {}; }

public slots:
    void Raise() { m_s.raise(); }
    void Quit() { m_s.quit(); }

private:
    QVariant value(const char* name) const { return m_s.rootProperties().value(QLatin1String(name)); }
    MediaPlayerService& m_s;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MediaPlayerService& s) : QDBusAbstractAdaptor(&s), m_s(s) {
        // Automatic relaying forwards only parent signals with matching signatures. The service's
        // seeked signal has a different name, so the constructor connects it by hand.
        setAutoRelaySignals(true);
    }
    QString playbackStatus() const { return value("PlaybackStatus").toString(); }
    QString loopStatus() const { return value("LoopStatus").toString(); }
    void setLoopStatus(const QString& status) { m_s.setLoopStatus(status); }
    // Rate, MinimumRate and MaximumRate are all 1.0, and writes to Rate are dropped, so clients
    // cannot change the speed.
    double rate() const { return 1.0; }
    void setRate(double) {}
    bool shuffle() const { return value("Shuffle").toBool(); }
    void setShuffle(bool on) { m_s.setShuffle(on); }
    QVariantMap metadata() const { return value("Metadata").toMap(); }
    double volume() const { return value("Volume").toDouble(); }
    void setVolume(double v) { m_s.setVolume(v); }
    // Position is read straight from the player, not from the map. It changes constantly, so it is
    // left out of the announced properties, and jumps are reported through Seeked.
    qlonglong position() const { return m_s.positionUs(); }
    bool canGoNext() const { return value("CanGoNext").toBool(); }
    bool canGoPrevious() const { return value("CanGoPrevious").toBool(); }
    bool canPlay() const { return value("CanPlay").toBool(); }
    bool canPause() const { return value("CanPause").toBool(); }
    bool canSeek() const { return value("CanSeek").toBool(); }
    bool canControl() const { return true; }

signals:
    void Seeked(qlonglong Position);

public slots:
    void Next() { m_s.next(); }
    void Previous() { m_s.previous(); }
    void Pause() { m_s.pause(); }
    void PlayPause() { m_s.playPause(); }
    void Stop() { m_s.stopPlayback(); }
    void Play() { m_s.play(); }
    void Seek(qlonglong Offset) { m_s.seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
        // Only the text of the track-id path is passed on; setPosition compares it with trackId().
        m_s.setPosition(TrackId.path(), Position);
    }
    void OpenUri(const QString& Uri) { m_s.openUri(Uri); }

private:
    QVariant value(const char* name) const { return m_s.playerProperties().value(QLatin1String(name)); }
    MediaPlayerService& m_s;
};

MediaPlayerService::MediaPlayerService(Application& app) : m_app(app), m_bus(QDBusConnection::sessionBus()) {
    new MprisRootAdaptor(*this);
    auto* player = new MprisPlayerAdaptor(*this);
    connect(this, &MediaPlayerService::seeked, player, &MprisPlayerAdaptor::Seeked);
    // The timer is set up here but starts only after the object has been registered.
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
}

MediaPlayerService::~MediaPlayerService() {
    stop();
}

void MediaPlayerService::start() {
    if (m_registered)
        return;
    if (!m_bus.isConnected()) {
        m_app.log(QStringLiteral("MPRIS: no session bus"));
        return;
    }
    // ExportAdaptors publishes the two adaptors created in the constructor under the fixed path.
    if (!m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        m_app.log(QStringLiteral("MPRIS: object not registered"));
        return;
    }
    // Set before the name is granted, so announce() can already send signals while the name
    // request is still pending.
    m_registered = true;
    requestName(kServiceName, true);
    // With these snapshots, the first poll compares against the state at start and announces only
    // what changed since then.
    m_lastRoot = rootProperties();
    m_lastPlayer = playerProperties();
    m_lastPositionUs = positionUs();
    m_poll.start();
}

void MediaPlayerService::requestName(const QString& name, bool firstChoice) {
    // Asked without waiting; a second player takes the name with its process id, as MPRIS allows.
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    m << name << 4u; // do not queue
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(m, kBusTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name, firstChoice](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                // Deleted later, because the watcher is still delivering its finished signal.
                w->deleteLater();
                // Only the primary-owner reply keeps the name, so that stop() can release it.
                if (!reply.isError() && reply.value() == 1) {
                    m_name = name;
                    m_app.log(QLatin1String("MPRIS: ") + name);
                } else if (firstChoice) {
                    // The retry appends the process id, for example ".instance4242". It is tried
                    // only once, because firstChoice is false on the retry.
                    requestName(name + QLatin1String(".instance") + QString::number(::getpid()), false);
                } else {
                    m_app.log(QLatin1String("MPRIS: name not available (") + name + QLatin1Char(')'));
                }
            });
}

void MediaPlayerService::stop() {
    if (!m_registered)
        return;
    m_poll.stop();
    m_bus.unregisterObject(kObjectPath);
    // The name is released only if one was won. The release is sent without waiting for a reply.
    if (!m_name.isEmpty()) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        m << m_name;
        m_bus.asyncCall(m, kBusTimeoutMs);
        m_name.clear();
    }
    m_registered = false;
}

// ---- what the player shows ----

bool MediaPlayerService::available(int code) const {
    const ShellState& shell = m_app.shell;
    // Used for all the Can* properties and for seeking.
    return !shell.busy && shell.modalDepth == 0 && !shell.quit && m_app.commands.isEnabled(code);
}

QString MediaPlayerService::trackId() const {
    // Returns the NoTrack path when nothing is loaded or no playlist item is current. Otherwise
    // the id carries the item index; for example, item 7 gives ".../tarnel/track/7".
    if (!m_app.player.songLoaded() || m_app.playlist.curItem < 0)
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    return QLatin1String("/org/mpris/MediaPlayer2/tarnel/track/") + QString::number(m_app.playlist.curItem);
}

qlonglong MediaPlayerService::positionUs() const {
    const Player& p = m_app.player;
    const PlaybackSlot* slot =
        p.currentSlot >= 0 ? &p.playbackSlots[static_cast<std::size_t>(p.currentSlot)] : nullptr;
    // Streams, an empty slot and a zero handle all report position 0.
    if (!p.songLoaded() || slot == nullptr || slot->handle == 0 || p.currentClass == kClassInternetStream)
        return 0;
    const int ms = song_calls::Position(m_app.sound.layer, slot->handle);
    // Negative lengths count as 0, so the clamp bounds stay ordered. For example, 185000 ms
    // reported in a 180000 ms song gives 180,000,000 µs.
    return qlonglong(std::clamp(ms, 0, std::max(p.currentLength, 0))) * 1000;
}

QVariantMap MediaPlayerService::rootProperties() const {
    // CanQuit is false while the no-quit switch is set.
    return {{QStringLiteral("CanQuit"), !m_app.shell.switches.noQuit}};
}

QVariantMap MediaPlayerService::playerProperties() const {
    const Player& p = m_app.player;
    const Settings& s = m_app.settings;
    const bool loaded = p.songLoaded();
    const bool radio = p.currentClass == kClassInternetStream;
    QVariantMap meta;
    meta.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId())));
    if (loaded) {
        if (radio) {
            // A stream has no length. Its title falls back to the stream address.
            meta.insert(QStringLiteral("xesam:url"), p.currentStream);
            meta.insert(QStringLiteral("xesam:title"),
                        p.currentStreamTitle.isEmpty() ? p.currentStream : p.currentStreamTitle);
        } else {
            const QString path = m_app.playlist.currentSongPath;
            meta.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString());
            meta.insert(QStringLiteral("xesam:title"),
                        p.currentTitle.isEmpty() ? QFileInfo(path).completeBaseName() : p.currentTitle);
            meta.insert(QStringLiteral("mpris:length"), qlonglong(std::max(p.currentLength, 0)) * 1000);
        }
    }
    const bool hasSongs = m_app.playlist.count() > 0;
    return {
        {QStringLiteral("PlaybackStatus"), !loaded    ? QStringLiteral("Stopped")
                                           : p.paused ? QStringLiteral("Paused")
                                                      : QStringLiteral("Playing")},
        {QStringLiteral("LoopStatus"),
         s.RepeatMode == 0 ? QStringLiteral("Track") : QStringLiteral("Playlist")},
        {QStringLiteral("Shuffle"), s.RepeatMode == 2},
        {QStringLiteral("Volume"), s.Volume / 255.0},
        {QStringLiteral("Metadata"), meta},
        {QStringLiteral("CanGoNext"), hasSongs && available(kCodeNext)},
        {QStringLiteral("CanGoPrevious"), hasSongs && available(kCodePrevious)},
        {QStringLiteral("CanPlay"), hasSongs && available(kCodePlay)},
        {QStringLiteral("CanPause"), loaded && available(kCodePause)},
        {QStringLiteral("CanSeek"),
         loaded && !radio && p.currentLength > 0 && !m_app.shell.kiosk && available(kCodeSeekBack)},
    };
}

void MediaPlayerService::poll() {
    announce(kRootInterface, rootProperties(), m_lastRoot);
    announce(kPlayerInterface, playerProperties(), m_lastPlayer);
    // A jump of the position that playing does not explain is a seek.
    const qlonglong now = positionUs();
    // announce() has already stored the fresh map, so this is the current status, not the one from
    // the previous poll.
    const bool playing = m_lastPlayer.value(QStringLiteral("PlaybackStatus")).toString() == u"Playing";
    const qlonglong expected = m_lastPositionUs + (playing ? qlonglong(kPollMs) * 1000 : 0);
    // Worked example: at 10 s while playing, the next poll expects 10 s plus one poll interval. A
    // reading of 40 s is off by far more than 1.5 s, so Seeked is sent. A reading of 0 is never
    // sent, so a stop does not count as a seek.
    if (std::llabs(now - expected) > 1500000 && now != 0)
        emit seeked(now);
    m_lastPositionUs = now;
}

void MediaPlayerService::announce(const QString& interface, const QVariantMap& now, QVariantMap& before) {
    QVariantMap changed;
    // Keys are compared one by one. Metadata is a single value, so any change inside it resends
    // the whole map.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // The stored map is updated even when nothing is sent, so the next call compares against the
    // latest state.
    before = now;
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The third argument is an empty list of invalidated properties; every changed value is sent
    // in full.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

// ---- what the desktop asks ----

void MediaPlayerService::run(int slot) {
    ExecuteAction(m_app, slot, true);
    // Polls at once, so the desktop learns the effect without waiting for the timer.
    poll();
}

void MediaPlayerService::playPause() {
    run(kSlotPlayOrPause);
}

void MediaPlayerService::play() {
    if (m_app.player.songLoaded() && !m_app.player.paused)
        return; // already playing: Play does not restart the song
    // A paused or stopped player goes through the play slot.
    run(kSlotPlay);
}

void MediaPlayerService::pause() {
    // Only a playing song is paused; a paused or stopped player is left alone.
    if (m_app.player.songLoaded() && !m_app.player.paused)
        run(kSlotPause);
}

void MediaPlayerService::stopPlayback() {
    run(kSlotStop);
}

void MediaPlayerService::next() {
    run(kSlotNext);
}

void MediaPlayerService::previous() {
    run(kSlotPrevious);
}

void MediaPlayerService::seekTo(qlonglong positionMs) {
    const Player& p = m_app.player;
    // Requests are ignored while seeking is unavailable, for example while a dialog is open, or
    // while the length is unknown.
    if (!available(kCodeSeekBack) || p.currentLength <= 0)
        return;
    if (positionMs < 0)
        positionMs = 0;
    if (positionMs > p.currentLength) {
        run(kSlotNext); // past the end: the next song, as MPRIS asks
        return;
    }
    TransportSeekToBar(m_app, int(positionMs), 0, p.currentLength);
    // Resetting the stored position to the new one keeps the next poll from reporting the same
    // jump again.
    m_lastPositionUs = positionUs();
    emit seeked(m_lastPositionUs);
}

void MediaPlayerService::seek(qlonglong offsetUs) {
    // The offset is relative and in µs. For example, at 30 s an offset of -5,000,000 gives 25,000
    // ms. seekTo clamps a result below zero and moves to the next song for one past the end.
    seekTo((positionUs() + offsetUs) / 1000);
}

void MediaPlayerService::setPosition(const QString& id, qlonglong position) {
    // A stale track id, such as one from a song that has since changed, or a position outside the
    // song is ignored. Microseconds are converted to milliseconds.
    if (id == trackId() && position >= 0 && position <= qlonglong(m_app.player.currentLength) * 1000)
        seekTo(position / 1000);
}

void MediaPlayerService::openUri(const QString& uri) {
    if (m_app.shell.secure)
        return; // nothing new is opened in secure mode
    const QUrl url(uri);
    // A local file URL is handed over as kind 1, and any other string containing "://" as kind 3.
    // Text without a scheme is dropped.
    if (url.isLocalFile())
        ReceiveHandOver(m_app, 1, url.toLocalFile());
    else if (uri.contains(QLatin1String("://")))
        ReceiveHandOver(m_app, 3, uri);
}

void MediaPlayerService::setLoopStatus(const QString& status) {
    if (status == u"Track")
        run(kSlotRepeatSingle);
    else if (status == u"Playlist" && m_app.settings.RepeatMode == 0)
        run(kSlotRepeatAll);
    // "None": the player always repeats in one way or another.
}

void MediaPlayerService::setShuffle(bool on) {
    // Turning shuffle off moves random mode to repeat-all. Turning it off in any other mode does
    // nothing.
    if (on)
        run(kSlotRepeatRandom);
    else if (m_app.settings.RepeatMode == 2)
        run(kSlotRepeatAll);
}

void MediaPlayerService::setVolume(double volume) {
    // The volume commands in tenths: mute, 10 % .. 100 %.
    const int tenths = int(std::lround(std::clamp(volume, 0.0, 1.0) * 10));
    run(kSlotMute + tenths);
}

void MediaPlayerService::raise() {
    // Unlike run(), raise and quit do not poll afterwards.
    ExecuteAction(m_app, kSlotShowPlayer, true);
}

void MediaPlayerService::quit() {
    ExecuteAction(m_app, kSlotQuit, true);
}

} // namespace tarnel

#include "media_player_service.moc"
