/*
 * Turns "Name = binding" text into a KeyBindings table, and turns bindings back into text for
 * files and for display. ApplyBindingsText splits the text into lines and hands each to
 * ParseBinding, which yields a slot and a code made of the key plus modifier bits. SetBinding then
 * stores the code and clears it from the other slots of its group. DefaultKeyBindings runs this
 * over the compiled-in text.
 */
#include "config/key_bindings.h"

#include "config/virtual_keys.h"

#include <QFile>

namespace tarnel {

namespace {

// Digits and letters A..Z (A = 10, G = 16, ...); any other character makes the whole number 0.
int ParseLooseHex(QStringView text) {
    // Example: "41" gives 4*16+1 = 65 and "ZZ" gives 35*16+35 = 595; only the first 8 characters
    // count, and an empty text gives 0.
    int value = 0;
    for (const QChar c : text.left(8)) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'Z')
            digit = c.unicode() - u'A' + 10;
        else
            return 0;
        value = value * 16 + digit;
    }
    return value;
}

bool SameGroup(int a, int b) {
    return (IsLocalAction(a) && IsLocalAction(b)) || (IsGlobalAction(a) && IsGlobalAction(b));
}

QString HexCode(int vk) {
    return QString::number(vk, 16).toUpper();
}

// "page down" -> "PageDown".
QString CompactKeyName(const QString& name) {
    QString result;
    bool wordStart = true;
    for (const QChar c : name) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        result += wordStart ? c.toUpper() : c;
        wordStart = false;
    }
    return result;
}

} // namespace

std::optional<ParsedBinding> ParseBinding(QStringView upperActionName, QStringView upperBinding) {
    int modifiers = 0;
    QStringView rest = upperBinding;
    for (;;) {
        // The prefixes may come in any order and may repeat; the text is already upper-case, so
        // only upper-case prefixes are tested.
        if (rest.startsWith(u"SHIFT+")) {
            modifiers |= kShiftBit;
            rest = rest.mid(6);
        } else if (rest.startsWith(u"CTRL+")) {
            modifiers |= kCtrlBit;
            rest = rest.mid(5);
        } else {
            break;
        }
    }
    int vk;
    // Only two characters after the prefix are read, e.g. "0X41" and "$41" both give 65.
    if (rest.startsWith(u"0X"))
        vk = ParseLooseHex(rest.mid(2, 2));
    else if (rest.startsWith(u'$'))
        vk = ParseLooseHex(rest.mid(1, 2));
    else
        vk = VirtualKeyFromName(rest);
    // Letters beyond F can give more than 8 bits, which would spill into the modifier bits.
    if (vk < 0 || vk >= kVirtualKeyCount)
        return std::nullopt;
    const int slot = ActionSlotByName(upperActionName);
    if (slot < 0)
        return std::nullopt;
    // A key of 0 means unbound and drops the modifiers; e.g. "SHIFT+$41" gives 0x100 | 0x41 =
    // 0x141.
    return ParsedBinding{slot, vk == 0 ? 0 : modifiers | vk};
}

void SetBinding(KeyBindings& bindings, int slot, int code) {
    if (slot < 0 || slot >= kActionCount)
        return;
    // Modifiers without a key bind nothing.
    code = BindingKey(code) == 0 ? 0 : code & (kCtrlBit | kShiftBit | 0xFF);
    // Example: binding 0x141 to a local slot clears it from every other local slot, but a global
    // slot holding 0x141 keeps it; code 0 clears nothing.
    if (code != 0)
        for (int other = 0; other < kActionCount; ++other)
            if (other != slot && bindings.codes[other] == code && SameGroup(slot, other))
                bindings.codes[other] = 0;
    bindings.codes[slot] = code;
}

void ApplyBindingsText(KeyBindings& bindings, QByteArrayView text) {
    const QString all = QString::fromLatin1(text);
    for (QStringView line : QStringView(all).tokenize(u'\n')) {
        // Trimming drops a CR left by CR LF line ends. The whole line is upper-cased so that
        // ParseBinding can compare fixed upper-case prefixes. Later lines override earlier ones
        // through SetBinding.
        const QString upper = line.trimmed().toString().toUpper();
        const qsizetype eq = upper.indexOf(u'=');
        if (eq < 0)
            continue;
        const QStringView view(upper);
        const QStringView name = view.left(eq).trimmed();
        const QStringView binding = view.mid(eq + 1).trimmed();
        if (const auto parsed = ParseBinding(name, binding))
            SetBinding(bindings, parsed->slot, parsed->code);
    }
}

KeyBindings DefaultKeyBindings() {
    KeyBindings bindings;
    QFile file(QStringLiteral(":/controls/CONTROLS.txt"));
    if (file.open(QIODevice::ReadOnly))
        ApplyBindingsText(bindings, file.readAll());
    return bindings;
}

QString FormatBindingForFile(int code) {
    QString text;
    if (code & kCtrlBit)
        text += QLatin1String("Ctrl+");
    if (code & kShiftBit)
        text += QLatin1String("Shift+");
    return text + KeyName(BindingKey(code));
}

QString FormatBindingForDisplay(int slot, int code, const KeyDisplayNames& names) {
    const int vk = BindingKey(code);
    if (vk == 0)
        return names.unbound;
    const QString ctrl = names.ctrl + u'+';
    const QString alt = names.alt + u'+';
    const QString shift = names.shift + u'+';
    const bool withShift = code & kShiftBit;
    QString text;
    // A global binding ignores the Ctrl bit and shows Ctrl+Alt instead, except on special keys.
    if (IsGlobalAction(slot)) {
        if (!IsSpecialKey(vk))
            text = ctrl + alt;
        if (withShift)
            text += shift;
    } else {
        if (code & kCtrlBit)
            text += ctrl;
        if (withShift)
            text += shift;
    }
    if (vk == kMouseBackKey)
        return text + names.mouseBack;
    if (vk == kMouseForwardKey)
        return text + names.mouseForward;
    const QString keyName = names.layoutKeyName ? CompactKeyName(names.layoutKeyName(vk)) : QString();
    // With no layout name the key shows as "#" and its hex code, e.g. vk 0x41 gives "#41".
    if (keyName.isEmpty())
        return text + u'#' + HexCode(vk);
    text += keyName;
    // A special key shows its name followed by the hex code in brackets, as " (#21)" for vk 0x21.
    if (IsSpecialKey(vk))
        text += QLatin1String(" (#") + HexCode(vk) + u')';
    return text;
}

} // namespace tarnel
