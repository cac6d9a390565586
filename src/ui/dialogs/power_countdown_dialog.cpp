#include "ui/dialogs/power_countdown_dialog.h"

#include "app/application.h"
#include "base/modal_operation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnel {

// Shows the power countdown as a modal dialog whose progress and closing are driven from outside
// while it runs. Construction registers the object as app.power.screen. runCountdown then blocks
// in exec, and during that time setCountdownProgress and closeCountdown reach the dialog through
// m_dialog and m_bar. Outside that span both calls do nothing.
PowerCountdownScreen::PowerCountdownScreen(Application& app, std::function<QWidget*()> owner)
    : m_app(app), m_owner(std::move(owner)) {
    app.power.screen = this;
}

PowerCountdownScreen::~PowerCountdownScreen() {
    // Clears the registration only if no other screen has replaced this one.
    if (m_app.power.screen == this)
        m_app.power.screen = nullptr;
}

void PowerCountdownScreen::runCountdown(const QString& caption) {
    // Reloads the strings when the language has changed or the table lacks the countdown line.
    if (m_texts.language() != m_app.strings.language() || !m_texts.has(QStringLiteral("D2950/2951")))
        m_texts.load(m_app.strings.language());
    QDialog dialog(m_owner());
    dialog.setObjectName(QStringLiteral("PowerCountdown"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* line = new QLabel(ShownText(m_texts.text(QStringLiteral("D2950/2951"))), &dialog);
    layout->addWidget(line);
    auto* bar = new QProgressBar(&dialog);
    bar->setObjectName(QStringLiteral("c2950"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setMinimumWidth(320);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* cancel =
        buttons->addButton(m_texts.text(QStringLiteral("D2950/2959")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("c2959"));
    cancel->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    buttons->setCenterButtons(true);

    m_dialog = &dialog;
    m_bar = bar;
    // The modal depth is held for exactly the span of exec.
    const ModalOperation modal(m_app.shell.modalDepth);
    dialog.exec();
    // Cleared so that progress and close calls made after the dialog has gone are ignored.
    m_dialog = nullptr;
    m_bar = nullptr;
}

void PowerCountdownScreen::setCountdownProgress(int percent) {
    if (m_bar != nullptr)
        m_bar->setValue(percent);
}

void PowerCountdownScreen::closeCountdown() {
    // Accepting ends exec normally. Cancel, Escape and the close box reject instead.
    if (m_dialog != nullptr)
        m_dialog->accept();
}

} // namespace tarnel
