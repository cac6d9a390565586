/*
 * Runs the sound-system layer from loading to exit. LoadLayer binds it through the loader,
 * EvaluateLayer copies its status, texts and restrictions into app.sound, and StartLayer repeats
 * both, showing the matching dialog, for as long as the user presses Retry. PrepareSoundSystem
 * then opens the output on OutputDevice, falls back to the device-choice dialog on failure, and
 * routes end-of-song posts to HandleLayerMessage. ApplySoundSettings, the standby pair and
 * CloseSoundSystemAtExit close and reopen that output around the player and restart ports, both
 * optional. While app.shell.busy is set, HandleLayerMessage keeps end-of-song posts from the
 * player.
 */
#include "app/application.h"
#include "base/help_pages.h"
#include "config/settings_file.h"
#include "sound/layer_debug_log.h"
#include "sound/sound_operations.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

namespace tarnel {

namespace {

// The maker's web page behind the Visit buttons, and where to read about the audio servers.
const QString kMakerAddress = QStringLiteral("https://tarnel.org/");

// Presence is checked in the English table only; the text itself then comes from app.str.
QString Quoted(const Application& app, int id) {
    // A string the table lacks counts as no text (statuses without a text of their own).
    return app.strings.english().contains(id) ? app.str(id) : QString();
}

// The status text of the current status: 2100 + status for warnings, else 2109; "$S" the description.
QString StatusText(const Application& app) {
    const SoundSystem& s = app.sound;
    // Status 13 gives text 2113; status 0 or 25 gives 2109.
    const int id = s.status >= 10 && s.status <= 19 ? 2100 + s.status : 2109;
    return Fill(Quoted(app, id), {{u"$S", s.description}});
}

QString HelpPage(const Application& app) {
    const QString folder = app.locations.helpFolder();
    // An empty page disables the Help button, so kiosk and secure shells, or a help folder that is
    // not a directory, get no help.
    if (app.shell.kiosk || app.shell.secure || !QFileInfo(folder).isDir())
        return {};
    return HelpPagePath(folder, app.strings.language(), QStringLiteral("soundsystem.htm"));
}

// The entries of layer text 49 that really do not load.
QStringList MissingLibraries(const Application& app) {
    // Lowercased, and ';' turned into ',' so that either separator splits: "A.so; b.so" yields
    // "a.so" and "b.so" after trimming, and only those LibraryLoads rejects are kept.
    QString list = app.sound.layer.text(49).toLower();
    list.replace(u';', u',');
    QStringList missing;
    for (const QString& entry : list.split(u',', Qt::SkipEmptyParts))
        if (!LibraryLoads(entry.trimmed()))
            missing.append(entry.trimmed());
    return missing;
}

// The device combo box of dialogs 2070 and 2101.
class DeviceChooser final : public SoundDeviceChooser {
public:
    explicit DeviceChooser(Application& app) : m_app(app) {}
    // FillDeviceCombo also refreshes the layer's list and app.sound.deviceCount, so the combo and
    // TakeDeviceFromCombo agree on the range.
    QStringList refresh(int* selected) override {
        const DeviceChoice choice = FillDeviceCombo(m_app);
        *selected = choice.selected;
        return choice.labels;
    }
    void choose(int index) override { chosen = index; }
    // Stays -1 when the user never picks an entry; TakeDeviceFromCombo rejects that as out of
    // range, so OutputDevice is kept.
    int chosen = -1;

private:
    Application& m_app;
};

// Fields every dialog shares. Restrictions hold "$I" where the status text goes: a status up to 89
// fills it with StatusText, a higher one removes it, so status 95 without restrictions leaves
// nothing. Dialog 2000 appears when no layer is bound and gets no restrictions.
SoundDialogContent BaseContent(Application& app, int dialog) {
    SoundDialogContent c;
    c.dialog = dialog;
    c.helpPage = HelpPage(app);
    c.webLinks = app.shell.urlInputAllowed;
    c.makerAddress = kMakerAddress;
    c.audioSystemAddress = Quoted(app, 2120);
    c.downloadAddress = app.sound.downloadAddress;
    if (dialog != 2000) {
        QString restrictions = app.sound.restrictions;
        if (app.sound.status <= 89)
            restrictions = Fill(restrictions, {{u"$I", StatusText(app)}});
        else
            restrictions = Fill(restrictions, {{u"$I", QString()}}).trimmed();
        c.restrictions = restrictions;
    }
    return c;
}

SoundDialogResult Show(Application& app, const SoundDialogContent& content, SoundDeviceChooser* devices) {
    // Without a dialog port the default result answers: kSoundClosed with both boxes unticked,
    // which no caller treats as Retry.
    if (app.sound.dialogs == nullptr) {
        app.log(QStringLiteral("  (no screen for the sound-system dialog ") +
                QString::number(content.dialog) + QLatin1Char(')'));
        return {};
    }
    return app.sound.dialogs->showSoundDialog(content, devices);
}

void RegisterDebugCallback(Application& app) {
    // Also called again after each successful init in PrepareSoundSystem; UnloadLayer routes the
    // lines to nothing.
    RouteLayerDebugLines(&app.diagnostics);
    app.sound.layer.setDebugger(&LayerDebugLine);
}

void SuspendSong(Application& app) {
    if (app.sound.player != nullptr)
        app.sound.player->suspendSong(2000);
}

void WaitForAllTears(Application& app) {
    if (app.sound.player != nullptr)
        app.sound.player->waitForAllTears();
}

void CloseOutput(Application& app) {
    // The layer stays bound; only the output closes, and open is cleared so CloseSoundSystemAtExit
    // does not close it twice.
    app.sound.layer.close();
    app.sound.open = false;
}

} // namespace

SoundSystem::SoundSystem() {
    // The layer gets this block through host(); context is this object, which cannot be copied, so
    // the pointer stays valid until the destructor unloads the layer.
    m_host.size = sizeof m_host;
    m_host.context = this;
    m_host.post = &SoundSystem::Post;
}

SoundSystem::~SoundSystem() {
    // Engine threads stop here, before the host they post to goes away.
    layer.unload();
}

void SoundSystem::Post(void* context, std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    // Post only queues a call to m_receiver, so onLayerMessage always runs from the receiver
    // thread's event loop. The handler is checked on delivery, so posts arriving before
    // PrepareSoundSystem sets it are dropped.
    auto* self = static_cast<SoundSystem*>(context);
    // Any thread: hop to the program's thread as a queued call, like a posted window message.
    QMetaObject::invokeMethod(
        &self->m_receiver,
        [self, message, wParam, lParam] {
            if (self->onLayerMessage)
                self->onLayerMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

LayerOutcome LoadLayer(Application& app) {
    SoundSystem& s = app.sound;
    // An empty candidate list means the program base's defaults.
    if (s.candidates.libraries.isEmpty())
        s.candidates = DefaultLayerCandidates(app.locations.programBase);
    LayerLoadResult result = s.loader(s.candidates);
    // Bound hands the functions and library to the layer; CannotLoad logs each loader error;
    // Missing and Incompatible log nothing here, since StartLayer logs them.
    if (result.outcome == LayerOutcome::Bound) {
        if (!result.file.isEmpty())
            app.log(QLatin1String("  layer file: ") + result.file);
        s.layer.bind(std::move(result.functions), std::move(result.library));
    } else if (result.outcome == LayerOutcome::CannotLoad)
        for (const QString& error : result.loaderErrors)
            app.log(QLatin1String("  ") + error);
    return result.outcome;
}

void UnloadLayer(Application& app) {
    SoundSystem& s = app.sound;
    s.layer.unload();
    s.open = false;
    RouteLayerDebugLines(nullptr);
}

int EvaluateLayer(Application& app) {
    SoundSystem& s = app.sound;
    const Layer& layer = s.layer;
    const QString name = layer.text(0);
    app.log(QLatin1String("  layer: ") + name);
    RegisterDebugCallback(app);
    // Texts 0 and 64 are read before preInit; the description, title, version and status come
    // after it.
    s.downloadAddress = layer.text(64);
    layer.preInit(s.host());
    s.description = layer.text(5);
    s.layerTitle = layer.text(2);
    s.version = layer.text(4);
    app.log(QLatin1String("  soundsystem: ") + s.description);

    s.status = layer.query(32);

    QStringList parts;
    // Texts 80 to 95 are read up to the first empty one: with 80 "mono", 81 "no CD" and 82 empty,
    // restrictions become "mono, no CD".
    for (int code = 80; code <= 95; ++code) {
        const QString part = layer.text(code);
        if (part.isEmpty())
            break;
        parts.append(part);
    }
    QString restrictions = parts.join(QLatin1String(", "));
    if (restrictions.isEmpty() && s.status == 13)
        restrictions = QStringLiteral("???");

    if (s.status != 0) {
        // Statuses above 19 log as Error, 1 to 19 as Respond.
        const QString word = s.status > 19 ? QStringLiteral("Error") : QStringLiteral("Respond");
        app.log(QLatin1String("  ") + word + QLatin1String(" (") + QString::number(s.status) +
                QLatin1String(");") + name + QLatin1Char(' ') + layer.text(48));
        app.log(QLatin1String("  ") + StatusText(app));
    }
    if (!restrictions.isEmpty())
        app.log(QLatin1String("  restrictions: ") + restrictions);
    if (s.status == VOSSLAYER_STATUS_LIBRARIES_MISSING)
        app.log(QLatin1String("  possible dlls missing: ") + layer.text(49));

    // Without restrictions only "$I" is kept, so BaseContent's fill leaves the status text alone.
    s.restrictions =
        restrictions.isEmpty() ? QStringLiteral("$I") : Fill(app.str(2102), {{u"$R", restrictions}});
    return s.status;
}

int ShowSoundSystemDialog(Application& app, int dialog, int textId) {
    SoundSystem& s = app.sound;
    SoundDialogContent c = BaseContent(app, dialog);
    switch (dialog) {
    case 2000:
        // The file name of the first candidate library; QStringList::value gives an empty string
        // when the list is empty.
        c.message = Fill(app.str(textId), {{u"$", QFileInfo(s.candidates.libraries.value(0)).fileName()}});
        break;
    case 2100:
    case 2130:
        // Other texts leave the dialog's own message; for example, text 2125 from StartLayer keeps
        // it.
        if (textId == 2100 || (textId >= 2130 && textId <= 2132))
            c.message = Fill(app.str(textId), {{u"$", s.layerTitle}});
        break;
    case 2101:
        c.message = Fill(app.str(textId), {{u"$", s.layerTitle}});
        break;
    case 2190:
        c.missingFiles = MissingLibraries(app);
        break;
    default:
        break;
    }
    // A status dialog at start-up lets go of the layer once it has taken what it shows; Retry loads anew.
    if (s.unloadBeforeRetry && s.layer.bound())
        UnloadLayer(app);
    return Show(app, c, nullptr).button;
}

bool StartLayer(Application& app) {
    SoundSystem& s = app.sound;
    for (;;) {
        // Each pass pumps messages and loads from scratch; only kSoundRetryOk starts another pass,
        // while Quit or closing returns false.
        app.pump.pumpMessages();
        s.unloadBeforeRetry = false;
        int button = kSoundQuit;
        switch (LoadLayer(app)) {
        case LayerOutcome::Missing:
            app.log(QStringLiteral("  Error: Layer missing"));
            button = ShowSoundSystemDialog(app, 2000, 2050);
            break;
        case LayerOutcome::CannotLoad:
            app.log(QStringLiteral("  Error: Layer cannot load"));
            button = ShowSoundSystemDialog(app, 2000, 2051);
            break;
        case LayerOutcome::Incompatible:
            app.log(QStringLiteral("  Error: Layer incompatible"));
            button = ShowSoundSystemDialog(app, 2000, 2052);
            break;
        case LayerOutcome::Bound: {
            const int status = EvaluateLayer(app);
            // Set so that any dialog below unloads the layer after taking its texts.
            s.unloadBeforeRetry = true;
            // Status below 20 with at least one device is the only success; the layer stays bound
            // for PrepareSoundSystem.
            if (status < 20) {
                s.deviceCount = s.layer.query(7);
                if (s.deviceCount > 0) {
                    s.unloadBeforeRetry = false;
                    return true;
                }
                app.log(QStringLiteral("  Error: No sounddevices"));
                // No devices offers no retry: the dialog's button is ignored and start-up ends.
                ShowSoundSystemDialog(app, 2100, 2100);
                UnloadLayer(app);
                return false;
            }
            // Statuses 20 and 21 give dialog 2120, 30 to 32 give dialog 2130 with texts 2130 to
            // 2132, missing libraries give the list of dialog 2190, and any other gives dialog
            // 2100 with text 2100 + status.
            if (status <= 21)
                button = ShowSoundSystemDialog(app, 2120, 0);
            else if (status >= 30 && status <= 32)
                button = ShowSoundSystemDialog(app, 2130, 2100 + status);
            else if (status == VOSSLAYER_STATUS_LIBRARIES_MISSING)
                button = ShowSoundSystemDialog(app, 2190, 0);
            else
                button = ShowSoundSystemDialog(app, 2100, 2100 + status);
            UnloadLayer(app);
            break;
        }
        }
        // Cleared so that dialogs shown after start-up keep the layer bound.
        s.unloadBeforeRetry = false;
        if (button != kSoundRetryOk)
            return false;
    }
}

LayerSettingsFacts ReadLayerFacts(Application& app) {
    SoundSystem& s = app.sound;
    const Layer& layer = s.layer;
    // The lists depend on texts 16, 17 and 18 and on whether query 10 equals 1.
    s.types = BuildFileTypeLists(layer.text(16), layer.text(17), layer.text(18), layer.query(10) == 1);
    LayerSettingsFacts facts;
    facts.defaultFileTypes = layer.text(25);
    facts.playableTypes = TypesOf(s.types.playable);
    facts.cddaQuery = layer.query(0);
    facts.cddaJitterQuery = layer.query(1);
    facts.accurateStreamsQuery = layer.query(3);
    facts.blockWhileLoadingQuery = layer.query(18);
    // Cached for ApplyLayerCapabilities, so ReadLayerFacts must run before it.
    s.facts = facts;
    return facts;
}

void ApplyLayerCapabilities(Application& app) {
    SoundSystem& s = app.sound;
    // Query 17 zero disables command 405.
    s.streamsPlayable = s.layer.query(17) != 0;
    if (!s.streamsPlayable)
        app.commands.enable(405, false);
    ApplyLayerForcedSettings(app.settings, s.facts);
}

QString DeviceLabel(const Application& app, int index) {
    std::int32_t info = 0;
    // Low byte of info: the device number; the next byte: which label text. With info 0x0102 and
    // no name, text 3200 gets "3", and text 3202 wraps that.
    QString name = app.sound.layer.deviceName(index, &info);
    if (name.isEmpty())
        name = Fill(app.str(3200), {{u"$", QString::number((info & 0xFF) + 1)}});
    return Fill(app.str(3201 + ((info >> 8) & 0xFF)), {{u"$", name}});
}

DeviceChoice FillDeviceCombo(Application& app) {
    SoundSystem& s = app.sound;
    s.deviceCount = s.layer.refreshDeviceList(s.host());
    DeviceChoice choice;
    for (int i = 0; i < s.deviceCount; ++i)
        choice.labels.append(DeviceLabel(app, i));
    // An OutputDevice the layer does not know (negative) or one beyond the refreshed count selects
    // entry 0.
    choice.selected = std::max(0, s.layer.deviceFromId(app.settings.OutputDevice));
    if (choice.selected >= s.deviceCount)
        choice.selected = 0;
    // Only two or more devices make a choice worth enabling.
    choice.enabled = s.deviceCount > 1;
    return choice;
}

bool TakeDeviceFromCombo(Application& app, int index) {
    // The -1 of an untouched chooser ends here, as does any index past the last refresh.
    if (index < 0 || index >= app.sound.deviceCount)
        return false;
    const QString id = app.sound.layer.deviceId(index);
    // True only for a real change of OutputDevice.
    if (id == app.settings.OutputDevice)
        return false;
    app.settings.OutputDevice = id;
    return true;
}

void SelectSoundFont(Application& app) {
    const Layer& layer = app.sound.layer;
    const int count = layer.query(26);
    // Case-insensitive match on the file names of the query(26) fonts; the first match is set, and
    // with none the layer keeps its current font.
    for (int i = 0; i < count; ++i)
        if (layer.soundFontFileName(i).compare(app.settings.SoundFont, Qt::CaseInsensitive) == 0) {
            layer.setSoundFont(i);
            return;
        }
}

bool PrepareSoundSystem(Application& app, bool quitAllowed) {
    SoundSystem& s = app.sound;
    Settings& settings = app.settings;
    for (;;) {
        app.pump.pumpMessages();
        // Reapplied on every pass, so the low-performance set-up keeps priority 0 even after
        // Retry.
        if (s.lowPerformance)
            settings.Priority = 0;
        int device = s.layer.deviceFromId(settings.OutputDevice);
        // An unknown OutputDevice falls back to device 0.
        if (device < 0)
            device = 0;
        const QString label = DeviceLabel(app, device);
        app.log(QLatin1String("Preparing sound system (") + label + QLatin1Char(')'));
        SelectSoundFont(app);

        if (s.layer.init(device, s.host(), settings.CDDA, settings.CDDAJitterCorrection)) {
            RegisterDebugCallback(app);
            app.log(QLatin1String("  device: ") + label);
            app.log(QLatin1String("    CDDA: ") +
                    (settings.CDDA ? QLatin1String("on") : QLatin1String("off")) +
                    QLatin1String(", JitterCorrection: ") +
                    (settings.CDDAJitterCorrection ? QLatin1String("On") : QLatin1String("Off")));
            if (settings.Priority != 0 && s.restart != nullptr)
                s.restart->applyPriority(settings.Priority);
            s.tearEndDelayMs = s.layer.query(12);
            if (app.shell.spectrumAtStart && s.restart != nullptr)
                s.restart->spectrum(true);
            if (!s.onLayerMessage)
                s.onLayerMessage = [&app](std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
                    HandleLayerMessage(app, message, wParam, lParam);
                };
            // 0 means no support, 1 partial; any nonzero value registers kLayerEndMessage and
            // kLayerEndParam, the pair HandleLayerMessage filters on.
            const int endCallback = s.layer.query(16);
            if (endCallback == 0) {
                app.log(QStringLiteral(" no endsong callback support"));
            } else {
                app.log(endCallback == 1 ? QStringLiteral("  activating endsong callback support (partially "
                                                          "supported by sound system)")
                                         : QStringLiteral("  activating endsong callback support"));
                s.layer.setEndCallback(s.host(), kLayerEndMessage, kLayerEndParam);
            }
            s.open = true;
            return true;
        }

        app.log(QStringLiteral("  Error starting system"));
        SoundDialogContent c = BaseContent(app, 2101);
        c.message = Fill(app.str(2101), {{u"$", s.layerTitle}});
        c.quitEnabled = quitAllowed;
        DeviceChooser chooser(app);
        const SoundDialogResult result = Show(app, c, &chooser);
        // Retry stores the chosen device, if changed, and tries init again.
        if (result.button == kSoundRetryOk) {
            TakeDeviceFromCombo(app, chooser.chosen);
            continue;
        }
        if (!quitAllowed) {
            // Without a working output the program cannot go on; the dialog stays until a device opens.
            if (app.sound.dialogs == nullptr)
                return false;
            continue;
        }
        // Quitting saves settings when saving is on, then drops the layer.
        app.shell.quit = true;
        if (app.shell.settingsSaving)
            WriteSettingsFile(app, false, app.shell.spectrumAtStart);
        UnloadLayer(app);
        return false;
    }
}

void ApplySoundSettings(Application& app, bool cdChangeLive, bool soundFontChangeLive, bool showRestarting) {
    SoundSystem& s = app.sound;
    // Busy and the shown player state are restored at the end; busy also stops HandleLayerMessage
    // from ending songs meanwhile.
    const bool wasBusy = app.shell.busy;
    const PlayerState shownBefore = app.shell.playerState;
    app.setBusy(true);
    if (s.restart != nullptr)
        s.restart->autoRefreshMonitoring(true);
    if (showRestarting)
        app.setPlayerState(PlayerState::RestartingSoundSystem);

    // Live only when both changes allow it and the output is open; ResetSoundSystem passes false
    // twice and always restarts.
    if (cdChangeLive && soundFontChangeLive && s.open) {
        // The song is suspended live only for an exclusive song or files the sound font affects;
        // other playback goes on.
        const bool suspend =
            (s.player != nullptr && s.player->exclusiveSongPlaying()) || s.layer.soundFontAffectedFiles() > 0;
        app.log(QStringLiteral("Preparing to close sound system"));
        if (suspend)
            SuspendSong(app);
        if (s.player != nullptr)
            s.player->waitForExclusiveFades();
        SelectSoundFont(app);
        s.layer.updateCdda(app.settings.CDDA, app.settings.CDDAJitterCorrection);
    } else {
        app.log(QStringLiteral("Preparing to close sound system"));
        // Full restart: slots must be free before the output closes, and the device list is
        // refreshed so OutputDevice is looked up anew.
        s.restarting = true;
        SuspendSong(app);
        if (s.restart != nullptr)
            s.restart->spectrum(false);
        app.log(QStringLiteral("  Closing sound system"));
        WaitForAllTears(app);
        CloseOutput(app);
        s.deviceCount = s.layer.refreshDeviceList(s.host());
        // Quit is not allowed here: PrepareSoundSystem loops on its dialog until a device opens,
        // or returns false when there is no port.
        PrepareSoundSystem(app, false);
        s.restarting = false;
    }

    // Called after either path.
    if (s.player != nullptr)
        s.player->resumeSong();
    if (s.restart != nullptr)
        s.restart->autoRefreshMonitoring(false);
    if (showRestarting)
        app.setPlayerState(shownBefore);
    app.pump.pumpMessages();
    app.setBusy(wasBusy);
}

void ResetSoundSystem(Application& app) {
    ApplySoundSettings(app, false, false, true);
}

void CloseForStandby(Application& app) {
    SoundSystem& s = app.sound;
    app.log(QStringLiteral("  Standing by / Hybernate"));
    // Busy (such as during a restart) or an already closed output skips the close;
    // closedForStandby then stays false and ReopenAfterStandby only logs.
    if (app.shell.busy || !s.open)
        return;
    // Busy and the restarting state stay on until ReopenAfterStandby clears them.
    app.setBusy(true);
    app.setPlayerState(PlayerState::RestartingSoundSystem);
    app.log(QStringLiteral("Preparing to close sound system"));
    SuspendSong(app);
    WaitForAllTears(app);
    CloseOutput(app);
    s.closedForStandby = true;
}

void ReopenAfterStandby(Application& app) {
    SoundSystem& s = app.sound;
    if (!s.closedForStandby) {
        app.log(QStringLiteral("  (Done: Standing by / Hybernate)"));
        return;
    }
    app.log(QStringLiteral("  Done: Standing by / Hybernate"));
    s.closedForStandby = false;
    // Refreshed before opening so OutputDevice is matched against the current list.
    s.deviceCount = s.layer.refreshDeviceList(s.host());
    PrepareSoundSystem(app, false);
    if (s.player != nullptr)
        s.player->resumeSong();
    // Always ends stopped and not busy, whatever was shown before standby.
    app.setPlayerState(PlayerState::Stopped);
    app.setBusy(false);
}

void CloseSoundSystemAtExit(Application& app) {
    // Unloading follows either way, which also clears the debug routing.
    if (app.sound.open)
        CloseOutput(app);
    UnloadLayer(app);
}

bool OfferFailSave(Application& app, bool askedForBySwitch) {
    SoundSystem& s = app.sound;
    const int devices = s.layer.query(7);
    // The dialog appears only with status up to 19, at least one device, and either query 4 equal
    // to 1 or several devices: one device with query 4 at 0 skips it and goes on.
    if (!((s.layer.query(4) == 1 || devices > 1) && devices >= 1 && s.status <= 19))
        return true;
    SoundDialogContent c = BaseContent(app, 2070);
    c.message = app.str(askedForBySwitch ? 2071 : 2070);
    // The countdown runs only when the dialog comes unasked.
    c.countdown = !askedForBySwitch;
    c.countdownText = app.str(2075);
    DeviceChooser chooser(app);
    const SoundDialogResult result = Show(app, c, &chooser);
    // The device choice is taken whichever button closed the dialog.
    TakeDeviceFromCombo(app, chooser.chosen);
    if (result.lowPerformance) {
        Settings& settings = app.settings;
        s.lowPerformance = true;
        settings.CheckAccurateStreams = false;
        settings.Spectrum &= ~2; // the alternative analyzer display
        if (settings.PlaylistUpdateInterval == 0)
            settings.PlaylistUpdateInterval = 1;
    }
    // Only Quit stops; Ok, the countdown and closing all go on.
    return result.button != kSoundQuit;
}

void ShowVersionWarning(Application& app) {
    SoundSystem& s = app.sound;
    const QString version = s.version.toLower();
    // Only warning statuses 1 to 19, with settings saving in a normal run, and a version other
    // than the stored NoVerWarn.
    if (s.status < 1 || s.status > 19 || !app.shell.settingsSaving || app.shell.runMode != RunMode::Normal ||
        version == app.settings.NoVerWarn)
        return;
    SoundDialogContent c = BaseContent(app, 2102);
    c.dontShowChecked = version == app.settings.NoVerWarn;
    c.dontShowEnabled = !c.dontShowChecked && s.status != 0 && app.shell.settingsSaving;
    const SoundDialogResult result = Show(app, c, nullptr);
    // The lowercased version is stored, so the warning returns only when the layer's version text
    // changes.
    if (result.dontShowAgain)
        app.settings.NoVerWarn = version;
}

void HandleLayerMessage(Application& app, std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    // Only the pair registered by setEndCallback counts.
    if (message != kLayerEndMessage || wParam != kLayerEndParam)
        return;
    app.log(QLatin1String("Callback event occurred (pointer: ") + QString::number(lParam) + QLatin1Char(')'));
    // Logged even when dropped: while busy (restart, standby) or without a player the end is
    // ignored; otherwise lParam goes on as the song handle.
    if (app.shell.busy || app.sound.player == nullptr)
        return;
    app.sound.player->songEnded(lParam);
}

} // namespace tarnel
