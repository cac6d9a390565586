#pragma once

#include <QDialog>

class QLineEdit;

namespace tarnel {

class UiTextTable;

// Adds (2800) or edits (2810) a favourite station: its caption, stream address and homepage. OK with an
// empty address keeps the dialog open with the address field focused.
class FavouriteDialog final : public QDialog {
    Q_OBJECT
public:
    FavouriteDialog(const UiTextTable& texts, bool edit, QWidget* parent);

    void setFields(const QString& caption, const QString& url, const QString& homepage);
    QString caption() const;
    QString url() const; // trimmed
    QString homepage() const;

    QLineEdit* captionEdit() const { return m_caption; }
    QLineEdit* urlEdit() const { return m_url; }
    QLineEdit* homepageEdit() const { return m_homepage; }

    void accept() override;

private:
    QLineEdit* m_caption = nullptr;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_homepage = nullptr;
};

} // namespace tarnel
