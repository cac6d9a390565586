/*
 * A plain main window whose centre is one status label. A close request is ignored and only runs
 * the onClose callback. Status text has its CR-LF and lone CR line ends turned into LF.
 */
#include "ui/main_window.h"

#include <QCloseEvent>

namespace tarnel {

MainWindow::MainWindow(std::function<void()> onClose) : m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("TarnelPlayerWindow"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_status);
    resize(480, 360);
}

void MainWindow::setStatusText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_status->setText(shown);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_onClose)
        m_onClose();
}

} // namespace tarnel
