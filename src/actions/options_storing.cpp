/*
 * Brings the running program in line with the options dialog after its pages were stored.
 * SoundChangeOf compares the stored settings with the copy taken before and asks the sound layer
 * whether the CD and soundfont changes can stay live. ApplyOptionEffects runs the listed effects
 * and the key-binding refresh. ListSoundFonts fills the Playback page's soundfont choice from the
 * layer's function table, checking each function pointer before calling it.
 */
#include "actions/options_storing.h"

#include "actions/global_key_registration.h"
#include "app/application.h"
#include "app/tray.h"
#include "base/log.h"
#include "player/transport.h"
#include "ui_model/options_effects.h"
#include "ui_model/shortcut_texts.h"

namespace tarnel {

SoundSettingsChange SoundChangeOf(const Application& app, const Settings& before) {
    const Settings& s = app.settings;
    const Layer& layer = app.sound.layer;
    SoundSettingsChange change;
    // A CD setting change stays live only where the layer's query answers nonzero; the soundfont
    // name below is compared ignoring case.
    if (s.CDDA != before.CDDA || s.CDDAJitterCorrection != before.CDDAJitterCorrection) {
        change.changed = true;
        change.cdLive = layer.query(2) != 0;
    }
    if (s.SoundFont.compare(before.SoundFont, Qt::CaseInsensitive) != 0) {
        change.changed = true;
        change.soundFontLive = layer.query(25) != 0;
    }
    // A new output device overrides both checks: the result is changed with nothing live, so the
    // output is reopened whatever the CD and soundfont tests found.
    if (s.OutputDevice != before.OutputDevice)
        change = {true, false, false};
    return change;
}

void ApplyOptionEffects(Application& app, const std::set<OptionEffect>& effects, const Settings& before,
                        bool bindingsChanged, OptionsIntegration& integration,
                        const RegistrationModes& modes) {
    const Settings& s = app.settings;
    const auto has = [&effects](OptionEffect e) { return effects.contains(e); };

    if (has(OptionEffect::QuickFindRefresh) && app.playlist.searchView().panelOpen())
        app.playlist.searchView().resultsChanged();
    if (has(OptionEffect::DirectoryList))
        integration.directoryListChanged();
    // Four effects share one refresh of title and time, which runs once even when all four are
    // listed.
    if (has(OptionEffect::SongInformation) || has(OptionEffect::TitleText) ||
        has(OptionEffect::TitlePlacement) || has(OptionEffect::TimeDisplay)) {
        app.ports.display.songTitleChanged();
        app.ports.display.songTimeChanged();
    }
    if (has(OptionEffect::Tray))
        ApplyTrayState(app, false);
    if (has(OptionEffect::TrackerPanning))
        UpdateTrackerPanning(app);

    // The keys: a switched GlobalPlayKeys takes or gives back the global keys; new bindings are taken again.
    if (bindingsChanged)
        RefreshShortcutTexts(app);
    // Without a registration object the global keys are left alone. A switched GlobalPlayKeys only
    // takes or gives back the keys. With the option unchanged and on, new bindings are
    // unregistered and then registered again, so the old keys are given back before the new ones
    // are taken.
    if (app.globalKeys != nullptr) {
        if (s.GlobalPlayKeys != before.GlobalPlayKeys) {
            app.globalKeys->registerGlobalKeys(s.GlobalPlayKeys);
        } else if (bindingsChanged && s.GlobalPlayKeys) {
            app.globalKeys->registerGlobalKeys(false);
            app.globalKeys->registerGlobalKeys(true);
        }
    }

    if (has(OptionEffect::Registrations))
        integration.applyRegistrations(modes);
    if (has(OptionEffect::EventSounds))
        integration.eventSoundsChanged(s.DisableWindowsSounds);
    if (has(OptionEffect::Priority))
        integration.applyPriority(s.Priority);
    // In the secure shell the two delete commands keep their state, whatever AllowFileDeleting
    // says.
    if (has(OptionEffect::DeleteCommands) && !app.shell.secure) {
        app.commands.enable(133, s.AllowFileDeleting);
        app.commands.enable(230, s.AllowFileDeleting);
    }
}

SoundFontChoice ListSoundFonts(Application& app, bool rescan) {
    const LayerFunctions& fn = app.sound.layer.fn();
    SoundFontChoice choice;
    // Without SoundFontRefreshList, n is 0 and the lists stay empty. A missing caption or size
    // function only drops that part of a label.
    const int n = fn.SoundFontRefreshList ? fn.SoundFontRefreshList(rescan ? 1 : 0) : 0;
    for (int i = 0; i < n; ++i) {
        const QString caption =
            fn.SoundFontGetCaptionW ? FromLayerText(fn.SoundFontGetCaptionW(i)) : QString();
        std::int64_t size = 0;
        if (fn.SoundFontGetSize && fn.SoundFontGetSize(i, &size) != 0)
            choice.labels.append(QLatin1Char('[') + FormatByteSize(static_cast<std::uint64_t>(size)) +
                                 QLatin1String("] ") + caption);
        else
            choice.labels.append(caption);
        // fileNames is filled at the same index as labels, so the two lists stay parallel and
        // `selected` indexes both.
        choice.fileNames.append(app.sound.layer.soundFontFileName(i));
    }
    const int current = fn.SoundFontGetCurrent ? fn.SoundFontGetCurrent() : -1;
    // The layer's current index counts only inside 0..n-1. Otherwise the first file name matching
    // Settings.SoundFont, ignoring case, is selected, and -1 remains when none matches.
    choice.selected = current >= 0 && current < n ? current : -1;
    for (int i = 0; choice.selected < 0 && i < n; ++i)
        if (choice.fileNames[i].compare(app.settings.SoundFont, Qt::CaseInsensitive) == 0)
            choice.selected = i;
    return choice;
}

} // namespace tarnel
