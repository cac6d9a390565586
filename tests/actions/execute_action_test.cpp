/*
 * Runs actions through ExecuteAction and the local key handling against an Application over
 * FakeShell. Each test checks the settings, menu checks and fake window calls that are left
 * behind. The fixture loads English strings and the default key bindings, which the key tests
 * depend on. Refusal under busy, modal, kiosk and switch states is shown by which changes happen
 * and which do not.
 */
#include "actions/action_operations.h"
#include "actions/execute_action.h"
#include "actions/local_key_input.h"
#include "base/modal_operation.h"
#include "config/virtual_keys.h"
#include "support/fakes.h"
#include "ui_model/menu_codes.h"

#include <gtest/gtest.h>

using namespace tarnel;
using tarnel::test::FakeShell;

namespace {

class ExecuteActionTest : public ::testing::Test {
protected:
    ExecuteActionTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.strings.load(Language::English);
        app.settings.Keys = DefaultKeyBindings();
    }
    FakeShell f;
    Application app;
};

} // namespace

// Every action has its operation: none is refused for lacking one, and no menu code is greyed for it.
TEST_F(ExecuteActionTest, EveryActionHasItsOperationAndNoMenuItemIsGreyedForLackingOne) {
    // Unnamed slots are skipped; each named slot must have a non-null run.
    for (int slot = 0; slot < kActionCount; ++slot) {
        if (!ActionName(slot).isEmpty()) {
            EXPECT_NE(ActionOperationFor(slot).run, nullptr) << ActionName(slot).toString().toStdString();
        }
    }
    // After greying, every menu code that maps to a slot must still be enabled.
    GreyActionsWithoutOperation(app);
    for (int code = 0; code < CommandState::kCodes; ++code) {
        if (ActionSlotForMenuCode(code) >= 0) {
            EXPECT_TRUE(app.commands.isEnabled(code)) << "code " << code;
        }
    }
}

TEST_F(ExecuteActionTest, ShowPreviousSongsOpensTheListFromItsKeyAndItsMenu) {
    ASSERT_EQ(ActionSlotForMenuCode(421), 102);
    // The default binding of slot 102 is the P key.
    EXPECT_EQ(FormatBindingForFile(app.settings.Keys[102]), "P");
    ExecuteAction(app, 102, true);
    EXPECT_EQ(f.window.previousSongsShown, 1);
}

TEST_F(ExecuteActionTest, OptionTogglesFlipTheSettingAndItsMenuCheck) {
    // Fading starts on, so the first toggle turns it off and clears menu check 301, and the second
    // restores both.
    ASSERT_TRUE(app.settings.Fading);
    ExecuteAction(app, 51, true);
    EXPECT_FALSE(app.settings.Fading);
    EXPECT_FALSE(app.commands.isChecked(301));
    ExecuteAction(app, 51, true);
    EXPECT_TRUE(app.settings.Fading);
    EXPECT_TRUE(app.commands.isChecked(301));

    ExecuteAction(app, 56, true);
    EXPECT_TRUE(app.settings.RemoveSkippedSongs);
    EXPECT_TRUE(app.commands.isChecked(321));
}

TEST_F(ExecuteActionTest, EndSongModeIsSetAndSteppedWithItsRadioMark) {
    // Slot 62 sets mode 3 directly; slot 63 steps the mode, wrapping 3 to 0 and then going to 1,
    // which moves the radio check from 330 to 331.
    ExecuteAction(app, 62, true);
    EXPECT_EQ(app.settings.EndSongMode, 3);
    ExecuteAction(app, 63, true); // 3 -> 0
    EXPECT_EQ(app.settings.EndSongMode, 0);
    ExecuteAction(app, 63, true);
    EXPECT_EQ(app.settings.EndSongMode, 1);
    EXPECT_TRUE(app.commands.isChecked(331));
    EXPECT_FALSE(app.commands.isChecked(330));
}

TEST_F(ExecuteActionTest, RefusedActionsChangeNothing) {
    app.shell.busy = true;
    ExecuteAction(app, 51, true);
    EXPECT_TRUE(app.settings.Fading);
    app.shell.busy = false;

    // A key pressed while a dialog waits for its answer acts only after it.
    {
        // The ModalOperation raises modalDepth for its scope; when the scope ends the depth is
        // back to 0.
        const ModalOperation question(app.shell.modalDepth);
        ExecuteAction(app, 51, true);
        EXPECT_TRUE(app.settings.Fading);
    }
    EXPECT_EQ(app.shell.modalDepth, 0);

    // A timer event may change what a kiosk user may not.
    app.shell.kiosk = true;
    ExecuteAction(app, 51, true);
    EXPECT_TRUE(app.settings.Fading);
    // With fromUser false the kiosk restriction does not apply, so the toggle runs.
    ExecuteAction(app, 51, false);
    EXPECT_FALSE(app.settings.Fading);
}

TEST_F(ExecuteActionTest, QuitRunsThePlainQuitUnlessNoQuitOrBusy) {
    // noQuit refuses both quit slots, the menu one and the global one.
    app.shell.switches.noQuit = true;
    ExecuteAction(app, 14, true);
    ExecuteAction(app, 169, true);
    EXPECT_FALSE(app.shell.quit);
    app.shell.switches.noQuit = false;
    ExecuteAction(app, 169, true);
    EXPECT_TRUE(app.shell.quit);
    // Quitting destroys the window exactly once.
    EXPECT_EQ(f.window.destroyed, 1);
}

TEST_F(ExecuteActionTest, ShowPlayerRunsEvenWhileBusy) {
    app.shell.busy = true;
    ExecuteAction(app, 158, true);
    ASSERT_EQ(f.window.shows.size(), 1u);
    // The window is shown in the normal state even though busy refuses most slots.
    EXPECT_EQ(f.window.shows.back(), ShowState::Normal);
}

TEST_F(ExecuteActionTest, AbortReadingIsAskedWhileBusyButNotInKiosk) {
    app.shell.busy = true;
    ExecuteAction(app, 170, true);
    EXPECT_TRUE(app.playlist.abortReading);
    app.playlist.abortReading = false;
    // Kiosk refuses Abort reading, so the flag stays false.
    app.shell.kiosk = true;
    ExecuteAction(app, 170, true);
    EXPECT_FALSE(app.playlist.abortReading);
}

TEST_F(ExecuteActionTest, KeyPressesRunTheirLocalBinding) {
    // F toggles fading; Shift+F is not bound.
    EXPECT_EQ(HandleLocalKey(app, 'F', false, false, false), LocalKeyResult::Action);
    EXPECT_FALSE(app.settings.Fading);
    EXPECT_EQ(HandleLocalKey(app, 'F', true, false, false), LocalKeyResult::Unbound);
    EXPECT_FALSE(app.settings.Fading);
    // The keyboard's repeat does not toggle again; a new press does.
    EXPECT_EQ(HandleLocalKey(app, 'F', false, false, true), LocalKeyResult::Action);
    EXPECT_FALSE(app.settings.Fading);
    // FindLocalAction runs the binding and returns true; the code with 0x100 added finds no
    // binding.
    EXPECT_TRUE(FindLocalAction(app, 'F'));
    EXPECT_TRUE(app.settings.Fading);
    EXPECT_FALSE(FindLocalAction(app, 0x100 | 'F'));
}

TEST_F(ExecuteActionTest, KeysTheViewsKeepAndTheSlotsOthersRun) {
    struct Case {
        int vk;
        bool shift, ctrl;
        LocalKeyResult result;
        int slot;
    };
    const Case cases[] = {
        {13, false, false, LocalKeyResult::KeptByView, -1},  // Enter
        {27, false, true, LocalKeyResult::KeptByView, -1},   // Escape, even with Ctrl
        {37, false, false, LocalKeyResult::KeptByView, -1},  // Left moves the selection
        {37, true, false, LocalKeyResult::Action, 27},       // Shift+Left seeks back
        {93, false, false, LocalKeyResult::ContextMenu, -1}, // Apps key
        {45, true, false, LocalKeyResult::Action, 1},        // Shift+Ins adds files
        {'Q', false, true, LocalKeyResult::Action, 14},      // Ctrl+Q quits
        {107, false, false, LocalKeyResult::Action, 65},     // Add on the number pad: volume up
        {kMouseBackKey, false, false, LocalKeyResult::Unbound, -1},
    };
    app.shell.busy = true; // only the mapping is looked at here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        // LocalSlotForKey gives -1 for keys the views keep and for unbound keys.
        EXPECT_EQ(LocalSlotForKey(app, c.vk, c.shift, c.ctrl), c.slot);
        EXPECT_EQ(HandleLocalKey(app, c.vk, c.shift, c.ctrl, false), c.result);
    }
    // A mouse side button is bound like a key, with the modifiers held.
    SetBinding(app.settings.Keys, 20, kCtrlBit | kMouseForwardKey);
    // With ctrl held, the side button finds slot 20.
    EXPECT_EQ(LocalSlotForKey(app, kMouseForwardKey, false, true), 20);
}

TEST_F(ExecuteActionTest, VolumeAndRepeatActionsReachTheTransport) {
    struct Case {
        int slot;
        int volume;
    };
    // Percent slots scale 255 and truncate, so 50% gives 127 and 10% gives 25; down from 255 gives
    // 245 and up from 0 gives 10, a step of 10.
    const Case volumes[] = {{72, 127}, {142, 255}, {66, 245}, {133, 25}, {67, 0}, {130, 10}};
    for (const Case& c : volumes) {
        ExecuteAction(app, c.slot, true);
        EXPECT_EQ(app.settings.Volume, c.volume) << c.slot;
    }
    ExecuteAction(app, 122, true);
    // Repeat single sets mode 0 and Repeat random sets mode 2.
    EXPECT_EQ(app.settings.RepeatMode, 0);
    ExecuteAction(app, 24, true);
    EXPECT_EQ(app.settings.RepeatMode, 2);
    ExecuteAction(app, 125, true); // 2 -> 0
    EXPECT_EQ(app.settings.RepeatMode, 0);

    // A kiosk user keeps the volume keys only with --volume.
    app.shell.kiosk = true;
    ExecuteAction(app, 77, true);
    // The kiosk user is refused, so the volume stays at the 10 left by the last case.
    EXPECT_EQ(app.settings.Volume, 10);
    app.shell.switches.volume = true;
    ExecuteAction(app, 77, true);
    EXPECT_EQ(app.settings.Volume, 255);
}
