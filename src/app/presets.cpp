/*
 * Saves presets of the settings and loads them again, from requesters or from a quick menu. A load
 * releases the global keys, copies the old settings and replaces them with what ReadPresetLines
 * returns. FollowPreset then compares old and new, so only what changed is refreshed: menu marks,
 * volume, panning, titles, priority, registrations and event sounds. The play mode and the file
 * types are refreshed on every load. The requesters start in the folder of the last preset chosen.
 */
#include "app/presets.h"

#include "actions/global_key_registration.h"
#include "app/application.h"
#include "app/tray.h"
#include "base/text_file.h"
#include "config/layer_settings.h"
#include "config/settings_file.h"
#include "player/transport.h"
#include "shell/desktop_integration.h"
#include "ui_model/quick_files.h"
#include "ui_model/shortcut_texts.h"

#include <QDir>
#include <QFileInfo>

namespace tarnel {

namespace {

constexpr int kLoadTitle = 1650;
constexpr int kSaveTitle = 1651;
constexpr int kPresetFilter = 1655;
constexpr int kIniFilter = 1656;

FileFilter Filter(const Application& app, int text, const char* pattern) {
    return FileFilter{app.str(text), {QLatin1String(pattern)}};
}

// Until a preset folder has been remembered, the requesters start in the documents folder.
QString StartFolder(const Application& app) {
    return app.shell.presetFolder.isEmpty() ? app.locations.documentsFolder : app.shell.presetFolder;
}

// The menus, the player and the screen follow what the preset changed, as the commands that change these
// settings one by one do.
void FollowPreset(Application& app, const Settings& before, const PresetReading& r) {
    Settings& s = app.settings;
    CommandState& commands = app.commands;
    if (!app.shell.secure) { // secure mode keeps the delete commands greyed
        commands.enable(133, s.AllowFileDeleting);
        commands.enable(230, s.AllowFileDeleting);
    }
    commands.check(301, s.Fading);
    commands.check(303, s.GetFileInfos);
    commands.check(310, s.FollowSong);
    commands.check(320, s.RemoveMissingSongs);
    commands.check(321, s.RemoveSkippedSongs);
    commands.check(322, s.RemovePlayedSongs);
    // EndSongMode 0..3 picks one of the marks 330..333. For example, mode 2 checks 332.
    commands.radioCheck(330, 333, 330 + s.EndSongMode);
    // The volume is sent to the player only when the preset changed it.
    if (s.Volume != before.Volume)
        SetVolume(app, s.Volume, true);
    if (s.TrackerPanSeperation != before.TrackerPanSeperation)
        UpdateTrackerPanning(app);

    // The final refreshes: keys, play modes, titles, analyzer, priority and the file types.
    if (r.bindingsChanged)
        RefreshShortcutTexts(app);
    // LoadPreset released the keys before reading. They are registered again only if the new
    // settings still ask for them.
    if (app.globalKeys != nullptr && s.GlobalPlayKeys)
        app.globalKeys->registerGlobalKeys(true);
    ApplyPlayMode(app);
    if (s.TitlesPosition != before.TitlesPosition || s.ShowFullTitle != before.ShowFullTitle ||
        s.ElapsedTime != before.ElapsedTime)
        app.ports.display.songTitleChanged();
    const bool analyzerPossible = app.sound.layer.query(4) != 0 && !app.shell.switches.noSpectrum;
    // The preset can always turn the analyzer off. It can turn it on only when the sound layer
    // reports the ability and the no-spectrum switch is absent.
    if (r.spectrumWanted != app.shell.spectrumAtStart && (!r.spectrumWanted || analyzerPossible))
        app.shell.spectrumAtStart = r.spectrumWanted;
    if (app.sound.layer.query(4) != 0)
        commands.check(302, app.shell.spectrumAtStart);
    if (s.Priority != before.Priority)
        ApplyPriority(app, s.Priority);
    if (s.RegisterFolders != before.RegisterFolders)
        ApplyWhileRunning(app, true);
    if (s.DisableWindowsSounds != before.DisableWindowsSounds || s.EndSongMode != before.EndSongMode)
        ApplyEventSounds(app);
    // Runs on every load, so the file-type list always ends normalised against what the sound
    // layer supports.
    s.UsedFileTypes = NormaliseUsedFileTypes(s.UsedFileTypes, app.sound.facts);
    if (r.trayDiffers)
        ApplyTrayState(app, false);
}

} // namespace

bool SavePreset(Application& app, const QString& path) {
    app.log(QStringLiteral("Saving preset"));
    TextFileWriter writer(path, TextEncoding::Utf16Le, true);
    for (const QString& line : PresetFileLines(app.settings, app.shell.spectrumAtStart))
        writer.writeLine(line);
    // On a failed commit the function returns false, so the dialog does not remember the folder.
    if (!writer.commit()) {
        app.log(QStringLiteral("Error saving preset"));
        return false;
    }
    return true;
}

void LoadPreset(Application& app, const QString& path) {
    const TextFileContent file = ReadTextFile(path);
    if (file.ok)
        app.log(QLatin1String("Loading & performing preset (") + path + u')');
    else
        app.log(QLatin1String("Error loading configuration / preset (") + path + u')');
    // The keys are released before reading, so the bindings from the preset can be registered
    // afresh in FollowPreset.
    if (app.globalKeys != nullptr && app.settings.GlobalPlayKeys)
        app.globalKeys->registerGlobalKeys(false);
    // FollowPreset compares against this copy to decide which refreshes run.
    const Settings before = app.settings;
    // A file that cannot be read passes an empty list of lines, and the rest of the load still
    // runs.
    const PresetReading r = ReadPresetLines(before, file.ok ? file.lines : std::vector<QString>{},
                                            app.shell.secure, [&app](const QString& line) { app.log(line); });
    app.settings = r.settings;
    FollowPreset(app, before, r);
}

bool PresetsAllowed(const Application& app) {
    return !app.shell.switches.noPresets && !app.shell.secure && !app.shell.kiosk;
}

void SavePresetDialog(Application& app) {
    if (app.shell.busy || !PresetsAllowed(app))
        return;
    SaveFileRequest request;
    request.title = app.str(kSaveTitle);
    request.folder = StartFolder(app);
    request.filters = {Filter(app, kPresetFilter, "*.tps")};
    // ".tps" is added only when the name has no suffix: "party" becomes "party.tps", while
    // "party.ini" keeps its own suffix.
    request.accept = [](QString& path, int) {
        if (QFileInfo(path).suffix().isEmpty())
            path += QLatin1String(".tps");
        return true;
    };
    const QString chosen = app.ports.dialogs.saveFile(request);
    // The folder is remembered only after the save succeeded.
    if (!chosen.isEmpty() && SavePreset(app, chosen))
        app.shell.presetFolder = QFileInfo(chosen).absolutePath();
}

void LoadPresetDialog(Application& app) {
    if (app.shell.busy || !PresetsAllowed(app))
        return;
    const QString chosen =
        app.ports.dialogs.openFile(app.str(kLoadTitle), StartFolder(app),
                                   {Filter(app, kPresetFilter, "*.tps"), Filter(app, kIniFilter, "*.ini")});
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // The folder is remembered even when the suffix is rejected below. The suffix test ignores
    // case, so "A.TPS" loads; any other suffix is ignored without a message.
    app.shell.presetFolder = info.absolutePath();
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("tps") || suffix == QLatin1String("ini"))
        LoadPreset(app, chosen);
}

void LoadListedPreset(Application& app, int position) {
    // Only the --nopresets switch stops this path. A position with no listed file gives an empty
    // path and does nothing.
    if (app.shell.switches.noPresets)
        return;
    const QString path = ListedQuickFile(app, QuickFileKind::Presets, position);
    if (!path.isEmpty())
        LoadPreset(app, path);
}

} // namespace tarnel
