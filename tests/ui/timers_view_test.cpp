/*
 * Drives the timers screen end to end on the main window: adding, editing, deleting, clearing,
 * saving and loading timers through the view's buttons, menus and the timer dialog, plus the
 * dialog's own checks. TimersRun builds the UiShell, the Application and the TimersScreen, with
 * the window hooks sending actions to ExecuteAction and view 2 to the timers screen, then runs
 * start-up on the FakeLayer. The timer dialog is modal, so each test queues its dialog work with
 * onDialog before the click that opens it. Records read back as "description=code|code" strings.
 */
#include "actions/execute_action.h"
#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "timers/ir_timer.h"
#include "timers/timer_scheduler.h"
#include "ui/dialogs/timer_dialog.h"
#include "ui/lists/owner_list_box.h"
#include "ui/main_window/main_window.h"
#include "ui/ui_shell.h"
#include "ui/ui_text_table.h"
#include "ui/views/timers_screen.h"
#include "ui/views/timers_view.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The real main window after a start-up on the scripted layer, with the timers' widgets wired.
class TimersRun {
public:
    // The Application takes the UiShell as three of its four ports and the shell is attached back
    // afterwards, so ui is built before app and attach runs after both exist.
    TimersRun() {
        hooks.executeAction = [this](int slot, bool user) {
            ExecuteAction(*app, slot, user);
            return true;
        };
        // Only view 2 is built by the timers screen; any other view gets nullptr.
        hooks.createView = [this](int view, QWidget* parent) -> QWidget* {
            return view == 2 ? timers->createView(parent) : nullptr;
        };
        ui = std::make_unique<UiShell>(hooks);
        app = std::make_unique<Application>(fake.clock, fake.pump, Ports{*ui, *ui, fake.dialogs, *ui},
                                            fake.sink());
        ui->attach(*app);
        // The main window is fetched through the shell at each use rather than now, since start-up
        // has not yet run at this point.
        timers = std::make_unique<TimersScreen>(*app, [this] { return ui->mainWindow(); });
        env.locations.programPath = tmp.path() + "/tarnel";
        env.locations.configHome = tmp.path() + "/config";
        env.physicalMemory = 1ull << 30;
        env.uiLanguages = {"en-US"};
        app->sound.loader = layer.loader();
        app->sound.dialogs = &soundDialogs;
        result = RunStartup(*app, env);
        // Fixed after start-up at 10:00:30; the first test's "(00:30 remaining)" for a 10:30 timer
        // depends on it.
        fake.clock.setLocalNow(QDateTime(QDate(2026, 5, 4), QTime(10, 0, 30)));
    }
    // The timers screen is destroyed first and ShutDown runs while the application still exists;
    // app and then ui are freed afterwards, in reverse order of declaration.
    ~TimersRun() {
        timers.reset();
        ShutDown(*app);
    }
    MainWindow& window() { return *ui->mainWindow(); }
    template <class T = QWidget> T* child(const QString& name) { return window().findChild<T*>(name); }
    void click(const QString& button) {
        auto* b = child<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
    }
    // Runs `step` on the timer dialog as soon as it is open.
    void onDialog(std::function<void(TimerDialog&)> step) {
        // A zero-delay single shot fires inside the dialog's modal loop once the click has opened
        // it; the ASSERT fails if no dialog is open by then.
        QTimer::singleShot(0, [this, step] {
            ASSERT_NE(timers->dialog(), nullptr);
            step(*timers->dialog());
        });
    }
    // Copies the timer list's records into a QStringList for comparison.
    QStringList records() const { return {app->timers.list.records.begin(), app->timers.list.records.end()}; }

    QTemporaryDir tmp;
    test::FakeShell fake;
    test::FakeLayer layer;
    test::ScriptedSoundDialogs soundDialogs;
    MainWindowHooks hooks;
    std::unique_ptr<UiShell> ui;
    std::unique_ptr<Application> app;
    std::unique_ptr<TimersScreen> timers;
    StartupEnvironment env;
    StartupResult result = StartupResult::Quit;
};

// Same lookup by "c" plus id as the sound dialogs use, taking the dialog by reference.
template <class T = QWidget> T* Ctl(QWidget& dialog, int id) {
    return dialog.findChild<T*>(QStringLiteral("c%1").arg(id));
}

// Clears first so exactly one row is selected, then puts the caret and the anchor on that row as
// well.
void SelectRow(OwnerListBox* list, int row) {
    list->clearSelection();
    list->setSel(row, true);
    list->setCaretIndex(row);
    list->setAnchor(row);
}

// Row of code in AvailableTimerEvents, the row the dialog's available list is driven by here; -1
// when the code is absent.
int AvailableRow(int code) {
    const auto& events = AvailableTimerEvents();
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].code == code)
            return static_cast<int>(i);
    return -1;
}

// The dialog with a time, a description and events chosen from the available list, then OK.
void FillAndAccept(TimerDialog& d, QTime time, const QString& description, std::initializer_list<int> codes) {
    Ctl<QTimeEdit>(d, 2700)->setTime(time);
    Ctl<QLineEdit>(d, 2705)->setText(description);
    // Each code is selected alone and added with button 2740, so events join in the order given.
    for (int code : codes) {
        SelectRow(Ctl<OwnerListBox>(d, 2730), AvailableRow(code));
        Ctl<QPushButton>(d, 2740)->click();
    }
    Ctl<QPushButton>(d, 2790)->click();
}

// Action 104 opens the timers view; the test adds by click and by Alt+A, edits, deletes, clears
// and goes back, checking the records, the list and the menu bar at each step.
TEST(TimersView, AddEditRemoveAndReturnThroughTheView) {
    TimersRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    ExecuteAction(*run.app, 104, true);
    ASSERT_EQ(run.window().view(), 2);
    // The menu bar's object name follows the view: "menu2600" here, "menu1000" after returning to
    // view 0.
    EXPECT_EQ(run.window().menuBar()->objectName(), "menu2600");
    ASSERT_NE(run.window().menuBar()->cornerWidget(), nullptr);
    EXPECT_EQ(run.window().menuBar()->cornerWidget()->objectName(), "m2699");
    EXPECT_TRUE(run.child<QLabel>("c2600")->text().startsWith("Below is a &list of all timer events"));
    EXPECT_FALSE(run.child<QPushButton>("c2606")->isEnabled()); // Edit needs a timer

    run.onDialog([](TimerDialog& d) { FillAndAccept(d, QTime(22, 30), "Good night", {214, 70, 200}); });
    run.click("c2605");
    // Alt + the underlined letter of a button performs it.
    run.onDialog([](TimerDialog& d) { FillAndAccept(d, QTime(10, 30), "", {204}); });
    QKeyEvent altA(QEvent::KeyRelease, Qt::Key_A, Qt::AltModifier, "a");
    QApplication::sendEvent(run.child("c2610"), &altA);
    // The 10:30 timer, added second, comes before the 22:30 one; an empty description leaves just
    // "=204".
    EXPECT_EQ(run.records(), (QStringList{"=204", "Good night=214|70|200"}));
    auto* list = run.child<OwnerListBox>("c2610");
    ASSERT_EQ(list->count(), 2);
    // Time, event and remaining time are tab-separated fields of one line.
    EXPECT_EQ(TimerViewLine(*run.app, 0), "10:30\tPlay\t(00:30 remaining)");

    // Edit keeps the time without calling it a duplicate; a new description and one more event.
    SelectRow(list, 1);
    run.onDialog([](TimerDialog& d) {
        EXPECT_EQ(Ctl<QTimeEdit>(d, 2700)->time(), QTime(22, 30));
        EXPECT_EQ(Ctl<QLineEdit>(d, 2705)->text(), "Good night");
        EXPECT_EQ(d.events().size(), 3u);
        // Keeping 22:30 is accepted while editing, and event 206 joins the three events already
        // there.
        FillAndAccept(d, QTime(22, 30), "Sleep", {206});
    });
    run.click("c2606");
    EXPECT_EQ(run.records(), (QStringList{"=204", "Sleep=214|70|200|206"}));

    SelectRow(list, 0);
    run.click("c2607");
    // Button 2607 removes only the selected first row.
    EXPECT_EQ(run.records(), QStringList{"Sleep=214|70|200|206"});
    run.click("c2608");
    EXPECT_TRUE(run.app->timers.list.empty());
    // With the list empty, delete is disabled again.
    EXPECT_FALSE(run.child<QPushButton>("c2607")->isEnabled());

    run.click("c2609");
    // Pending events run first so the switch back to view 0 has taken effect.
    QApplication::processEvents();
    EXPECT_EQ(run.window().view(), 0);
    EXPECT_EQ(run.window().menuBar()->objectName(), "menu1000");
}

// Saves through menu action m2609 with the file name answered by the FakeShell dialogs, clears the
// list, then loads the same file through m2608; both timers come back in order and the list shows
// two rows.
TEST(TimersView, SaveAndLoadFromTheViewsFileMenu) {
    TimersRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.app->timers.list.putTimer(-1, 700, "Lunch=205", false);
    run.app->timers.list.putTimer(-1, 1300, "Night=206", false);
    ExecuteAction(*run.app, 104, true);
    const QString file = run.tmp.path() + "/saved.tpt";
    run.fake.dialogs.saveAnswers = {{file, 0}};
    run.child<QAction>("m2609")->trigger();
    ASSERT_TRUE(QFile::exists(file));

    run.click("c2608");
    ASSERT_TRUE(run.app->timers.list.empty());
    run.fake.dialogs.openAnswers = {file};
    run.child<QAction>("m2608")->trigger();
    EXPECT_EQ(run.records(), (QStringList{"Lunch=205", "Night=206"}));
    EXPECT_EQ(run.child<OwnerListBox>("c2610")->count(), 2);
}

// Fills the list to 256 timers before the view opens, so Add starts disabled, and then checks that
// Add's state updates while the view stays open; Edit on the IR/Messaging timer's row opens no
// dialog.
TEST(TimersView, TheIrTimerCannotBeEditedAndAddFollowsTheCapacity) {
    TimersRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    for (int i = 0; i < 256; ++i)
        run.app->timers.list.putTimer(-1, i, "t=204", false);
    ExecuteAction(*run.app, 104, true);
    EXPECT_FALSE(run.child<QPushButton>("c2605")->isEnabled());
    // 255 user timers and the IR/Messaging timer: one more may be added.
    run.app->timers.list.deleteTimer(0);
    // Adds the IR/Messaging timer, whose row irIndex gives below.
    SetIrTimer(*run.app, 60);
    EXPECT_EQ(run.app->timers.list.count(), 256);
    EXPECT_TRUE(run.child<QPushButton>("c2605")->isEnabled());

    SelectRow(run.child<OwnerListBox>("c2610"), run.app->timers.list.irIndex);
    run.click("c2606"); // no dialog: the IR/Messaging timer is not edited
    EXPECT_EQ(run.timers->dialog(), nullptr);
}

// A loaded record of 30 events is cut to 24, and at 24 both Add and drops are off until one event
// is removed; codes cycle through 65 + i % 13, so i = 0 and i = 13 both give 65.
TEST(TimerDialog, ChecksEventLimitDropsAndTheEqualsSign) {
    TimersRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    QString record = "Long=";
    for (int i = 0; i < 30; ++i)
        record += (i ? "|" : "") + QString::number(65 + i % 13);
    run.app->timers.list.putTimer(-1, 900, record, false);
    UiTextTable texts;
    texts.load(Language::English);
    // Built directly and never executed, so its methods can be called one by one.
    TimerDialog d(*run.app, texts, 0, &run.window());
    EXPECT_EQ(d.events().size(), 24u);
    EXPECT_FALSE(Ctl<QPushButton>(d, 2740)->isEnabled());
    EXPECT_FALSE(d.acceptDrops());
    EXPECT_FALSE(d.addDroppedFile(run.tmp.path()));
    // Row 23 is the last of the 24 events.
    SelectRow(Ctl<OwnerListBox>(d, 2750), 23);
    Ctl<QPushButton>(d, 2741)->click();
    EXPECT_EQ(d.events().size(), 23u);
    EXPECT_TRUE(Ctl<QPushButton>(d, 2740)->isEnabled());
    EXPECT_TRUE(d.acceptDrops());

    // A dropped folder becomes "Add directory", a timer file "Load timers"; other files are ignored.
    EXPECT_TRUE(d.addDroppedFile(run.tmp.path()));
    EXPECT_EQ(d.events().back().code, 2);
    EXPECT_EQ(Ctl<QLabel>(d, 2760)->text(), run.tmp.path());
    EXPECT_TRUE(Ctl<QPushButton>(d, 2761)->isEnabled());
    // A .txt file is neither a folder nor a timer file, so the drop is refused.
    EXPECT_FALSE(d.addDroppedFile(run.tmp.path() + "/x.txt"));

    // A typed "=" becomes ":".
    auto* edit = Ctl<QLineEdit>(d, 2705);
    edit->clear();
    edit->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Equal, Qt::NoModifier, "=");
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(edit->text(), ":");
    // Escape does not close the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &escape);
    EXPECT_EQ(d.result(), 0);

    Ctl<QTimeEdit>(d, 2700)->setTime(QTime(15, 0));
    // The list still holds one timer after apply, and its record has 24 events: 23 left after the
    // removal plus the dropped folder.
    ASSERT_TRUE(d.apply());
    EXPECT_EQ(run.app->timers.list.count(), 1);
    EXPECT_EQ(ParseTimerEvents(run.app->timers.list.records[0]).size(), 24u);
}

// Time and now are minutes since midnight, events is the number chosen, editing is the edited
// timer's index or -1 for a new one, and message is the expected refusal id, 0 meaning accepted.
struct RefusalCase {
    int time;
    const char* description;
    int events;
    int editing;
    int message;
};

// TimerDialogRefusal returns the first failing check's message id or 0. With now 600 and a timer
// at 700: no events gives 2743 even though 700 also clashes; an "=" in the description gives 2741;
// times 599 to 602, one minute before now to two after, give 2742 while 598 and 603 pass; 700
// clashes with the existing timer (2744) unless that same timer, index 0, is being edited.
TEST(TimerDialog, OkChecksInOrder) {
    TimerList list;
    list.putTimer(-1, 700, "a=204", false);
    const int now = 600; // 10:00
    const RefusalCase cases[] = {
        {700, "x", 0, -1, 2743}, {700, "a=b", 1, -1, 2741}, {599, "x", 1, -1, 2742}, {600, "x", 1, -1, 2742},
        {601, "x", 1, -1, 2742}, {602, "x", 1, -1, 2742},   {598, "x", 1, -1, 0},    {603, "x", 1, -1, 0},
        {700, "x", 1, -1, 2744}, {700, "x", 1, 0, 0},
    };
    for (const RefusalCase& c : cases)
        EXPECT_EQ(TimerDialogRefusal(list, c.editing, c.time, c.description, c.events, now), c.message)
            << c.time;
    // The window wraps past midnight: at now 0, 1439 is one minute before and refused.
    EXPECT_EQ(TimerDialogRefusal(list, -1, 1439, "x", 1, 0), 2742); // 23:59 at midnight
}

} // namespace
} // namespace tarnel
