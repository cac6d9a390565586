#pragma once

#include "config/key_bindings.h"
#include "ui/ui_text_table.h"
#include "ui_model/options_controls.h"
#include "ui_model/options_effects.h"

#include <QDialog>
#include <QHash>
#include <array>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QTabWidget;

namespace tarnel {

class Application;
class OwnerListBox;

// The options dialog: five pages in tabs, each built when it is first shown; OK and Apply store the pages
// that were built, Cancel stores nothing. Controls carry the object names "c<id>", pages "d<page>".
class OptionsSheet final : public QDialog {
    Q_OBJECT
public:
    OptionsSheet(Application& app, const UiTextTable& texts, OptionsIntegration& integration,
                 const QString& caption, QWidget* parent);

    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* applyButton() const { return m_apply; }
    // Stores every built page and runs what follows; Apply is disabled again.
    void apply();
    // The keyboard page's "Bind..." for a slot, as the list's button does it.
    void bindSlot(int slot);

    void accept() override;

private:
    QString text(int page, const QString& control) const;
    void buildPage(int index);
    QWidget* buildInterface(QWidget* page);
    QWidget* buildPlayback(QWidget* page);
    QWidget* buildFileFormats(QWidget* page);
    QWidget* buildKeyboard(QWidget* page);
    QWidget* buildMiscellaneous(QWidget* page);

    // Table controls: created, registered under their number and filled.
    QCheckBox* check(QWidget* page, int id);
    QCheckBox* threeState(QWidget* page, int id);
    QComboBox* combo(QWidget* page, int id);
    QWidget* upDown(QWidget* page, int id);
    QPushButton* button(QWidget* page, int pageId, int id);
    void fill(const OptionControl& control, QWidget* widget);
    int valueOf(const OptionControl& control, const QWidget* widget) const;
    void changed();

    void fillDevices(bool refresh);
    void fillSoundFonts(bool rescan);
    void followTrayChecks();
    void followEndAfterRow(int row);
    void fileTypeClicked(std::size_t group, QCheckBox* box);
    void showFileTypeStates();
    void keyListMenu(int row, QPoint globalPos);
    void unbindSlot(int slot);
    void resetKeys();
    void keysChanged();
    void reopenSoundSystem(bool cdLive, bool soundFontLive);

    Application& m_app;
    const UiTextTable& m_texts;
    OptionsIntegration& m_integration;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_apply = nullptr;
    std::array<bool, std::size(kOptionPages)> m_built{};
    QHash<int, QWidget*> m_controls;
    bool m_filling = false;

    // Working copies while the dialog is open.
    KeyBindings m_keys;
    bool m_keysChanged = false;
    QString m_usedTypes;
    std::vector<FileTypeGroup> m_groups;
    std::vector<QCheckBox*> m_groupBoxes;
    QStringList m_soundFontFiles;
    int m_shownSoundFont = -1;
    int m_shownDevice = -1;
    OwnerListBox* m_keyList = nullptr;
};

// The key capture box: the first key that is not a modifier, with Shift and Ctrl as held; Escape aborts.
class KeyCaptureBox final : public QDialog {
public:
    KeyCaptureBox(const UiTextTable& texts, QWidget* parent);
    // The binding code taken; 0 when aborted.
    int code() const { return m_code; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_code = 0;
};

} // namespace tarnel
