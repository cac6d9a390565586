#include "ui/menus/quick_menus.h"

#include "app/application.h"
#include "player/sound_font_menu.h"
#include "ui/menus/menu_set.h"
#include "ui_model/quick_files.h"

namespace tarnel {

namespace {

std::vector<MenuListEntry> Entries(const QStringList& texts, int checked = -1) {
    std::vector<MenuListEntry> entries;
    entries.reserve(static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        entries.push_back({texts[i], {}, i == checked});
    return entries;
}

} // namespace

void RefreshQuickMenus(Application& app, MenuSet& menus) {
    app.log(QStringLiteral("Detecting files / updating menu(s)"));
    const QString& folder = app.locations.documentsFolder;
    menus.refreshList(MenuList::QuickPlaylists,
                      Entries(ScanQuickFiles(app, folder, QuickFileKind::Playlists)));
    menus.refreshList(MenuList::Presets, Entries(ScanQuickFiles(app, folder, QuickFileKind::Presets)));
    menus.refreshList(MenuList::Timers, Entries(ScanQuickFiles(app, folder, QuickFileKind::Timers)));
}

void ShowSoundFontMenu(const SoundFontMenu& list, MenuSet& menus) {
    menus.refreshList(MenuList::MidiInstruments, Entries(list.entries, list.current));
}

} // namespace tarnel
