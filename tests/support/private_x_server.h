#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace tarnel::test {

// A private X server (Xvfb) for a test program, so what the tests do never reaches a real desktop. Its
// display stays empty where Xvfb or xdotool is not installed or the server did not start.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const QByteArray& display() const { return m_display; }
    // Runs xdotool on this server; true when it succeeded. Its standard output goes to `output`.
    bool xdotool(const QStringList& args, QByteArray* output = nullptr) const;
    // Asks top-level window `window` to close, as a window manager's close button does.
    bool closeWindow(quint32 window) const;
    // The keyboard's Num, Caps and Scroll Lock lights as the server's keyboard control reports them, e.g.
    // "N-S"; empty when the server cannot tell.
    QByteArray lockLights() const;

private:
    QProcess m_server;
    QByteArray m_display;
};

} // namespace tarnel::test
