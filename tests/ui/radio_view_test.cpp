// The internet radio view and the favourite dialogs in the real main window (offscreen), after a start-up
// on the scripted layer.
#include "actions/execute_action.h"
#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "radio/radio_operations.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "ui/dialogs/favourite_dialog.h"
#include "ui/lists/owner_list_box.h"
#include "ui/main_window/main_window.h"
#include "ui/ui_shell.h"
#include "ui/views/radio_screen.h"
#include "ui/views/radio_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// One started application with the real main window and the radio screen, built over the fake
// shell and scripted layer, and shut down again in the destructor.
class RadioRun {
public:
    explicit RadioRun(bool radioAvailable = true) {
        // Actions requested by the window run on the real application, and the hook always reports
        // them as handled.
        hooks.executeAction = [this](int slot, bool user) {
            ExecuteAction(*app, slot, user);
            return true;
        };
        // Only view number 3 is built here, by the radio screen; any other view number yields no
        // widget.
        hooks.createView = [this](int view, QWidget* parent) -> QWidget* {
            return view == 3 ? radio->createView(parent) : nullptr;
        };
        // The shell is created before the application because the application's ports refer to it,
        // and it is attached to the application only once that exists.
        ui = std::make_unique<UiShell>(hooks);
        app = std::make_unique<Application>(fake.clock, fake.pump, Ports{*ui, *ui, fake.dialogs, *ui},
                                            fake.sink());
        ui->attach(*app);
        // The screen asks for the main window each time it needs one, through this lambda, rather
        // than keeping a window pointer taken now.
        radio = std::make_unique<RadioScreen>(*app, [this] { return ui->mainWindow(); });
        // Addresses the screen would open are only recorded, so the homepage test can read them
        // from `opened`.
        radio->setUrlOpener([this](const QString& url) {
            opened.append(url);
            return true;
        });
        // Program and configuration paths lie in the temporary folder, so each run starts with no
        // saved stations or settings.
        env.locations.programPath = tmp.path() + "/tarnel";
        env.locations.configHome = tmp.path() + "/config";
        env.physicalMemory = 1ull << 30;
        env.uiLanguages = {"en-US"};
        // The third test passes false here, which is what makes its start-up report radio as
        // unavailable.
        layer.queries[17] = radioAvailable ? 1 : 0;
        app->sound.loader = layer.loader();
        app->sound.dialogs = &soundDialogs;
        // Every test asserts that this result is RunMessageLoop before it touches the window.
        result = RunStartup(*app, env);
    }
    ~RadioRun() {
        // The screen, which holds a reference to the application, is destroyed before the
        // application is shut down.
        radio.reset();
        ShutDown(*app);
    }
    MainWindow& window() { return *ui->mainWindow(); }
    template <class T = QWidget> T* child(const QString& name) { return window().findChild<T*>(name); }
    OwnerListBox* list() { return child<OwnerListBox>("c2810"); }
    // A missing widget counts as disabled rather than failing the test.
    bool enabled(const QString& name) { return child(name) != nullptr && child(name)->isEnabled(); }
    void click(const QString& button) {
        auto* b = child<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
    }
    // Runs `step` on the favourite dialog as soon as it is open.
    void onDialog(std::function<void(FavouriteDialog&)> step) {
        // The zero-delay timer fires at the next event processing, which here happens inside the
        // dialog opened by the following click; so onDialog must be called before that click, and
        // the assert fails if no dialog is open by then.
        QTimer::singleShot(0, [this, step] {
            ASSERT_NE(radio->dialog(), nullptr);
            step(*radio->dialog());
        });
    }
    QStringList captions() const {
        QStringList out;
        for (const Station& s : app->stations.stations())
            out.append(s.caption);
        return out;
    }
    std::string streamPlaying() {
        const PlaybackSlot* s = app->player.current();
        // Empty when nothing is playing or the current slot is not a stream; otherwise it is the
        // path the scripted layer stored for the slot's handle.
        return s != nullptr && s->isStream ? layer.songs[s->handle].path.toStdString() : std::string();
    }

    QTemporaryDir tmp;
    test::FakeShell fake;
    test::FakeLayer layer;
    test::ScriptedSoundDialogs soundDialogs;
    MainWindowHooks hooks;
    std::unique_ptr<UiShell> ui;
    std::unique_ptr<Application> app;
    std::unique_ptr<RadioScreen> radio;
    StartupEnvironment env;
    StartupResult result = StartupResult::Quit;
    QStringList opened;
};

// Fills the three fields and presses the dialog's c2808 button, which confirms; the dialog then
// closes unless it rejects the input, as it does for an empty address.
void Fill(FavouriteDialog& d, const QString& caption, const QString& url, const QString& homepage) {
    d.captionEdit()->setText(caption);
    d.urlEdit()->setText(url);
    d.homepageEdit()->setText(homepage);
    d.findChild<QPushButton*>("c2808")->click();
}

// Clears the selection, then sets selection, caret and anchor all to one row, so the edit, remove
// and homepage commands see just that row.
void SelectRow(OwnerListBox* list, int row) {
    list->clearSelection();
    list->setSel(row, true);
    list->setCaretIndex(row);
    list->setAnchor(row);
}

// Each character goes as a key press with key code 0 and only the text, so the line edit receives
// it as typed input.
void Type(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
         QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

TEST(RadioView, FavouritesAreAddedEditedAndRemovedThroughTheViewAndItsDialogs) {
    RadioRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    // Action 84 with the user flag opens the radio view, as the next assert confirms through view
    // number 3.
    ExecuteAction(*run.app, 84, true);
    ASSERT_EQ(run.window().view(), 3);
    ASSERT_NE(run.window().menuBar()->cornerWidget(), nullptr);
    EXPECT_EQ(run.window().menuBar()->cornerWidget()->objectName(), "m2899");
    EXPECT_EQ(run.window().menuBar()->actions().value(0)->text(), "&URL");
    EXPECT_EQ(run.child<QLabel>("c2800")->text(), "Enter URL or manage your favourite URLs below")
        << "E belongs to the Edit button";
    // No stations: only adding, the address and returning are offered.
    EXPECT_FALSE(run.enabled("c2802"));
    EXPECT_FALSE(run.enabled("c2806"));
    EXPECT_FALSE(run.enabled("c2807"));
    EXPECT_FALSE(run.list()->isEnabled());
    EXPECT_FALSE(run.child<QMenu>("menu2810")->actions().value(4)->isEnabled()); // Edit
    EXPECT_TRUE(run.enabled("c2805"));

    run.onDialog([](FavouriteDialog& d) {
        EXPECT_EQ(d.objectName(), "d2800");
        EXPECT_EQ(d.windowTitle(), "Add internet radio favourite");
        // The caption has spaces around it; the captions checked below show it stored as "Jazz".
        Fill(d, " Jazz ", "http://jazz/1", "");
    });
    run.click("c2805");
    // An empty address keeps the dialog open; Cancel changes nothing.
    run.onDialog([](FavouriteDialog& d) {
        Fill(d, "Nothing", "  ", "");
        EXPECT_TRUE(d.isVisible());
        d.findChild<QPushButton*>("c2809")->click();
    });
    run.click("c2805");
    // With an empty caption the station is shown under its address, as the caption list below
    // shows.
    run.onDialog([](FavouriteDialog& d) { Fill(d, "", "http://only-url/Live", ""); });
    Key(run.list(), Qt::Key_A, Qt::AltModifier, "a", QEvent::KeyRelease); // Alt+A = Add
    run.onDialog([](FavouriteDialog& d) { Fill(d, "Jazz", "http://jazz/2", "jazz.example"); });
    run.click("c2805");
    EXPECT_EQ(run.captions(), (QStringList{"http://only-url/Live", "Jazz", "Jazz"}));
    EXPECT_EQ(run.app->stations.at(2).address, "http://jazz/2") << "equal captions keep their order";
    EXPECT_EQ(run.list()->selItems(), std::vector<int>{2}) << "the new line is selected";
    EXPECT_TRUE(run.enabled("c2806"));
    EXPECT_TRUE(run.enabled("c2802"));

    // Editing the first Jazz to a caption that sorts first moves its line and keeps it selected.
    SelectRow(run.list(), 1);
    run.onDialog([](FavouriteDialog& d) {
        EXPECT_EQ(d.objectName(), "d2810");
        EXPECT_EQ(d.captionEdit()->text(), "Jazz");
        EXPECT_EQ(d.urlEdit()->text(), "http://jazz/1");
        Fill(d, "Ambient", "http://jazz/1", "ambient.example");
    });
    run.click("c2806");
    EXPECT_EQ(run.captions(), (QStringList{"Ambient", "http://only-url/Live", "Jazz"}));
    EXPECT_EQ(run.list()->selItems(), std::vector<int>{0});
    EXPECT_EQ(run.list()->caretIndex(), 0);

    // Open homepage: "http://" in front of an address without a scheme.
    run.click("c2803");
    EXPECT_EQ(run.opened, QStringList{"http://ambient.example"});

    // Rows 0 and 2 stay selected, Ambient and Jazz, so removing leaves only the address-named
    // station.
    run.list()->selectAll();
    run.list()->setSel(1, false);
    run.click("c2807");
    EXPECT_EQ(run.captions(), QStringList{"http://only-url/Live"});
    EXPECT_EQ(run.list()->count(), 1);
    // Escape leaves the radio view, but the change to view 0 shows only after pending events are
    // processed.
    Key(run.list(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(run.window().view(), 0);
}

TEST(RadioView, GoConnectsTheTypedAddressAndReturnsOnlyWithAutoReturn) {
    RadioRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    // Auto-return is switched off before the view opens, so the check box starts unchecked.
    run.app->settings.RadioAutoClose = false;
    ExecuteAction(*run.app, 84, true);
    auto* edit = run.child<QLineEdit>("c2800edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(run.child<QCheckBox>("c2804")->isChecked());
    Type(edit, "HTTP://Radio.Test:8000/Live");
    // Scheme and host are lowercased as they are typed, while the path after them keeps its case.
    EXPECT_EQ(edit->text(), "http://radio.test:8000/Live") << "the mount keeps its case";

    // A station that does not answer: nothing plays, the view stays.
    run.layer.unloadable.append("http://radio.test:8000/Live");
    Key(edit, Qt::Key_Return);
    EXPECT_EQ(run.streamPlaying(), "");
    EXPECT_TRUE(run.app->radio.lastUrl.isEmpty());
    run.layer.unloadable.clear();

    // The same address again, now loadable: it plays, and with auto-return off the view stays.
    Key(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(run.streamPlaying(), "http://radio.test:8000/Live");
    EXPECT_EQ(run.window().view(), 3) << "Auto-return is off";
    EXPECT_EQ(run.app->radio.lastUrl, "http://radio.test:8000/Live");

    // Auto-return on (Alt+U): a connect from the list returns to the playlist.
    Key(run.radio->view(), Qt::Key_U, Qt::AltModifier, "u", QEvent::KeyRelease);
    EXPECT_TRUE(run.app->settings.RadioAutoClose);
    AddFavourite(*run.app, "Test Radio", "http://radio.test/other", "", true);
    // Return on the list connects the one favourite, and with auto-return on the window goes back
    // to view 0.
    Key(run.list(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(run.streamPlaying(), "http://radio.test/other");
    EXPECT_EQ(run.window().view(), 0);

    // Opened again: the address last typed, the playing station selected.
    AddFavourite(*run.app, "A first", "http://a", "", false);
    ExecuteAction(*run.app, 84, true);
    // The edit field shows the last typed address, not the address of the station that is playing.
    EXPECT_EQ(run.child<QLineEdit>("c2800edit")->text(), "http://radio.test:8000/Live");
    EXPECT_EQ(run.list()->selItems(), std::vector<int>{1});
}

TEST(RadioView, WithoutRadioTheFavouritesCanStillBeManaged) {
    RadioRun run(false);
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    AddFavourite(*run.app, "One", "http://one", "", false);
    ExecuteAction(*run.app, 84, true);
    ASSERT_EQ(run.window().view(), 3);
    // Without radio there is no address field at all, and the label explains why instead.
    EXPECT_EQ(run.child("c2800edit"), nullptr);
    EXPECT_TRUE(run.child<QLabel>("c2800")->text().startsWith("Internet radio is not available"));
    EXPECT_FALSE(run.enabled("c2802"));
    EXPECT_TRUE(run.enabled("c2806"));
    SelectRow(run.list(), 0);
    run.click("c2802");
    EXPECT_EQ(run.streamPlaying(), "");
    // No load of the station's address reaches the layer, so the connect button is not just
    // disabled on screen.
    EXPECT_EQ(run.layer.calls("LoadSongW(4,http://one)"), 0);
}

} // namespace
} // namespace tarnel
