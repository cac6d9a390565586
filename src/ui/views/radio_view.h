#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tarnel {

class Application;
class OwnerListBox;
class UiTextTable;

// The internet radio view (view 3): a line for a stream address with Go, the favourite stations, the
// buttons, its own menu bar (URL and the "x" that closes it) and the list's context menu.
class RadioView final : public QWidget {
    Q_OBJECT
public:
    // The view's commands: 2801 Go, 2802 Connect, 2803 Open homepage, 2804 Auto-return, 2805 Add, 2806 Edit,
    // 2807 Remove, 2808 Return, 2899 close.
    using CommandHandler = std::function<void(int command)>;

    RadioView(Application& app, const UiTextTable& texts, CommandHandler handler, QWidget* parent);

    // The favourites as they stand now: `select` >= 0 selects that line alone with the caret on it,
    // otherwise the selection stays where it was.
    void refill(int select);
    // Selects the favourites of the stream that plays.
    void selectPlayingStation();
    void updateButtons();

    QLineEdit* urlEdit() const { return m_url; }
    OwnerListBox* list() const { return m_list; }
    QCheckBox* autoReturn() const { return m_autoReturn; }
    const QList<QMenu*>& barMenus() const { return m_barMenus; }
    QToolButton* closeButton() const { return m_close; }
    QMenu* contextMenu() const { return m_context; }
    std::vector<int> selectedStations() const;
    // The caret line when it is selected, else -1.
    int caretStation() const;
    void popupContextMenu(QPoint globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QMenu* buildMenu(const QString& name, const UiTextTable& texts);
    int captionWidth(int row) const;

    Application& m_app;
    CommandHandler m_handler;
    QLabel* m_icon = nullptr;
    QLabel* m_caption = nullptr;
    QLineEdit* m_url = nullptr;
    QPushButton* m_go = nullptr;
    OwnerListBox* m_list = nullptr;
    std::vector<QPushButton*> m_buttons; // Connect, Open homepage, Add, Edit, Remove, Return
    QCheckBox* m_autoReturn = nullptr;
    QList<QMenu*> m_barMenus;
    QMenu* m_context = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace tarnel
