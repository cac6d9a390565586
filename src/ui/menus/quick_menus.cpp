/*
 * Builds entry vectors from the application's drives, the quick files of the documents folder and
 * the player's instrument list, and hands each to MenuSet::refreshList, which caps the counts and
 * places the entries in every menu holding that list.
 */
#include "ui/menus/quick_menus.h"

#include "app/application.h"
#include "player/sound_font_menu.h"
#include "ui/menus/menu_set.h"
#include "ui_model/quick_files.h"

#include <QDir>
#include <QFileInfo>

namespace tarnel {

namespace {

// checked is the index of the one marked entry; the default -1 marks none.
std::vector<MenuListEntry> Entries(const QStringList& texts, int checked = -1) {
    std::vector<MenuListEntry> entries;
    entries.reserve(static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        entries.push_back({texts[i], {}, i == checked});
    return entries;
}

// The file system label of a device node, from the links udev keeps ("\x20" stands for a blank).
QString VolumeLabel(const QString& device) {
    // An empty device yields no label without touching the file system.
    if (device.isEmpty())
        return {};
    // Canonical paths resolve the links, so a by-label link matches when it leads to the same node
    // as the device; the first match wins, and no match gives an empty label.
    const QString node = QFileInfo(device).canonicalFilePath();
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo& link : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() != node)
            continue;
        QString label = link.fileName();
        label.replace(QLatin1String("\\x20"), QLatin1String(" "));
        return label;
    }
    return {};
}

} // namespace

void RefreshDriveMenus(Application& app, MenuSet& menus) {
    std::vector<MenuListEntry> entries;
    for (const Drive& drive : app.drives.drives) {
        const QString where = DriveName(drive);
        // A label the drive already carries takes precedence over the by-label lookup.
        const QString label = drive.label.isEmpty() ? VolumeLabel(drive.device) : drive.label;
        // Without a label the text names the drive by its kind: kind 5 and kind 2 each have their
        // own string, every other kind shares a third.
        const int kindText = drive.kind == 5 ? 1052 : drive.kind == 2 ? 1053 : 1054;
        const QString text = label.isEmpty() ? Fill(app.str(kindText), {{u"$L", where}})
                                             : Fill(app.str(1051), {{u"$V", label}, {u"$L", where}});
        const QString icon = drive.kind == 5   ? QStringLiteral("drive-optical")
                             : drive.kind == 2 ? QStringLiteral("drive-removable-media")
                                               : QStringLiteral("drive-harddisk");
        // Entries are never checked; their order is the menu order, so entry i dispatches as code
        // 970 + i.
        entries.push_back({text, QIcon::fromTheme(icon), false});
    }
    menus.refreshList(MenuList::Drives, entries);
}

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
