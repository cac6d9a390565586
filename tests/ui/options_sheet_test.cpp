// The options dialog on the real main window after a start-up on the scripted layer, driven by object names.
#include "config/action_table.h"
#include "config/virtual_keys.h"
#include "player/transport.h"
#include "playlist/music_file_types.h"
#include "playlist/scan_directory.h"
#include "ui/lists/owner_list_box.h"
#include "ui/local_keys.h"
#include "ui/options/options_sheet.h"
#include "window_run.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Records what the options ask of the desktop integration.
struct RecordingIntegration final : OptionsIntegration {
    // Each override appends a line to calls, so tests can compare the exact order of requests.
    void directoryListChanged() override { calls.append("directory list"); }
    RegistrationModes registrations(int registerFolders) override {
        // The setting's bits are decoded by RegistrationModesFromBits, then folderEnqueue is
        // forced to 2; the Miscellaneous test expects that value in the checkbox label and in the
        // applied registrations.
        RegistrationModes m = RegistrationModesFromBits(registerFolders);
        m.folderEnqueue = 2; // registered for good by an earlier run
        return m;
    }
    void applyRegistrations(const RegistrationModes& m) override {
        // Logs playlists, defaultProgram, folderOpen and folderEnqueue in that order, for example
        // "registrations 0 0 1 2".
        calls.append(QStringLiteral("registrations %1 %2 %3 %4")
                         .arg(m.playlists)
                         .arg(m.defaultProgram)
                         .arg(m.folderOpen)
                         .arg(m.folderEnqueue));
    }
    // Autostart state lives in autostartOn, which starts off false.
    bool autostart() override { return autostartOn; }
    void setAutostart(bool on) override {
        autostartOn = on;
        calls.append(on ? "autostart on" : "autostart off");
    }
    void applyPriority(int priority) override { calls.append(QStringLiteral("priority %1").arg(priority)); }
    void eventSoundsChanged(int mode) override { calls.append(QStringLiteral("event sounds %1").arg(mode)); }
    QStringList calls;
    bool autostartOn = false;
};

// Counts the times a widget of the given name is shown.
class ShowWatcher final : public QObject {
public:
    // The filter is installed on the whole application, so it also sees Show events of widgets
    // created after the watcher, such as a modal box. It is removed again in the destructor.
    explicit ShowWatcher(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == m_name)
            ++shown;
        // Returning false lets every event go on to its widget.
        return false;
    }
    int shown = 0;

private:
    QString m_name;
};

// The members are declared in construction order: run comes first because sheet needs run.app and
// run.window(). Destruction runs in reverse, so the sheet goes before the window it is parented
// to.
struct OptionsRun {
    OptionsRun()
        : run({}, [](test::FakeLayer& l) {
              // The fake layer gets an extra output device, "Silent", and a text 17 that the
              // file-type page shows as groups.
              l.devices.push_back({QStringLiteral("Silent"), 0x0200, QStringLiteral("silent")});
              l.texts[17] = QStringLiteral("mod,xm;it");
          }) {
        texts.load(Language::English);
        sheet = std::make_unique<OptionsSheet>(*run.app, texts, integration, "More settings", &run.window());
    }
    // Controls are found by the object name "c<id>"; the result is null while their page has not
    // been built.
    template <class T = QWidget> T* ctl(int id) {
        return sheet->findChild<T*>(QStringLiteral("c%1").arg(id));
    }
    // Pages are found by the object name "d<page>". Selecting a page builds its controls; an
    // unknown page leaves the current tab as it is.
    void page(int page) {
        for (int i = 0; i < sheet->tabs()->count(); ++i)
            if (sheet->tabs()->widget(i)->objectName() == QStringLiteral("d%1").arg(page))
                sheet->tabs()->setCurrentIndex(i);
    }

    WindowRun run;
    UiTextTable texts;
    RecordingIntegration integration;
    std::unique_ptr<OptionsSheet> sheet;
};

TEST(OptionsSheet, PagesAreBuiltWhenFirstShownAndApplyFollowsUserChanges) {
    OptionsRun r;
    ASSERT_EQ(r.sheet->tabs()->count(), 5);
    EXPECT_EQ(r.sheet->tabs()->tabText(3), "Keyboard");
    // Control 3100 exists before any page is chosen, while the Playback control 3220 does not.
    EXPECT_NE(r.ctl(3100), nullptr);
    EXPECT_EQ(r.ctl(3220), nullptr) << "the Playback page waits until it is shown";
    EXPECT_FALSE(r.sheet->applyButton()->isEnabled());

    r.page(3200);
    auto* crossfade = r.ctl<QSpinBox>(3220);
    ASSERT_NE(crossfade, nullptr);
    EXPECT_FALSE(r.sheet->applyButton()->isEnabled()) << "filling a page is no change";
    // 12 is the crossfade value the scripted start-up leaves.
    EXPECT_EQ(crossfade->value(), 12);
    // The Init count is saved here, so the check below proves that applying the crossfade alone
    // opens nothing.
    const int inits = r.run.layer.calls("Init");
    crossfade->setValue(5);
    ASSERT_TRUE(r.sheet->applyButton()->isEnabled());
    r.sheet->applyButton()->click();
    EXPECT_EQ(r.run.app->settings.CrossfadeTime, 5) << "the next crossfade takes it";
    EXPECT_FALSE(r.sheet->applyButton()->isEnabled());
    EXPECT_EQ(r.run.layer.calls("Close"), 0) << "the crossfade leaves the sound system alone";
    EXPECT_EQ(r.run.layer.calls("Init"), inits);
}

TEST(OptionsSheet, ANewOutputDeviceReopensTheSoundSystemBehindThePleaseWaitBox) {
    OptionsRun r;
    r.page(3200);
    auto* devices = r.ctl<QComboBox>(3200);
    // The list has three entries, with the added Silent device last, at index 2.
    ASSERT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->itemText(2), "Silent output - Silent");
    // A song plays meanwhile.
    const QString music = r.run.tmp.path() + "/music";
    ASSERT_TRUE(QDir().mkpath(music));
    QFile song(music + "/a.ogg");
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();
    ASSERT_GT(
        AddDirectory(*r.run.app, music, true, MusicFileTypes::fromList(r.run.app->settings.UsedFileTypes)),
        0);
    TransportPlay(*r.run.app);
    ASSERT_EQ(r.run.layer.sounding().size(), 1u);
    // The id of the sound now playing is kept, so a new id after applying shows the output was
    // reopened.
    const int before = r.run.layer.sounding().front();

    // Created before apply, so the watcher counts the Show of the please-wait box.
    const ShowWatcher box("d3000");
    devices->setCurrentIndex(2);
    r.sheet->apply();
    ASSERT_EQ(r.run.layer.sounding().size(), 1u) << "playback goes on";
    EXPECT_NE(r.run.layer.sounding().front(), before);
    EXPECT_TRUE(r.run.app->player.playing);
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(r.sheet->findChild<QWidget*>("d3000"), nullptr) << "the box goes when the output is open";
    EXPECT_EQ(r.run.app->settings.OutputDevice, "silent");
    EXPECT_EQ(r.run.layer.calls("Close"), 1);
    // The sound system is closed once and opened once again, with Init(2).
    EXPECT_EQ(r.run.layer.calls("Init(2)"), 1);
    EXPECT_TRUE(r.run.app->sound.open);
    EXPECT_FALSE(r.run.app->shell.busy);
    EXPECT_TRUE(r.sheet->isEnabled());
}

TEST(OptionsSheet, EndAfterRowsFollowTheirCheckBoxes) {
    OptionsRun r;
    r.run.app->settings.EndStreams = -7;
    // The sheet is rebuilt after the setting change, so the new sheet starts from EndStreams = -7.
    r.sheet = std::make_unique<OptionsSheet>(*r.run.app, r.texts, r.integration, "x", &r.run.window());
    r.page(3200);
    auto* streams = r.ctl<QCheckBox>(3241);
    auto* minutes = r.ctl<QSpinBox>(3261);
    // A negative value shows as an unchecked box with the minutes as a positive number and the
    // minutes greyed; once the box is checked, apply stores +7.
    EXPECT_FALSE(streams->isChecked());
    EXPECT_EQ(minutes->value(), 7);
    EXPECT_FALSE(minutes->isEnabled());
    streams->click();
    EXPECT_TRUE(minutes->isEnabled());
    r.sheet->apply();
    EXPECT_EQ(r.run.app->settings.EndStreams, 7);
    EXPECT_FALSE(r.ctl(3242)->isEnabled()) << "the fake layer plays no CD audio";
}

TEST(OptionsSheet, ABoundKeyRunsItsActionAndEscapeAborts) {
    OptionsRun r;
    InstallLocalKeys(*r.run.app, r.run.window());
    r.page(3400);
    auto* list = r.ctl<OwnerListBox>(3400);
    ASSERT_EQ(list->count(), kActionCount);
    const int fading = ActionSlotByName(u"OPTNFADING");
    // bindSlot opens the modal key box "d3700" and blocks in its loop. The key is queued with a
    // zero timer so it is sent from inside that loop; the Shift press comes first and must be
    // ignored.
    const auto press = [](int key) {
        QTimer::singleShot(0, [key] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->objectName(), "d3700");
            QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QApplication::sendEvent(box, &shift); // a modifier alone is not taken
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box, &e);
        });
    };
    // Escape aborts the binding, so Apply stays disabled.
    press(Qt::Key_Escape);
    r.sheet->bindSlot(fading);
    EXPECT_FALSE(r.sheet->applyButton()->isEnabled());

    press(Qt::Key_F9);
    r.sheet->bindSlot(fading);
    EXPECT_TRUE(r.sheet->applyButton()->isEnabled());
    EXPECT_NE(r.run.app->settings.Keys[fading], VirtualKeyFromQtKey(Qt::Key_F9, false))
        << "only Apply stores";
    EXPECT_TRUE(r.ctl(3420)->isEnabled());
    r.sheet->accept();
    EXPECT_EQ(r.run.app->settings.Keys[fading], VirtualKeyFromQtKey(Qt::Key_F9, false));

    // InstallLocalKeys made the window handle keys, so F9 sent there now runs the OPTNFADING
    // action and flips Fading.
    const bool fadingBefore = r.run.app->settings.Fading;
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(&r.run.window(), &f9);
    EXPECT_NE(r.run.app->settings.Fading, fadingBefore);
}

TEST(OptionsSheet, CancelAfterChangesOnEveryPageStoresNothing) {
    OptionsRun r;
    const Settings before = r.run.app->settings;
    // Every page is visited so that all controls exist before they are changed.
    for (const int page : kOptionPages)
        r.page(page);
    r.ctl<QComboBox>(3100)->setCurrentIndex(2);
    r.ctl<QCheckBox>(3122)->click();
    r.ctl<QSpinBox>(3220)->setValue(3);
    r.ctl<QComboBox>(3200)->setCurrentIndex(2);
    r.ctl<QCheckBox>(3301)->click();
    r.ctl<QCheckBox>(3310)->click(); // the first file-type group
    // This answers the key box that bindSlot opens for PLAYPLAY.
    QTimer::singleShot(0, [] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(QApplication::activeModalWidget(), &e);
    });
    r.sheet->bindSlot(ActionSlotByName(u"PLAYPLAY"));
    r.ctl<QCheckBox>(3575)->click();
    r.ctl<QCheckBox>(3500)->click();
    EXPECT_TRUE(r.sheet->applyButton()->isEnabled());
    r.sheet->reject();
    // After reject, the settings must equal the copy taken first, with no integration call and no
    // reopening of the sound system.
    EXPECT_EQ(r.run.app->settings, before);
    EXPECT_TRUE(r.integration.calls.isEmpty());
    EXPECT_EQ(r.run.layer.calls("Close"), 0);
}

TEST(OptionsSheet, FileTypeGroupsAndThreeStateButtonsShowTheirValues) {
    OptionsRun r;
    // Only ogg is in use; the sheet is rebuilt to read this value.
    r.run.app->settings.UsedFileTypes = "|ogg|";
    r.sheet = std::make_unique<OptionsSheet>(*r.run.app, r.texts, r.integration, "x", &r.run.window());
    r.page(3300);
    auto* ogg = r.ctl<QCheckBox>(3310);
    auto* mp3wav = r.ctl<QCheckBox>(3311);
    auto* modxm = r.ctl<QCheckBox>(3312);
    ASSERT_NE(modxm, nullptr);
    EXPECT_EQ(ogg->text(), "ogg");
    // This group label comes from the fake layer's text 17, "mod,xm;it".
    EXPECT_EQ(modxm->text(), "mod,xm");
    EXPECT_EQ(ogg->checkState(), Qt::Checked);
    ogg->click();
    // The only type in use cannot be unchecked, and the refused click counts as no change.
    EXPECT_EQ(ogg->checkState(), Qt::Checked) << "the last used type stays";
    EXPECT_FALSE(r.sheet->applyButton()->isEnabled());
    modxm->click();
    EXPECT_EQ(modxm->checkState(), Qt::Checked);
    mp3wav->click();
    ogg->click();
    r.sheet->apply();
    // Checking mod/xm and mp3/wav and then unchecking ogg stores "|mod|xm|mp3|wav|".
    EXPECT_EQ(r.run.app->settings.UsedFileTypes, "|mod|xm|mp3|wav|");

    r.page(3500);
    // Three clicks cycle this button through its states and its text back to the first.
    auto* sounds = r.ctl<QCheckBox>(3575);
    const QString first = sounds->text();
    sounds->click();
    EXPECT_NE(sounds->text(), first);
    sounds->click();
    sounds->click();
    EXPECT_EQ(sounds->text(), first);
}

TEST(OptionsSheet, MiscellaneousStoresThroughTheIntegration) {
    OptionsRun r;
    r.page(3500);
    auto* enqueue = r.ctl<QCheckBox>(3535);
    // The integration reports folderEnqueue 2, so the box is checked and labelled "Always".
    EXPECT_EQ(enqueue->checkState(), Qt::Checked) << "registered for good";
    EXPECT_EQ(enqueue->text(), "Folder action \"En&queue in Tarnel\": Always");
    r.ctl<QCheckBox>(3530)->click(); // disabled -> while running
    r.ctl<QCheckBox>(3500)->click();
    r.ctl<QComboBox>(3580)->setCurrentIndex(4);
    r.ctl<QCheckBox>(3567)->click();
    r.sheet->apply();
    EXPECT_EQ(r.run.app->settings.RegisterFolders, 1);
    EXPECT_EQ(r.run.app->settings.Priority, 2);
    EXPECT_TRUE(r.run.app->commands.entry(133).enabled);
    // Each click leads to one call: 3530 turns folder opening on, 3500 turns autostart on, combo
    // index 4 gives priority 2, and 3567 enables command 133. The calls come in this order.
    EXPECT_EQ(r.integration.calls, (QStringList{"autostart on", "registrations 0 0 1 2", "priority 2"}));
}

TEST(OptionsSheet, SecureModeGreysRegistrationsDeletingAndPriority) {
    OptionsRun r;
    r.run.app->shell.secure = true;
    r.sheet = std::make_unique<OptionsSheet>(*r.run.app, r.texts, r.integration, "x", &r.run.window());
    r.page(3500);
    // In secure mode these Miscellaneous controls are disabled, while 3550 stays enabled.
    for (const int id : {3520, 3521, 3530, 3535, 3567, 3580})
        EXPECT_FALSE(r.ctl(id)->isEnabled()) << id;
    EXPECT_TRUE(r.ctl(3550)->isEnabled());
}

} // namespace
} // namespace tarnel
