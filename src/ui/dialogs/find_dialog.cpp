/*
 * Builds the Find dialog from the D1540 entries of the text table and prefills it with the given
 * text, direction and match-case state. The Find button reports the current choices through
 * findNext but leaves the dialog open, so each further press searches again. Cancel ends it. The
 * dialog is window-modal and deletes itself once closed, so no caller may keep its pointer past
 * that.
 */
#include "ui/dialogs/find_dialog.h"

#include "ui/ui_text_table.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarnel {

namespace {

constexpr int kMaxFindText = 255;

QString Text(const UiTextTable& texts, const char* id) {
    // Keys have the form "D1540/<id>", so "caption" reads "D1540/caption".
    return texts.text(QStringLiteral("D1540/") + QLatin1String(id));
}

} // namespace

FindDialog::FindDialog(const UiTextTable& texts, const QString& text, bool down, bool matchCase,
                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("d1540"));
    setWindowTitle(Text(texts, "caption"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label = new QLabel(Text(texts, "1152"), this);
    m_edit = new QLineEdit(text, this);
    m_edit->setObjectName(QStringLiteral("c1152"));
    // Text longer than 255 characters is cut off.
    m_edit->setMaxLength(kMaxFindText);
    // Selecting the prefilled text lets the first keystroke replace it.
    m_edit->selectAll();
    label->setBuddy(m_edit);
    m_matchCase = new QCheckBox(Text(texts, "1041"), this);
    m_matchCase->setObjectName(QStringLiteral("c1041"));
    m_matchCase->setChecked(matchCase);
    auto* direction = new QGroupBox(Text(texts, "1072"), this);
    auto* up = new QRadioButton(Text(texts, "1056"), direction);
    up->setObjectName(QStringLiteral("c1056"));
    m_down = new QRadioButton(Text(texts, "1057"), direction);
    m_down->setObjectName(QStringLiteral("c1057"));
    (down ? m_down : up)->setChecked(true);
    auto* directionRow = new QHBoxLayout(direction);
    directionRow->addWidget(up);
    directionRow->addWidget(m_down);
    auto* find = new QPushButton(Text(texts, "1"), this);
    find->setObjectName(QStringLiteral("c1"));
    // Return presses Find instead of closing the dialog.
    find->setDefault(true);
    auto* cancel = new QPushButton(Text(texts, "2"), this);
    cancel->setObjectName(QStringLiteral("c2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1, 1, 2);
    grid->addWidget(find, 0, 3);
    grid->addWidget(m_matchCase, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(cancel, 1, 3);

    connect(find, &QPushButton::clicked, this,
            [this] { emit findNext(m_edit->text(), m_down->isChecked(), m_matchCase->isChecked()); });
    // Result code 2 marks a cancel.
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
}

} // namespace tarnel
