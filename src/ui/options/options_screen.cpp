/*
 * Runs the options dialog modally over the owner widget, reloading its texts when the language
 * changed; until setIntegration supplies one, the unconnected integration, which logs through the
 * application, serves the dialog.
 */
#include "ui/options/options_screen.h"

#include "app/application.h"
#include "base/modal_operation.h"
#include "ui/options/options_sheet.h"

namespace tarnel {

OptionsScreen::OptionsScreen(Application& app, std::function<QWidget*()> owner)
    : m_app(app), m_owner(std::move(owner)), m_unconnected([&app](const QString& line) { app.log(line); }),
      m_integration(&m_unconnected) {}

void OptionsScreen::setIntegration(OptionsIntegration* integration) {
    m_integration = integration != nullptr ? integration : &m_unconnected;
}

OptionsSheet* OptionsScreen::sheet() const {
    return m_sheet;
}

void OptionsScreen::showOptions(const QString& caption) {
    if (m_sheet)
        return;
    if (m_texts.language() != m_app.strings.language() || !m_texts.has(QStringLiteral("D3100/caption")))
        m_texts.load(m_app.strings.language());
    const ModalOperation modal(m_app.shell.modalDepth);
    OptionsSheet sheet(m_app, m_texts, *m_integration, caption, m_owner());
    // m_sheet blocks a second dialog and goes null by itself when the stack-held sheet is
    // destroyed at return.
    m_sheet = &sheet;
    sheet.exec();
}

} // namespace tarnel
