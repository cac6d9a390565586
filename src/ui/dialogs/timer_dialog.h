#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace tarnel {

class Application;
class OwnerListBox;
class UiTextTable;

// The timer settings dialog: the time, the description and up to 24 events of one timer. OK stores the
// timer in the list (after its checks); the dialog ends with 2790 then, with 2 when cancelled.
class TimerDialog final : public QDialog {
    Q_OBJECT
public:
    // `index`: the timer edited, -1 for a new one.
    TimerDialog(Application& app, const UiTextTable& texts, int index, QWidget* parent);

    struct Event {
        int code = 0;
        QString file;
    };
    const std::vector<Event>& events() const { return m_events; }
    // Adds the event of the available list's selected line (asking for its file where it takes one).
    void addSelected();
    // Adds a dropped file as the event its type calls for; false when it is of no such type.
    bool addDroppedFile(const QString& path);
    // Runs the checks and stores the timer; false (dialog still open) when a check refused it.
    bool apply();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString askFile(int code, const QString& current, QWidget* anchor);
    QString chooseFromPopup(int kind, QWidget* anchor);
    void appendEvent(int code, const QString& file);
    void removeSelected();
    void move(int by);
    void changeFile();
    void selectEvent(int row);
    void updateButtons();
    void updatePerformedColumns();
    QString performedName(const Event& e) const;

    Application& m_app;
    const UiTextTable& m_texts;
    int m_index;
    std::vector<Event> m_events;
    QTimeEdit* m_time = nullptr;
    QLineEdit* m_description = nullptr;
    OwnerListBox* m_available = nullptr;
    OwnerListBox* m_performed = nullptr;
    QLabel* m_file = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_change = nullptr;
    int m_nameColumn = 0;
};

} // namespace tarnel
