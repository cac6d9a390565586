#pragma once

#include "playlist/playlist_ports.h"
#include "ui/ui_text_table.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace tarnel {

class Application;
class FindDialog;
class MainWindow;
class QuickFindView;

// The widgets of the playlist search: the quick-find panel as view 1 of the main window and the find dialog.
class SearchScreen final : public SearchViewPort {
public:
    SearchScreen(Application& app, std::function<MainWindow*()> window);
    ~SearchScreen() override;
    SearchScreen(const SearchScreen&) = delete;
    SearchScreen& operator=(const SearchScreen&) = delete;

    // The main window's factory for view 1.
    QWidget* createPanel(QWidget* parent);

    // SearchViewPort
    bool panelOpen() const override { return !m_panel.isNull(); }
    void showPanel() override;
    void resultsChanged() override;
    bool openFindDialog() override;

private:
    void closePanel();
    void findFromDialog(const QString& text, bool down, bool matchCase);

    Application& m_app;
    std::function<MainWindow*()> m_window;
    UiTextTable m_texts;
    QPointer<QuickFindView> m_panel;
    QPointer<FindDialog> m_dialog;
    int m_viewBefore = 0;
};

} // namespace tarnel
