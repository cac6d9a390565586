/*
 * Builds the dialog that adds or edits a favourite station: a form with three labelled line edits,
 * and OK and Cancel buttons. The `edit` flag selects the 2810 object name and caption instead of
 * 2800. The getters return trimmed text. accept keeps the dialog open until the address is not
 * empty.
 */
#include "ui/dialogs/favourite_dialog.h"

#include "ui/ui_text_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnel {

namespace {
// Minimum width of each of the three fields.
constexpr int kMinimumFieldWidth = 360;
}

FavouriteDialog::FavouriteDialog(const UiTextTable& texts, bool edit, QWidget* parent) : QDialog(parent) {
    setObjectName(edit ? QStringLiteral("d2810") : QStringLiteral("d2800"));
    setWindowTitle(texts.text(edit ? QStringLiteral("D2810/caption") : QStringLiteral("D2800/caption")));
    // Field and button labels always come from the D2800 section; only the window caption differs
    // when editing.
    const auto text = [&texts](int id) { return texts.text(QStringLiteral("D2800/%1").arg(id)); };

    auto* form = new QFormLayout;
    // The lambda stores the new edit in the member passed by reference and names it "c" plus the
    // id. Making it the label's buddy lets the label's shortcut focus the field.
    const auto field = [&](int id, QLineEdit*& edit) {
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("c%1").arg(id));
        edit->setMinimumWidth(kMinimumFieldWidth);
        auto* label = new QLabel(text(id), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    field(2801, m_caption);
    field(2800, m_url);
    field(2802, m_homepage);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(text(2808), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("c2808"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(2809), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("c2809"));
    // The accepted signal goes to the overridden accept, so the address check applies to both the
    // OK button and Enter.
    connect(buttons, &QDialogButtonBox::accepted, this, &FavouriteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FavouriteDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The caption field has focus when the dialog opens.
    m_caption->setFocus();
}

void FavouriteDialog::setFields(const QString& caption, const QString& url, const QString& homepage) {
    m_caption->setText(caption);
    m_url->setText(url);
    m_homepage->setText(homepage);
}

QString FavouriteDialog::caption() const {
    return m_caption->text().trimmed();
}

QString FavouriteDialog::url() const {
    return m_url->text().trimmed();
}

QString FavouriteDialog::homepage() const {
    return m_homepage->text().trimmed();
}

void FavouriteDialog::accept() {
    // url() is trimmed, so an address made only of spaces counts as empty.
    if (url().isEmpty()) {
        m_url->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace tarnel
