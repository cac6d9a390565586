#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tarnel {

class Application;
class OwnerListBox;
class UiTextTable;

// The Timers view (view 2): every timer with its remaining time, the five buttons, its own menu bar
// (File, Timers and the "x" that closes it) and the list's context menu.
class TimersView final : public QWidget {
    Q_OBJECT
public:
    // The view's commands: 2600 Add, 2601 Edit, 2602 Remove, 2603 Remove all, 2604 Return, 2608 Load,
    // 2609 Save, 2699 close.
    using CommandHandler = std::function<void(int command)>;

    TimersView(Application& app, const UiTextTable& texts, CommandHandler handler, QWidget* parent);

    // The list as it stands now, the selection kept on the same index.
    void refill();
    // Greys or restores the buttons and the menu bar.
    void setBusy(bool busy);
    void updateClock();
    void updateButtons();

    OwnerListBox* list() const { return m_list; }
    const QList<QMenu*>& barMenus() const { return m_barMenus; }
    QToolButton* closeButton() const { return m_close; }
    QMenu* contextMenu() const { return m_context; }
    // The timers chosen in the list, ascending.
    std::vector<int> selectedTimers() const;
    int anchorTimer() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QMenu* buildMenu(const QString& name, const std::vector<int>& ids, const UiTextTable& texts);
    void computeColumns();
    void popupContextMenu(QPoint globalPos);

    Application& m_app;
    CommandHandler m_handler;
    QLabel* m_caption = nullptr;
    OwnerListBox* m_list = nullptr;
    std::vector<QPushButton*> m_buttons;
    QList<QMenu*> m_barMenus;
    QMenu* m_context = nullptr;
    QToolButton* m_close = nullptr;
    std::vector<int> m_columns; // x of each column after the first
    bool m_busy = false;
};

} // namespace tarnel
