#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarnel {

class Application;
class OwnerListBox;

// The quick-find panel (view 1): terms typed into a lower-case edit box filter the playlist; the results are
// listed by title and can be selected in the playlist or played.
class QuickFindView final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int slot)> runAction; // a playlist command, as the user's
        std::function<void()> close;             // back to the view shown before
        std::function<void(QPoint)> contextMenu; // the results' context menu, acting on the playlist
    };

    QuickFindView(Application& app, Hooks hooks, QWidget* parent);
    ~QuickFindView() override;

    // The results, the message row or the stale state changed.
    void showResults();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasResults() const;
    void transferSelection();
    void play();
    void select();
    void defaultAction();
    void contextMenu(QPoint globalPos);

    Application& m_app;
    Hooks m_hooks;
    QLineEdit* m_edit = nullptr;
    OwnerListBox* m_list = nullptr;
    QCheckBox* m_autoPlay = nullptr;
    QCheckBox* m_autoClose = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_return = nullptr;
    bool m_listHoldsResults = false; // the list shows results, not the message row
};

} // namespace tarnel
