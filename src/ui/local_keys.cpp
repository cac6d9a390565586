/*
 * Turns key presses and the mouse back and forward buttons inside the main window into local
 * actions, through an event filter on the whole application. EditsText keeps typing in text fields
 * out of it, and inMainWindow keeps other top-level windows out. Each accepted input is mapped to
 * a virtual key and handed to HandleLocalKey; the event is swallowed only when that reports an
 * action. LayoutKeyName and ScreenKeyDisplayNames give the names the current keyboard layout shows
 * for those virtual keys.
 */
#include "ui/local_keys.h"

#include "actions/local_key_input.h"
#include "app/application.h"
#include "config/virtual_keys.h"
#include "ui_model/shortcut_texts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarnel {

namespace {

// Typing into a field must not run the actions bound to letters.
bool EditsText(const QObject* watched) {
    if (qobject_cast<const QLineEdit*>(watched) || qobject_cast<const QTextEdit*>(watched) ||
        qobject_cast<const QPlainTextEdit*>(watched) || qobject_cast<const QAbstractSpinBox*>(watched))
        return true;
    // A combo box takes text only when it is editable; a plain drop-down still lets letter keys
    // run actions.
    const auto* combo = qobject_cast<const QComboBox*>(watched);
    return combo && combo->isEditable();
}

} // namespace

// The filter's parent is the main window, so the filter is deleted together with it.
LocalKeyFilter::LocalKeyFilter(Application& app, QWidget& mainWindow)
    : QObject(&mainWindow), m_app(app), m_mainWindow(mainWindow) {}

bool LocalKeyFilter::inMainWindow(QObject* watched) const {
    // Objects that are not widgets fail the cast and are ignored, as are widgets in dialogs or
    // other top-level windows.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == &m_mainWindow;
}

bool LocalKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (!inMainWindow(watched) || EditsText(watched))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad flag lets keypad keys map to their own virtual keys; 0 means the key has no
        // mapping, and the widget keeps it.
        const int vk = VirtualKeyFromQtKey(key->key(), key->modifiers() & Qt::KeypadModifier);
        if (vk == 0)
            return false;
        // Ctrl and Shift as they are held now, like the rest of the keyboard handling.
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        const LocalKeyResult result = HandleLocalKey(m_app, vk, held & Qt::ShiftModifier,
                                                     held & Qt::ControlModifier, key->isAutoRepeat());
        // Any result other than Action lets the event go on to its widget.
        return result == LocalKeyResult::Action;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (!inMainWindow(watched))
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const int vk = mouse->button() == Qt::BackButton      ? kMouseBackKey
                       : mouse->button() == Qt::ForwardButton ? kMouseForwardKey
                                                              : 0;
        if (vk == 0)
            return false;
        // Mouse buttons do not repeat, so false is passed for auto-repeat.
        const Qt::KeyboardModifiers held = mouse->modifiers();
        return HandleLocalKey(m_app, vk, held & Qt::ShiftModifier, held & Qt::ControlModifier, false) ==
               LocalKeyResult::Action;
    }
    return false;
}

void InstallLocalKeys(Application& app, QWidget& mainWindow) {
    // On the application, so that every view of the window (present and future) is covered.
    qApp->installEventFilter(new LocalKeyFilter(app, mainWindow));
}

QString LayoutKeyName(int vk) {
    const int qtKey = QtKeyForVirtualKey(vk);
    if (qtKey == 0)
        return {};
    return QKeySequence(qtKey).toString(QKeySequence::NativeText);
}

KeyDisplayNames ScreenKeyDisplayNames(const StringTable& strings) {
    return DisplayNamesFromStrings(strings, LayoutKeyName);
}

} // namespace tarnel
