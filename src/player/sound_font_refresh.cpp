/*
 * Rebuilds the player's soundfont menu from the layer's function table and then tells the menus to
 * redraw. Every layer entry point is optional: a missing one gives no count, an empty caption, no
 * size prefix or no current mark.
 */
#include "player/sound_font_refresh.h"

#include "app/application.h"
#include "base/log.h"

namespace tarnel {

void RefreshSoundFontMenu(Application& app) {
    const LayerFunctions& fn = app.sound.layer.fn();
    SoundFontMenu& menu = app.player.soundFontMenu;
    menu.entries.clear();
    menu.offset = 0;
    menu.current = -1;
    // The menu was reset just above, so a layer without the list call, or one that reports zero
    // soundfonts, leaves it empty.
    const int n = fn.SoundFontRefreshList ? fn.SoundFontRefreshList(1) : 0;
    if (n > 0) {
        // Only the last kMaxEntries soundfonts are kept. With n = 30 the offset is 6, and entries
        // 0..23 stand for soundfonts 6..29.
        menu.offset = std::max(0, n - SoundFontMenu::kMaxEntries);
        for (int i = menu.offset; i < n; ++i) {
            const QString caption =
                fn.SoundFontGetCaptionW ? FromLayerText(fn.SoundFontGetCaptionW(i)) : QString();
            std::int64_t size = 0;
            // The "[size] " prefix is added only when the size call exists and returns nonzero;
            // otherwise the entry is the bare caption.
            if (fn.SoundFontGetSize && fn.SoundFontGetSize(i, &size) != 0)
                menu.entries.append(QLatin1Char('[') + FormatByteSize(static_cast<std::uint64_t>(size)) +
                                    QLatin1String("] ") + caption);
            else
                menu.entries.append(caption);
        }
        // The layer's index becomes an entry index. One that falls before the offset or past the
        // list gives no radio mark.
        const int current = fn.SoundFontGetCurrent ? fn.SoundFontGetCurrent() - menu.offset : -1;
        menu.current = current >= 0 && current < menu.entries.size() ? current : -1;
    }
    // The placeholder command is enabled only while there is at least one entry.
    app.commands.enable(SoundFontMenu::kPlaceholderCode, !menu.entries.isEmpty());
    app.ports.menus.soundFontMenuChanged();
}

} // namespace tarnel
