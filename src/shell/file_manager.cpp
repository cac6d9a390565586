/*
 * Reveals a file in the desktop's file manager over the session bus and falls back to opening its
 * folder with xdg-open; OpenWithDesktop starts the handler detached and only reports whether it
 * started.
 */
#include "shell/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tarnel {

void ShowInFileManager(const QString& path) {
    if (path.isEmpty())
        return;
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    // Waits at most 3 seconds; an error reply and a timeout both fall through to opening the
    // containing folder, and whether that start worked is not checked.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    // The path goes to the handler as one argument, never through a shell.
    OpenWithDesktop(QFileInfo(path).absolutePath());
}

bool OpenWithDesktop(const QString& path) {
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
}

} // namespace tarnel
