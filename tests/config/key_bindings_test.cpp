/*
 * Tests the action table, key binding text parsing and formatting, the default bindings and the
 * virtual key tables. A binding code is a virtual key with a Shift bit (0x100) and a Ctrl bit
 * (0x200) above it: 0x358 formats as Ctrl+Shift+X. Actions form a local group up to
 * kLastLocalAction and a global group from kFirstGlobalAction. SetBinding keeps each code unique
 * within a group. Parsing takes upper-case text, so names and formatted texts are upper-cased
 * first.
 */
#include "config/key_bindings.h"
#include "config/virtual_keys.h"

#include <QFile>
#include <QtCore/qnamespace.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Action names are looked up in upper case, so the mixed-case names below are converted first.
int SlotOf(const char* name) {
    return ActionSlotByName(QString::fromLatin1(name).toUpper());
}

TEST(ActionTable, NamesSlotsAndCodes) {
    // Every named slot must map back to itself through its upper-cased name.
    int named = 0;
    for (int slot = 0; slot < kActionCount; ++slot)
        if (!ActionName(slot).isEmpty()) {
            ++named;
            EXPECT_EQ(ActionSlotByName(ActionName(slot).toString().toUpper()), slot);
        }
    EXPECT_EQ(named, kActionCount - 16); // sixteen unused slots
    EXPECT_EQ(SlotOf("FileAddFile"), 1);
    EXPECT_EQ(SlotOf("InfoAbout"), kLastLocalAction);
    EXPECT_EQ(SlotOf("GlobPlayPrev"), kFirstGlobalAction);
    EXPECT_EQ(SlotOf("GlobAbortReading"), 170);
    EXPECT_EQ(SlotOf("OptnVol100"), 77);
    EXPECT_EQ(SlotOf("ToolDirListDec"), 101);
    EXPECT_EQ(SlotOf("GlobPLstSelRandom"), 152);
    EXPECT_EQ(Action(117).codes, (std::array<int, 2>{102, 103}));
    EXPECT_EQ(Action(101).codes[0], 428);
    EXPECT_EQ(SlotOf(""), -1);
    EXPECT_EQ(SlotOf("NoSuchAction"), -1);
}

struct ParseCase {
    const char16_t* action;
    const char16_t* binding;
    int code; // -1: not parsed
};

TEST(KeyBindings, ParseBindingTexts) {
    // Modifiers add their bits in any order, and repeats do no harm: SHIFT+CTRL+SHIFT+LEFT is
    // 0x300 | 0x25. After 0X or $, at most two digits are read, and letters keep counting past F:
    // 0X4G is 4 * 16 + 16 = 0x50. ZZ would be 35 * 16 + 35 = 595, over eight bits. An empty text
    // or modifiers alone still parse, as code 0.
    const ParseCase cases[] = {
        {u"PLAYPLAY", u"CTRL+SHIFT+X", 0x358},
        {u"PLAYPLAY", u"SHIFT+CTRL+SHIFT+LEFT", 0x325},
        {u"PLAYPLAY", u"0X41", 0x41},
        {u"PLAYPLAY", u"A", 0x41},
        {u"PLAYPLAY", u"$41", 0x41},
        {u"PLAYPLAY", u"0X41FF", 0x41}, // two hex digits only
        {u"PLAYPLAY", u"0X4G", 0x50},   // letters go on past F
        {u"PLAYPLAY", u"0X4-", 0},      // any other character makes it 0
        {u"PLAYPLAY", u"", 0},
        {u"PLAYPLAY", u"CTRL+", 0}, // modifiers alone bind nothing
        {u"PLAYPLAY", u"CTRL+0X05", 0x205},
        {u"PLAYPLAY", u"$06", 6},
        {u"PLAYPLAY", u"NUM0", 0x60},
        {u"PLAYPLAY", u"SUBSTRACT", 109},
        {u"PLAYPLAY", u"OEM102", 226},
        {u"PLAYPLAY", u"F24", 135},
        {u"PLAYPLAY", u"0XZZ", -1}, // beyond eight bits
        {u"PLAYPLAY", u"NOSUCHKEY", -1},
        {u"PLAYPLAY", u" X", -1},
        {u"NOSUCHACTION", u"X", -1},
        {u"", u"X", -1},
    };
    for (const ParseCase& c : cases) {
        const auto parsed = ParseBinding(c.action, c.binding);
        const auto label = QString::fromUtf16(c.action) + " = " + QString::fromUtf16(c.binding);
        if (c.code < 0) {
            EXPECT_FALSE(parsed.has_value()) << label.toStdString();
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << label.toStdString();
        // Every case that parses names PLAYPLAY, so its slot must be that action's.
        EXPECT_EQ(parsed->slot, SlotOf("PlayPlay")) << label.toStdString();
        EXPECT_EQ(parsed->code, c.code) << label.toStdString();
    }
}

TEST(KeyBindings, EveryKeyAndModifierSurvivesFormatAndParse) {
    // Every key from 1 to kVirtualKeyCount - 1, with each of the four Shift and Ctrl combinations,
    // must come back unchanged after formatting and upper-casing.
    for (int vk = 1; vk < kVirtualKeyCount; ++vk)
        for (int modifiers : {0, kShiftBit, kCtrlBit, kShiftBit | kCtrlBit}) {
            const int code = modifiers | vk;
            const QString text = FormatBindingForFile(code);
            const auto parsed = ParseBinding(u"GLOBVOLUP", text.toUpper());
            ASSERT_TRUE(parsed.has_value()) << text.toStdString();
            EXPECT_EQ(parsed->code, code) << text.toStdString();
        }
    EXPECT_EQ(FormatBindingForFile(0x358), "Ctrl+Shift+X");
    EXPECT_EQ(FormatBindingForFile(0x100 | 45), "Shift+Ins");
    // A key without a name is written as 0x and two upper-case hex digits; code 0 becomes an empty
    // text.
    EXPECT_EQ(FormatBindingForFile(kMouseBackKey), "0x05");
    EXPECT_EQ(FormatBindingForFile(0x200 | 0xAF), "Ctrl+0xAF");
    EXPECT_EQ(FormatBindingForFile(0xBB), "OemPlus");
    EXPECT_EQ(FormatBindingForFile(0x22), "PgDn");
    EXPECT_EQ(FormatBindingForFile(0), "");
}

TEST(KeyBindings, OneCodeRunsAtMostOneActionPerGroup) {
    KeyBindings b = DefaultKeyBindings();
    const int playPlay = SlotOf("PlayPlay"), playPause = SlotOf("PlayPause"),
              globPlay = SlotOf("GlobPlayPlay");
    ASSERT_EQ(b[playPlay], 'X');
    // Binding X to PlayPause takes it from PlayPlay in the local group but leaves GlobPlayPlay, in
    // the global group, on X.
    SetBinding(b, playPause, 'X');
    EXPECT_EQ(b[playPause], 'X');
    EXPECT_EQ(b[playPlay], 0);
    EXPECT_EQ(b[globPlay], 'X');
    // Unbinding one action leaves the other unbound ones alone.
    SetBinding(b, playPause, 0);
    EXPECT_EQ(b[SlotOf("FileAddPL")], 0);
    EXPECT_EQ(b[playPause], 0);
    // The same rule moves X from GlobPlayPlay to GlobPlayStop within the global group.
    SetBinding(b, SlotOf("GlobPlayStop"), 'X');
    EXPECT_EQ(b[globPlay], 0);
    // Modifier bits without a key store 0, the same as unbinding.
    SetBinding(b, SlotOf("GlobPlayStop"), kCtrlBit | kShiftBit);
    EXPECT_EQ(b[SlotOf("GlobPlayStop")], 0);
}

TEST(KeyBindings, DefaultsComeFromTheCompiledInText) {
    const KeyBindings b = DefaultKeyBindings();
    // Every binding line of the text must name a real action and a real key.
    QFile text(QStringLiteral(":/controls/CONTROLS.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    int lines = 0;
    // Each line with an = counts as one binding; the counts agree when every such line binds its
    // own slot to a nonzero code.
    for (const QByteArray& line : text.readAll().split('\n'))
        lines += line.contains('=');
    int bound = 0;
    for (int slot = 0; slot < kActionCount; ++slot)
        bound += b[slot] != 0;
    EXPECT_EQ(bound, lines);

    EXPECT_EQ(b[SlotOf("FileAddFile")], 0x100 | 45);
    EXPECT_EQ(b[SlotOf("PlayIntroMode")], 0x300 | 'I');
    EXPECT_EQ(b[SlotOf("OptnVol100")], '0');
    EXPECT_EQ(b[SlotOf("OptnVolDown")], 109);
    EXPECT_EQ(b[SlotOf("OptnSaveAll")], 0x300 | 123);
    EXPECT_EQ(b[SlotOf("GlobShowMenuAdv")], 'M');
    // OptnVolMute and GlobShowMenuAdv can both hold M only from different groups, as the
    // uniqueness test below requires.
    EXPECT_EQ(b[SlotOf("OptnVolMute")], 'M');
    EXPECT_EQ(b[SlotOf("GlobToolWebRadioHomepage")], 0x100 | 117);
    EXPECT_EQ(b[SlotOf("GlobFileQuit")], 0x100 | 'Q');
    EXPECT_EQ(b[SlotOf("InfoAbout")], 0);
    // The X server takes these Ctrl+Alt keys before any program sees them.
    for (const char* name : {"GlobToolAutoRfPerformDef", "GlobToolAutoRfPerformAlt", "GlobToolWebRadioGoto",
                             "GlobToolResetSndSystem", "GlobVolUp", "GlobVolDown"})
        EXPECT_EQ(b[SlotOf(name)], 0) << name;
}

// The defaults follow the desktop's habits: copy, paste, select all and cut are never a destructive action.
TEST(KeyBindings, DefaultsLeaveTheDesktopKeysAloneAndNeverClash) {
    const KeyBindings b = DefaultKeyBindings();
    const std::pair<const char*, const char*> moved[] = {
        {"FileClearPL", "Ctrl+Shift+Del"},
        {"FileSavePLAs", "Ctrl+Shift+S"},
        {"PLstExplorer", "Ctrl+Shift+E"},
    };
    for (const auto& [action, key] : moved)
        EXPECT_EQ(FormatBindingForFile(b[SlotOf(action)]), key) << action;
    for (const char key : {'C', 'V', 'A', 'X'})
        for (int slot = 0; slot <= kLastLocalAction; ++slot)
            EXPECT_NE(b[slot], kCtrlBit | key)
                << "Ctrl+" << key << " runs " << ActionName(slot).toString().toStdString();
    // One key, one action: within the local and within the global group every bound code is unique.
    for (const auto& [first, last] :
         {std::pair{0, kLastLocalAction}, std::pair{kFirstGlobalAction, kActionCount - 1}})
        for (int a = first; a <= last; ++a)
            for (int c = a + 1; c <= last; ++c)
                EXPECT_TRUE(b[a] == 0 || b[a] != b[c]) << ActionName(a).toString().toStdString() << " and "
                                                       << ActionName(c).toString().toStdString();
}

TEST(KeyBindings, DisplayTextAddsWhatTheSystemAdds) {
    KeyDisplayNames names;
    names.ctrl = "Strg";
    names.alt = "Alt";
    names.shift = "Umschalt";
    names.unbound = "???";
    names.mouseBack = "Maus zur\u00fcck";
    names.mouseForward = "Maus vor";
    // The cases show the layout name turned into key text, x as X and page down as PageDown; a key
    // with no layout name falls back to # and two hex digits.
    names.layoutKeyName = [](int vk) -> QString {
        switch (vk) {
        case 'X':
            return "x";
        case 0x22:
            return "page down";
        case 0xAF:
            return "volume up";
        default:
            return {};
        }
    };
    const int local = SlotOf("PlayPlay"), global = SlotOf("GlobPlayPlay");
    // Global codes gain Ctrl+Alt, and with the Shift bit they show Strg+Alt+Umschalt whether or
    // not the Ctrl bit is set. A special key such as 0xAF gets no Ctrl+Alt and is followed by its
    // hex code in brackets.
    struct Case {
        int slot, code;
        const char* text;
    } cases[] = {
        {local, 0, "???"},
        {local, 0x358, "Strg+Umschalt+X"},
        {local, 0x122, "Umschalt+PageDown"},
        {local, kMouseBackKey, "Maus zur\u00fcck"},
        {local, 0x7B, "#7B"},
        {global, 'X', "Strg+Alt+X"},
        {global, 0x300 | 'X', "Strg+Alt+Umschalt+X"},
        {global, 0x100 | kMouseForwardKey, "Strg+Alt+Umschalt+Maus vor"},
        {global, 0xAF, "VolumeUp (#AF)"},
        {global, 0x3AF, "Umschalt+VolumeUp (#AF)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBindingForDisplay(c.slot, c.code, names), QString::fromUtf8(c.text)) << c.text;
}

TEST(VirtualKeys, NamesSpecialKeysKeysymsAndQtKeys) {
    // 0 and values past the table, such as 256, have no name; unnamed keys in range read as 0x and
    // two hex digits.
    EXPECT_EQ(KeyName(0), "");
    EXPECT_EQ(KeyName(7), "0x07");
    EXPECT_EQ(KeyName(0xFF), "0xFF");
    EXPECT_EQ(KeyName(96), "Num0");
    EXPECT_EQ(KeyName(223), "Oem8");
    EXPECT_EQ(KeyName(256), "");
    EXPECT_EQ(VirtualKeyFromName(u""), 0);
    EXPECT_EQ(VirtualKeyFromName(u"PGUP"), 33);

    // These checks place the edges of the special keys between 135 and 136, 143 and 144, 145 and
    // 146, and 245 and 246.
    for (int vk : {135, 144, 145, 246})
        EXPECT_FALSE(IsSpecialKey(vk)) << vk;
    for (int vk : {136, 143, 146, 175, 245})
        EXPECT_TRUE(IsSpecialKey(vk)) << vk;

    // Letters map to the lower-case keysym, and a key without a keysym gives 0.
    EXPECT_EQ(KeysymForVirtualKey('A'), std::uint32_t(XK_a));
    EXPECT_EQ(KeysymForVirtualKey('7'), std::uint32_t(XK_7));
    EXPECT_EQ(KeysymForVirtualKey(107), std::uint32_t(XK_KP_Add));
    EXPECT_EQ(KeysymForVirtualKey(99), std::uint32_t(XK_KP_3));
    EXPECT_EQ(KeysymForVirtualKey(135), std::uint32_t(XK_F24));
    EXPECT_EQ(KeysymForVirtualKey(175), std::uint32_t(XF86XK_AudioRaiseVolume));
    EXPECT_EQ(KeysymForVirtualKey(183), std::uint32_t(XF86XK_Calculator));
    EXPECT_EQ(KeysymForVirtualKey(250), std::uint32_t(XF86XK_AudioPlay));
    EXPECT_EQ(KeysymForVirtualKey(222), std::uint32_t(XK_apostrophe));
    EXPECT_EQ(KeysymForVirtualKey(7), 0u);

    // A key press arrives as the key it was bound to.
    for (int vk = 1; vk < kVirtualKeyCount; ++vk) {
        const int qt = QtKeyForVirtualKey(vk);
        if (qt == 0 || (vk >= 160 && vk <= 165)) // left and right modifiers arrive as the plain ones
            continue;
        // The keypad flag travels inside the Qt value, so it is split off and passed as the second
        // argument.
        EXPECT_EQ(VirtualKeyFromQtKey(qt & ~Qt::KeypadModifier, qt & Qt::KeypadModifier), vk) << vk;
    }
    // The keypad flag separates the numpad plus, 107, from OemPlus, 187, while Home and Enter keep
    // their usual keys; Key_unknown gives 0.
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Plus, true), 107);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Plus, false), 187);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_5, true), 101);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Home, true), 36);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Enter, true), 13);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Adiaeresis, false), 222);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_unknown, false), 0);
}

} // namespace
} // namespace tarnel
