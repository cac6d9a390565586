#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tarnel {

class UiTextTable;

// Find: a text to look for in the playlist's titles, a direction and the match-case box (which the search
// ignores: titles are always compared without case). The main window waits while it is open.
class FindDialog final : public QDialog {
    Q_OBJECT
public:
    FindDialog(const UiTextTable& texts, const QString& text, bool down, bool matchCase, QWidget* parent);

signals:
    void findNext(const QString& text, bool down, bool matchCase);

private:
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QRadioButton* m_down = nullptr;
};

} // namespace tarnel
