#include "actions/global_key_registration.h"
#include "actions/key_binding_editing.h"
#include "support/fakes.h"
#include "ui_model/shortcut_texts.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tarnel;
using tarnel::test::FakeShell;

namespace {

class RecordingRegistration final : public GlobalKeyRegistration {
public:
    void registerGlobalKeys(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

class ShortcutTextsTest : public ::testing::Test {
protected:
    ShortcutTextsTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.strings.load(Language::English);
        app.settings.Keys = DefaultKeyBindings();
        RefreshShortcutTexts(app);
    }
    const QString& Local(int code) { return app.commands.entry(code).localKey; }
    const QString& Global(int code) { return app.commands.entry(code).globalKey; }
    FakeShell f;
    Application app;
};

} // namespace

TEST_F(ShortcutTextsTest, MenuItemsShowTheLocalAndTheGlobalKeyOfTheirCode) {
    EXPECT_EQ(Local(104), u"V");
    EXPECT_EQ(Global(104), u"Ctrl+Alt+V");
    EXPECT_EQ(Local(102), u"X"); // PlayPlay has no code of its own in the table
    EXPECT_EQ(Global(102), u"Ctrl+Alt+X");
    EXPECT_EQ(Local(30), u"Ctrl+N");
    EXPECT_EQ(Global(30), u"");
    EXPECT_EQ(Local(341), u"Add");
    EXPECT_EQ(Global(341), u""); // unbound here: the X server keeps Ctrl+Alt+Add
    EXPECT_EQ(Local(36), u"Ctrl+Shift+D");
    EXPECT_EQ(Global(407), u"Ctrl+Alt+Shift+F7");
    EXPECT_EQ(Global(345), u""); // mute and the fixed volumes never show a global key
}

TEST_F(ShortcutTextsTest, PlayAndPauseFallBackToThePlayOrPauseKey) {
    BindActionKey(app, 117, 179, nullptr); // the media play/pause key: special, shown without Ctrl+Alt
    EXPECT_EQ(Global(102), u"Ctrl+Alt+X");
    UnbindActionKey(app, 116, nullptr);
    UnbindActionKey(app, 118, nullptr);
    EXPECT_EQ(Global(102), u"#B3"); // no layout name without the screen
    EXPECT_EQ(Global(103), u"#B3");
}

TEST_F(ShortcutTextsTest, EditingBindingsRebuildsTextsAndTakesTheGlobalKeysAgain) {
    RecordingRegistration registration;
    app.settings.GlobalPlayKeys = true;
    BindActionKey(app, 17, 'C', &registration); // C leaves PlayPause, the global C stays
    EXPECT_EQ(Local(102), u"C");
    EXPECT_EQ(Local(103), u"");
    EXPECT_EQ(Global(103), u"Ctrl+Alt+C");
    EXPECT_EQ(registration.calls, (std::vector<bool>{false, true}));

    ResetAllActionKeys(app, &registration);
    EXPECT_EQ(Local(103), u"C");
    EXPECT_EQ(app.settings.Keys, DefaultKeyBindings());

    registration.calls.clear();
    SetGlobalPlayKeys(app, false, &registration);
    UnbindActionKey(app, 116, &registration); // with global keys off nothing is taken
    EXPECT_EQ(registration.calls, (std::vector<bool>{false}));
    EXPECT_EQ(BindingDisplayText(app, 116, DisplayNamesFromStrings(app.strings)), u"???");
}
