/*
 * Runs Xvfb as a child process for the tests and learns its display from the number the server
 * writes. It then reaches that display two ways: xdotool as a separate process with DISPLAY set,
 * and short-lived xcb connections that send a close request to a window or read the keyboard lock
 * lights. Each xcb path opens its own connection, closes it through ConnectionCloser on every
 * return and frees each reply with ReplyFree. The display stays empty when the tools are missing,
 * the server does not start or no number arrives.
 */
#include "support/private_x_server.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
// The keyboard extension's header names a field of a C struct "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tarnel::test {

namespace {

// Used for every connection, including one in an error state, which still has to be disconnected.
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// xcb replies are allocated with malloc and released with free.
struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};

// only_if_exists is 0, so the server creates the atom if it has none; no reply gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, ReplyFree> reply(
        xcb_intern_atom_reply(c, cookie, nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

PrivateXServer::PrivateXServer() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return;
    // -displayfd 1: the server picks a free display and writes its number to standard output. -noreset:
    // it does not start over (refusing connections meanwhile) each time its last client goes.
    // Its warnings would fill a pipe nobody reads while the tests run, and a server blocked on writing
    // them answers no client.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // -nolisten tcp keeps the server to local connections; screen 0 is 1024x768 at 24 bits per
    // pixel.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24")});
    if (!m_server.waitForStarted(5000))
        return;
    // Up to 100 waits of 100 ms for a whole line, since the number is written only once the server
    // is ready.
    for (int i = 0; i < 100 && !m_server.canReadLine(); ++i)
        m_server.waitForReadyRead(100);
    // Trimmed to drop the newline, e.g. "5\n" becomes display ":5".
    const QByteArray number = m_server.readLine().trimmed();
    if (!number.isEmpty())
        m_display = ":" + number;
}

// The server gets SIGTERM and up to 5 s to end, and only while it is still running.
PrivateXServer::~PrivateXServer() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
}

bool PrivateXServer::xdotool(const QStringList& args, QByteArray* output) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // Success needs a finish within 10 s, a normal exit and exit code 0; the output is handed back
    // even on failure.
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output != nullptr)
        *output = p.readAllStandardOutput();
    return ok;
}

bool PrivateXServer::closeWindow(quint32 window) const {
    const std::unique_ptr<xcb_connection_t, ConnectionCloser> c(xcb_connect(m_display.constData(), nullptr));
    if (c == nullptr || xcb_connection_has_error(c.get()) != 0)
        return false;
    // A WM_PROTOCOLS message with WM_DELETE_WINDOW in the first data word and CurrentTime in the
    // second is what a window manager's close button sends.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(c.get(), "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c.get(), "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask delivers the event to the client that created the window.
    xcb_send_event(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A positive flush only means the request was written, not that the window closed.
    return xcb_flush(c.get()) > 0;
}

QByteArray PrivateXServer::lockLights() const {
    const std::unique_ptr<xcb_connection_t, ConnectionCloser> c(xcb_connect(m_display.constData(), nullptr));
    if (c == nullptr || xcb_connection_has_error(c.get()) != 0)
        return {};
    const std::unique_ptr<xcb_xkb_use_extension_reply_t, ReplyFree> use(
        xcb_xkb_use_extension_reply(c.get(), xcb_xkb_use_extension(c.get(), 1, 0), nullptr));
    if (use == nullptr || use->supported == 0)
        return {};
    // Which light each name is, from the keymap; whether it burns, from the core protocol's LED mask.
    QByteArray shown;
    const std::unique_ptr<xcb_get_keyboard_control_reply_t, ReplyFree> control(
        xcb_get_keyboard_control_reply(c.get(), xcb_get_keyboard_control(c.get()), nullptr));
    if (control == nullptr)
        return {};
    for (const char* name : {"Num Lock", "Caps Lock", "Scroll Lock"}) {
        const std::unique_ptr<xcb_xkb_get_named_indicator_reply_t, ReplyFree> indicator(
            xcb_xkb_get_named_indicator_reply(
                c.get(),
                xcb_xkb_get_named_indicator(c.get(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                            XCB_XKB_ID_DFLT_XI_ID, Atom(c.get(), name)),
                nullptr));
        // Any light the keymap does not name makes the whole answer empty rather than partly
        // filled.
        if (indicator == nullptr || indicator->found == 0)
            return {};
        // The indicator's index picks its bit in led_mask, e.g. index 1 reads bit 0x2; a lit light
        // adds its name's first letter and an unlit one '-', in the order Num, Caps, Scroll.
        shown += (control->led_mask >> indicator->ndx & 1) != 0 ? name[0] : '-';
    }
    return shown;
}

} // namespace tarnel::test
