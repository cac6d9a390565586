#pragma once

#include "radio/radio.h"
#include "ui/ui_text_table.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace tarnel {

class Application;
class FavouriteDialog;
class MainWindow;
class RadioView;

// The widgets of the internet radio: the radio view as view 3 of the main window, the favourite dialogs,
// and the desktop's browser and clipboard for homepages.
class RadioScreen final : public RadioScreenPort {
public:
    using UrlOpener = std::function<bool(const QString& url)>;

    RadioScreen(Application& app, std::function<MainWindow*()> window);
    ~RadioScreen() override;
    RadioScreen(const RadioScreen&) = delete;
    RadioScreen& operator=(const RadioScreen&) = delete;

    // The main window's factory for view 3.
    QWidget* createView(QWidget* parent);
    RadioView* view() const;
    FavouriteDialog* dialog() const;
    // The view's commands (2801..2808, 2899), as its buttons, menus and keys give them.
    void command(int command);
    // Where homepages go; the desktop's browser unless a test says otherwise.
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    // RadioScreenPort
    bool viewShown() const override { return !m_view.isNull(); }
    void showView() override;
    void closeView() override;
    void refillView(int select) override;
    bool openUrl(const QString& url) override;
    void copyToClipboard(const QString& text) override;

private:
    void loadTexts();
    void connected(bool ok);
    void editFavourite(int index);

    Application& m_app;
    std::function<MainWindow*()> m_window;
    UiTextTable m_texts;
    QPointer<RadioView> m_view;
    QPointer<FavouriteDialog> m_dialog;
    UrlOpener m_opener;
};

} // namespace tarnel
