/*
 * Translates between Windows virtual-key codes, their names in the settings file, X11 keysyms and
 * Qt key codes. Digits, letters, number-pad digits and F1..F24 are computed from code ranges, and
 * every other key is found in kMappings by linear search. kQtOnlyKeys only serves the Qt-to-code
 * direction. The names are built once into a table indexed by code, together with an upper-cased
 * copy used for lookups by name.
 */
#include "config/virtual_keys.h"

#include <QtCore/qnamespace.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <array>

namespace tarnel {

namespace {

// keysym 0 means there is no X11 key for the code. keypad marks entries whose Qt key carries
// Qt::KeypadModifier, which lets the reverse lookup tell Qt::Key_Comma on the pad (108) from the
// main block (188).
struct KeyMapping {
    int vk;
    std::uint32_t keysym;
    int qtKey;
    bool keypad;
};

// Keys other than letters, digits, the number pad and F1..F24 (those follow from ranges below). OEM keys
// are mapped as a US keyboard has them, because that is what the Windows codes were defined for.
constexpr KeyMapping kMappings[] = {
    {8, XK_BackSpace, Qt::Key_Backspace, false},
    {9, XK_Tab, Qt::Key_Tab, false},
    {12, XK_Clear, Qt::Key_Clear, false},
    {13, XK_Return, Qt::Key_Return, false},
    {16, XK_Shift_L, Qt::Key_Shift, false},
    {17, XK_Control_L, Qt::Key_Control, false},
    {18, XK_Alt_L, Qt::Key_Alt, false},
    {19, XK_Pause, Qt::Key_Pause, false},
    {20, XK_Caps_Lock, Qt::Key_CapsLock, false},
    {27, XK_Escape, Qt::Key_Escape, false},
    {32, XK_space, Qt::Key_Space, false},
    {33, XK_Prior, Qt::Key_PageUp, false},
    {34, XK_Next, Qt::Key_PageDown, false},
    {35, XK_End, Qt::Key_End, false},
    {36, XK_Home, Qt::Key_Home, false},
    {37, XK_Left, Qt::Key_Left, false},
    {38, XK_Up, Qt::Key_Up, false},
    {39, XK_Right, Qt::Key_Right, false},
    {40, XK_Down, Qt::Key_Down, false},
    {41, XK_Select, Qt::Key_Select, false},
    {42, 0, Qt::Key_Printer, false},
    {43, XK_Execute, Qt::Key_Execute, false},
    {44, XK_Print, Qt::Key_Print, false},
    {45, XK_Insert, Qt::Key_Insert, false},
    {46, XK_Delete, Qt::Key_Delete, false},
    {47, XK_Help, Qt::Key_Help, false},
    {91, XK_Super_L, Qt::Key_Super_L, false},
    {92, XK_Super_R, Qt::Key_Super_R, false},
    {93, XK_Menu, Qt::Key_Menu, false},
    {95, XF86XK_Sleep, Qt::Key_Sleep, false},
    {106, XK_KP_Multiply, Qt::Key_Asterisk, true},
    {107, XK_KP_Add, Qt::Key_Plus, true},
    {108, XK_KP_Separator, Qt::Key_Comma, true},
    {109, XK_KP_Subtract, Qt::Key_Minus, true},
    {110, XK_KP_Decimal, Qt::Key_Period, true},
    {111, XK_KP_Divide, Qt::Key_Slash, true},
    {144, XK_Num_Lock, Qt::Key_NumLock, false},
    {145, XK_Scroll_Lock, Qt::Key_ScrollLock, false},
    {160, XK_Shift_L, Qt::Key_Shift, false},
    {161, XK_Shift_R, Qt::Key_Shift, false},
    {162, XK_Control_L, Qt::Key_Control, false},
    {163, XK_Control_R, Qt::Key_Control, false},
    {164, XK_Alt_L, Qt::Key_Alt, false},
    {165, XK_Alt_R, Qt::Key_Alt, false},
    {166, XF86XK_Back, Qt::Key_Back, false},
    {167, XF86XK_Forward, Qt::Key_Forward, false},
    {168, XF86XK_Refresh, Qt::Key_Refresh, false},
    {169, XF86XK_Stop, Qt::Key_Stop, false},
    {170, XF86XK_Search, Qt::Key_Search, false},
    {171, XF86XK_Favorites, Qt::Key_Favorites, false},
    {172, XF86XK_HomePage, Qt::Key_HomePage, false},
    {173, XF86XK_AudioMute, Qt::Key_VolumeMute, false},
    {174, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown, false},
    {175, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp, false},
    {176, XF86XK_AudioNext, Qt::Key_MediaNext, false},
    {177, XF86XK_AudioPrev, Qt::Key_MediaPrevious, false},
    {178, XF86XK_AudioStop, Qt::Key_MediaStop, false},
    {179, XF86XK_AudioPlay, Qt::Key_MediaTogglePlayPause, false},
    {180, XF86XK_Mail, Qt::Key_LaunchMail, false},
    {181, XF86XK_AudioMedia, Qt::Key_LaunchMedia, false},
    {182, XF86XK_MyComputer, Qt::Key_Launch0, false},
    {183, XF86XK_Calculator, Qt::Key_Calculator, false},
    {186, XK_semicolon, Qt::Key_Semicolon, false},
    {187, XK_equal, Qt::Key_Equal, false},
    {188, XK_comma, Qt::Key_Comma, false},
    {189, XK_minus, Qt::Key_Minus, false},
    {190, XK_period, Qt::Key_Period, false},
    {191, XK_slash, Qt::Key_Slash, false},
    {192, XK_grave, Qt::Key_QuoteLeft, false},
    {219, XK_bracketleft, Qt::Key_BracketLeft, false},
    {220, XK_backslash, Qt::Key_Backslash, false},
    {221, XK_bracketright, Qt::Key_BracketRight, false},
    {222, XK_apostrophe, Qt::Key_Apostrophe, false},
    {226, XK_less, Qt::Key_Less, false},
    {250, XF86XK_AudioPlay, Qt::Key_MediaPlay, false},
    {251, 0, Qt::Key_Zoom, false},
};

// Qt keys that reach the program from keyboards other than the US one, with the Windows code those keys
// carry there (German layout: "+" and "#" on their own keys, the umlauts and "ß" on the OEM keys).
constexpr std::pair<int, int> kQtOnlyKeys[] = {
    {Qt::Key_Plus, 187},        {Qt::Key_NumberSign, 191}, {Qt::Key_ssharp, 219},
    {Qt::Key_Udiaeresis, 186},  {Qt::Key_Odiaeresis, 192}, {Qt::Key_Adiaeresis, 222},
    {Qt::Key_AsciiCircum, 220}, {Qt::Key_Greater, 226},
};

// The first match wins.
const KeyMapping* FindMapping(int vk) {
    for (const KeyMapping& m : kMappings)
        if (m.vk == vk)
            return &m;
    return nullptr;
}

// Both arrays are indexed by code; upper holds the same names in upper case for case-insensitive
// matching.
struct KeyNameTables {
    std::array<QString, kVirtualKeyCount> names;
    std::array<QString, kVirtualKeyCount> upper;
};

// A code without a name gets "0x" and two upper-case hex digits, so 12 becomes "0x0C" and 200
// becomes "0xC8". The loops after that overwrite the named keys, and index 0 stays empty.
KeyNameTables BuildKeyNames() {
    KeyNameTables t;
    auto& n = t.names;
    for (int vk = 1; vk < kVirtualKeyCount; ++vk)
        n[vk] = QStringLiteral("0x") + QString::number(vk, 16).rightJustified(2, u'0').toUpper();
    const char* const navigation[] = {"PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
    // Codes 33..40 in the order PgUp, PgDn, End, Home, Left, Up, Right, Down.
    for (int i = 0; i < 8; ++i)
        n[33 + i] = QLatin1String(navigation[i]);
    n[45] = QStringLiteral("Ins");
    n[46] = QStringLiteral("Del");
    for (int i = 0; i <= 9; ++i) {
        n[48 + i] = QString::number(i);
        n[96 + i] = QStringLiteral("Num") + QString::number(i);
    }
    for (int i = 0; i < 26; ++i)
        n[65 + i] = QChar(u'A' + i);
    n[106] = QStringLiteral("Multiply");
    n[107] = QStringLiteral("Add");
    n[109] = QStringLiteral("Substract");
    n[110] = QStringLiteral("Decimal");
    n[111] = QStringLiteral("Divide");
    for (int i = 0; i < 24; ++i)
        n[112 + i] = QStringLiteral("F") + QString::number(i + 1);
    n[186] = QStringLiteral("Oem1");
    n[187] = QStringLiteral("OemPlus");
    n[188] = QStringLiteral("OemComma");
    n[189] = QStringLiteral("OemMinus");
    n[190] = QStringLiteral("OemPeriod");
    n[191] = QStringLiteral("Oem2");
    n[192] = QStringLiteral("Oem3");
    // Codes 219..223 become Oem4..Oem8.
    for (int i = 0; i < 5; ++i)
        n[219 + i] = QStringLiteral("Oem") + QString::number(4 + i);
    n[225] = QStringLiteral("Oem9");
    n[226] = QStringLiteral("Oem102");
    n[250] = QStringLiteral("Play");
    n[251] = QStringLiteral("Zoom");
    for (int vk = 0; vk < kVirtualKeyCount; ++vk)
        t.upper[vk] = n[vk].toUpper();
    return t;
}

// Built on the first call and shared by every lookup after it.
const KeyNameTables& KeyNames() {
    static const KeyNameTables tables = BuildKeyNames();
    return tables;
}

} // namespace

// Out-of-range codes return a static empty string, so the returned reference always stays valid.
const QString& KeyName(int vk) {
    static const QString none;
    if (vk < 0 || vk >= kVirtualKeyCount)
        return none;
    return KeyNames().names[vk];
}

// The caller passes the name already in upper case; "0X0C" gives 12, an unknown name gives -1, and
// an empty name matches the empty entry at index 0.
int VirtualKeyFromName(QStringView upperName) {
    const auto& upper = KeyNames().upper;
    for (int vk = 0; vk < kVirtualKeyCount; ++vk)
        if (upper[vk] == upperName)
            return vk;
    return -1;
}

// True for 136..143 and 146..245. This leaves out the number pad, F1..F24, Num Lock (144), Scroll
// Lock (145), Play (250) and Zoom (251).
bool IsSpecialKey(int vk) {
    return (vk >= 136 && vk <= 143) || (vk >= 146 && vk <= 245);
}

// Letters map to the lower-case keysyms, so 'C' (67) gives XK_c. The result is 0 for unmapped
// codes and for table entries without a keysym, such as 42 and 251.
std::uint32_t KeysymForVirtualKey(int vk) {
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= 96 && vk <= 105)
        return XK_KP_0 + (vk - 96);
    if (vk >= 112 && vk <= 135)
        return XK_F1 + (vk - 112);
    const KeyMapping* m = FindMapping(vk);
    return m ? m->keysym : 0;
}

int QtKeyForVirtualKey(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk; // Qt uses the same codes for these
    // For example, 99 gives Qt::Key_3 with the keypad flag.
    if (vk >= 96 && vk <= 105)
        return (Qt::Key_0 + (vk - 96)) | Qt::KeypadModifier;
    if (vk >= 112 && vk <= 135)
        return Qt::Key_F1 + (vk - 112);
    const KeyMapping* m = FindMapping(vk);
    if (!m)
        return 0;
    return m->keypad ? (m->qtKey | Qt::KeypadModifier) : m->qtKey;
}

// The lookup runs in this order: ranges, Enter, an exact table match on key and keypad flag, then
// any table match for pad keys, then kQtOnlyKeys. Where several codes share a Qt key, the first
// table entry wins, so Qt::Key_Shift gives 16, not 160 or 161. 0 means no code.
int VirtualKeyFromQtKey(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    // Enter on the number pad is Return on Windows.
    if (qtKey == Qt::Key_Enter)
        return 13;
    for (const KeyMapping& m : kMappings)
        if (m.qtKey == qtKey && m.keypad == keypad)
            return m.vk;
    if (keypad) // a number-pad key Qt reports like a main-block key, such as Home or Insert
        for (const KeyMapping& m : kMappings)
            if (m.qtKey == qtKey)
                return m.vk;
    // Reached, for example, by Qt::Key_Plus from the main block: the table lists it only for the
    // pad, so this gives 187.
    for (const auto& [key, vk] : kQtOnlyKeys)
        if (key == qtKey)
            return vk;
    return 0;
}

} // namespace tarnel
