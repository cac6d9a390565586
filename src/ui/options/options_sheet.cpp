/*
 * Builds the tabbed options dialog, one tab per option page, each page built the first time its
 * tab is shown. Table-driven controls are registered in m_controls by identifier and filled from
 * the settings; apply walks the option table and stores back the value of each control that was
 * built, collecting the effects to run. Key bindings and used file types are edited in copies and
 * written only on apply. m_filling keeps the Apply button off while code fills controls.
 * KeyCaptureBox grabs the keyboard and returns one key with Shift and Ctrl bits.
 */
#include "ui/options/options_sheet.h"

#include "actions/options_storing.h"
#include "app/application.h"
#include "base/modal_operation.h"
#include "config/virtual_keys.h"
#include "sound/sound_operations.h"
#include "ui/lists/owner_list_box.h"
#include "ui/local_keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace tarnel {

namespace {

// The description of action slot n is string 3700 + n.
constexpr int kActionNames = 3700;
constexpr int kCtrlName = 3980;
constexpr int kAltName = 3981;

// Object name "c<id>", by which controls without a member pointer, such as the reset button 3420,
// are found again.
QString NameOf(int id) {
    return QStringLiteral("c%1").arg(id);
}

// A three-state button shows its value by its caption as well.
void ShowThreeState(QCheckBox* box, const Application& app, int id, int value) {
    // The value is taken as Qt's check state: 0 unchecked, 1 partially checked, 2 checked.
    box->setCheckState(static_cast<Qt::CheckState>(value));
    box->setText(app.str(ThreeStateCaption(id, value)));
}

// The buddy makes the label's mnemonic move focus to its control.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

OptionsSheet::OptionsSheet(Application& app, const UiTextTable& texts, OptionsIntegration& integration,
                           const QString& caption, QWidget* parent)
    : QDialog(parent), m_app(app), m_texts(texts), m_integration(integration) {
    setObjectName(QStringLiteral("dOptions"));
    // Qt treats "[*]" in a title as the window-modified marker; doubling it keeps a literal "[*]"
    // of the caption visible.
    setWindowTitle(QString(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Working copies: bindings and used file types change only here until apply stores them.
    m_keys = app.settings.Keys;
    m_usedTypes = app.settings.UsedFileTypes;

    m_tabs = new QTabWidget(this);
    m_tabs->setUsesScrollButtons(false); // every page's tab in sight
    // Each tab starts as an empty container with a layout; buildPage adds the page's content
    // later.
    for (const int page : kOptionPages) {
        auto* container = new QWidget(m_tabs);
        container->setObjectName(QStringLiteral("d%1").arg(page));
        new QVBoxLayout(container);
        m_tabs->addTab(container, text(page, QStringLiteral("caption")));
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    m_apply->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &OptionsSheet::apply);
    // No button turns default by taking focus, so Enter always presses OK, made default below.
    for (QAbstractButton* b : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // Page 0 is built directly because the tab is already current; the connection follows so later
    // tab changes build their pages.
    buildPage(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, &OptionsSheet::buildPage);
}

// Texts are keyed "D<page>/<control>".
QString OptionsSheet::text(int page, const QString& control) const {
    return m_texts.text(QStringLiteral("D%1/").arg(page) + control);
}

// Signals raised while code fills controls do not enable Apply.
void OptionsSheet::changed() {
    if (!m_filling)
        m_apply->setEnabled(true);
}

// Each page is built at most once; m_filling covers the build so filling its controls leaves Apply
// off. Any page identifier other than the four named ones gets the Miscellaneous content.
void OptionsSheet::buildPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_built.size()) || m_built[static_cast<std::size_t>(index)])
        return;
    m_built[static_cast<std::size_t>(index)] = true;
    m_filling = true;
    QWidget* page = m_tabs->widget(index);
    QWidget* content = nullptr;
    switch (kOptionPages[index]) {
    case 3100:
        content = buildInterface(page);
        break;
    case 3200:
        content = buildPlayback(page);
        break;
    case 3300:
        content = buildFileFormats(page);
        break;
    case 3400:
        content = buildKeyboard(page);
        break;
    default:
        content = buildMiscellaneous(page);
        break;
    }
    page->layout()->addWidget(content);
    m_filling = false;
}

// Controls of the table.

QCheckBox* OptionsSheet::check(QWidget* page, int id) {
    // The identifier must be in the option table. The box is filled before its click is connected,
    // and clicked fires only on user interaction anyway.
    const OptionControl* c = FindOptionControl(id);
    auto* box = new QCheckBox(text(c->page, QString::number(id)), page);
    box->setObjectName(NameOf(id));
    m_controls.insert(id, box);
    fill(*c, box);
    connect(box, &QCheckBox::clicked, this, &OptionsSheet::changed);
    return box;
}

// The caption comes from fill through ShowThreeState; the stateChanged connection keeps it in step
// with each later state.
QCheckBox* OptionsSheet::threeState(QWidget* page, int id) {
    const OptionControl* c = FindOptionControl(id);
    auto* box = new QCheckBox(page);
    box->setObjectName(NameOf(id));
    box->setTristate(true);
    m_controls.insert(id, box);
    fill(*c, box);
    // Qt moves a three-state box unchecked -> indeterminate -> checked -> unchecked, as the values go.
    connect(box, &QCheckBox::stateChanged, this,
            [this, box, id](int state) { box->setText(m_app.str(ThreeStateCaption(id, state))); });
    // Only clicks mark a change; stateChanged also fires when code sets the state.
    connect(box, &QCheckBox::clicked, this, &OptionsSheet::changed);
    return box;
}

// Without a table entry the box stays empty but is still registered. currentIndexChanged also
// fires when code sets the index, which m_filling covers.
QComboBox* OptionsSheet::combo(QWidget* page, int id) {
    auto* box = new QComboBox(page);
    box->setObjectName(NameOf(id));
    m_controls.insert(id, box);
    if (const OptionControl* c = FindOptionControl(id)) {
        for (const int item : c->items)
            box->addItem(m_app.str(item));
        fill(*c, box);
    }
    connect(box, &QComboBox::currentIndexChanged, this, &OptionsSheet::changed);
    return box;
}

QWidget* OptionsSheet::upDown(QWidget* page, int id) {
    const OptionControl* c = FindOptionControl(id);
    auto* box = new QSpinBox(page);
    box->setObjectName(NameOf(id));
    // The range is set before the value so a value above the spin box's default maximum is not cut
    // down.
    box->setRange(c->min, c->max);
    m_controls.insert(id, box);
    fill(*c, box);
    connect(box, &QSpinBox::valueChanged, this, &OptionsSheet::changed);
    return box;
}

// Buttons are not registered in m_controls and hold no option value.
QPushButton* OptionsSheet::button(QWidget* page, int pageId, int id) {
    auto* b = new QPushButton(text(pageId, QString::number(id)), page);
    b->setObjectName(NameOf(id));
    b->setAutoDefault(false);
    return b;
}

// Moves a setting into a control: a check box is ticked for any nonzero value, a combo index is
// clamped to the table's min..max.
void OptionsSheet::fill(const OptionControl& control, QWidget* widget) {
    const int value = FillOptionValue(control, m_app.settings);
    switch (control.kind) {
    case OptionKind::Check:
        static_cast<QCheckBox*>(widget)->setChecked(value != 0);
        break;
    case OptionKind::ThreeState:
        ShowThreeState(static_cast<QCheckBox*>(widget), m_app, control.id, value);
        break;
    case OptionKind::Combo:
        static_cast<QComboBox*>(widget)->setCurrentIndex(std::clamp(value, control.min, control.max));
        break;
    case OptionKind::UpDown:
        static_cast<QSpinBox*>(widget)->setValue(value);
        break;
    }
}

// The reverse of fill: 1 or 0 for a check box, the check state 0..2 for a three-state box, the
// index or number otherwise.
int OptionsSheet::valueOf(const OptionControl& control, const QWidget* widget) const {
    switch (control.kind) {
    case OptionKind::Check:
        return static_cast<const QCheckBox*>(widget)->isChecked() ? 1 : 0;
    case OptionKind::ThreeState:
        return static_cast<int>(static_cast<const QCheckBox*>(widget)->checkState());
    case OptionKind::Combo:
        return static_cast<const QComboBox*>(widget)->currentIndex();
    case OptionKind::UpDown:
        return static_cast<const QSpinBox*>(widget)->value();
    }
    return 0;
}

// Interface.

QWidget* OptionsSheet::buildInterface(QWidget* page) {
    auto* content = new QWidget(page);
    auto* grid = new QGridLayout(content);
    int row = 0;
    QComboBox* doubleClick = combo(content, 3100);
    grid->addWidget(Label(text(3100, QStringLiteral("L3100")), doubleClick, content), row, 0);
    grid->addWidget(doubleClick, row++, 1);
    for (const int id : {3120, 3121, 3122, 3123})
        grid->addWidget(check(content, id), row++, 0, 1, 2);
    QComboBox* edge = combo(content, 3124);
    grid->addWidget(Label(text(3100, QStringLiteral("L3124")), edge, content), row, 0);
    grid->addWidget(edge, row++, 1);
    grid->addWidget(threeState(content, 3125), row++, 0, 1, 2);

    // The alternate analyzer: its caption tells whether the analyzer runs now, or that the keyboard lights
    // show it (and no display can be chosen).
    QCheckBox* alternate = check(content, 3160);
    const bool lights = m_app.lights.running;
    // The caption tells the case: 3162 while the keyboard lights run, else 3160 or 3161 depending
    // on spectrumAtStart; the box is usable only when layer query 4 is nonzero and the lights are
    // off.
    alternate->setText(m_app.str(lights ? 3162 : m_app.shell.spectrumAtStart ? 3160 : 3161));
    alternate->setEnabled(m_app.sound.layer.query(4) != 0 && !lights);
    grid->addWidget(alternate, row++, 0, 1, 2);

    auto* tray = new QGroupBox(text(3100, QStringLiteral("G3170")), content);
    auto* trayGrid = new QGridLayout(tray);
    QCheckBox* icon = check(tray, 3170);
    QCheckBox* minimise = check(tray, 3171);
    // Minimising to the tray is offered only while the tray is not hidden.
    minimise->setEnabled(!m_app.tray.hidden);
    trayGrid->addWidget(icon, 0, 0, 1, 2);
    trayGrid->addWidget(minimise, 1, 0, 1, 2);
    QComboBox* left = combo(tray, 3175);
    QComboBox* right = combo(tray, 3176);
    trayGrid->addWidget(Label(text(3100, QStringLiteral("L3175")), left, tray), 2, 0);
    trayGrid->addWidget(left, 2, 1);
    trayGrid->addWidget(Label(text(3100, QStringLiteral("L3176")), right, tray), 3, 0);
    trayGrid->addWidget(right, 3, 1);
    connect(icon, &QCheckBox::clicked, this, &OptionsSheet::followTrayChecks);
    connect(minimise, &QCheckBox::clicked, this, &OptionsSheet::followTrayChecks);
    // Sets the click combos' enabled state once for the values just filled.
    followTrayChecks();
    grid->addWidget(tray, row++, 0, 1, 2);

    QComboBox* windowState = combo(content, 3180);
    grid->addWidget(Label(text(3100, QStringLiteral("L3180")), windowState, content), row, 0);
    grid->addWidget(windowState, row++, 1);
    grid->addWidget(check(content, 3185), row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return content;
}

// The click actions matter only while there is an icon or the window goes into the tray.
void OptionsSheet::followTrayChecks() {
    // Both tray boxes are built on this page before the connections that call this, so both
    // lookups find a box.
    const bool on = static_cast<QCheckBox*>(m_controls.value(3170))->isChecked() ||
                    static_cast<QCheckBox*>(m_controls.value(3171))->isChecked();
    m_controls.value(3175)->setEnabled(on);
    m_controls.value(3176)->setEnabled(on);
}

// Playback.

QWidget* OptionsSheet::buildPlayback(QWidget* page) {
    // The device and soundfont combos are not table-driven: fillDevices and fillSoundFonts fill
    // them, and apply compares their index with the one shown at fill time.
    const Layer& layer = m_app.sound.layer;
    auto* content = new QWidget(page);
    auto* grid = new QGridLayout(content);
    int row = 0;

    auto* devices = new QComboBox(content);
    devices->setObjectName(NameOf(3200));
    m_controls.insert(3200, devices);
    QPushButton* refreshDevices = button(content, 3200, 3201);
    // Refreshing the device list is offered only when layer query 14 is 1.
    refreshDevices->setEnabled(layer.query(14) == 1);
    grid->addWidget(Label(text(3200, QStringLiteral("L3200")), devices, content), row, 0);
    grid->addWidget(devices, row, 1, 1, 2);
    grid->addWidget(refreshDevices, row++, 3);
    // Filled before the change connection, so the first fill cannot enable Apply.
    fillDevices(false);
    connect(devices, &QComboBox::currentIndexChanged, this, &OptionsSheet::changed);
    connect(refreshDevices, &QPushButton::clicked, this, [this] { fillDevices(true); });

    auto* soundFonts = new QComboBox(content);
    soundFonts->setObjectName(NameOf(3211));
    m_controls.insert(3211, soundFonts);
    QPushButton* refreshFonts = button(content, 3200, 3212);
    QLabel* fontLabel = Label(text(3200, QStringLiteral("3210")), soundFonts, content);
    fontLabel->setObjectName(NameOf(3210));
    grid->addWidget(fontLabel, row, 0);
    grid->addWidget(soundFonts, row, 1, 1, 2);
    grid->addWidget(refreshFonts, row++, 3);
    // With layer query 24 at zero the soundfont row stays empty and disabled.
    if (layer.query(24) != 0) {
        fillSoundFonts(false);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(fontLabel), static_cast<QWidget*>(soundFonts),
                           static_cast<QWidget*>(refreshFonts)})
            w->setEnabled(false);
    }
    connect(soundFonts, &QComboBox::currentIndexChanged, this, &OptionsSheet::changed);
    connect(refreshFonts, &QPushButton::clicked, this, [this] { fillSoundFonts(true); });

    for (const int id : {3205, 3206})
        grid->addWidget(check(content, id), row++, 0, 1, 4);
    QWidget* crossfade = upDown(content, 3220);
    grid->addWidget(Label(text(3200, QStringLiteral("L3220")), crossfade, content), row, 0);
    grid->addWidget(crossfade, row, 1);
    grid->addWidget(new QLabel(text(3200, QStringLiteral("seconds")), content), row++, 2);
    QWidget* intro = upDown(content, 3225);
    grid->addWidget(Label(text(3200, QStringLiteral("L3225")), intro, content), row, 0);
    grid->addWidget(intro, row, 1);
    grid->addWidget(new QLabel(text(3200, QStringLiteral("seconds")), content), row++, 2);
    grid->addWidget(check(content, 3230), row++, 0, 1, 4);

    // End after: which kinds of song can play at all decides which rows may be used.
    const bool trackers = !layer.text(17).isEmpty() || !layer.text(18).isEmpty();
    const bool streams = !layer.text(16).isEmpty();
    const bool cdAudio = layer.query(10) != 0;
    // The order follows kEndAfterRows: tracker songs, streams, CD audio. Tracker songs count as
    // playable when either text 17 or 18 is non-empty.
    const bool playable[] = {trackers, streams, cdAudio};
    for (std::size_t i = 0; i < std::size(kEndAfterRows); ++i) {
        QCheckBox* on = check(content, kEndAfterRows[i].check);
        QWidget* minutes = upDown(content, kEndAfterRows[i].minutes);
        on->setEnabled(playable[i]);
        grid->addWidget(on, row, 0);
        grid->addWidget(minutes, row, 1);
        grid->addWidget(new QLabel(text(3200, QStringLiteral("minutes")), content), row++, 2);
        const int r = static_cast<int>(i);
        // Each row's minutes follow its own check box, now and on every click.
        connect(on, &QCheckBox::clicked, this, [this, r] { followEndAfterRow(r); });
        followEndAfterRow(r);
    }

    QCheckBox* accurate = check(content, 3270);
    // Accurate seeking needs layer query 3 at 2 and playable streams.
    accurate->setEnabled(layer.query(3) == 2 && streams);
    grid->addWidget(accurate, row++, 0, 1, 4);
    QWidget* panning = upDown(content, 3276);
    QLabel* panLabel = Label(text(3200, QStringLiteral("L3276")), panning, content);
    panLabel->setObjectName(NameOf(3275));
    panLabel->setEnabled(trackers);
    panning->setEnabled(trackers);
    grid->addWidget(panLabel, row, 0);
    grid->addWidget(panning, row++, 1);
    QCheckBox* cdda = check(content, 3290);
    cdda->setEnabled(layer.query(0) == 2 && cdAudio);
    QCheckBox* jitter = check(content, 3291);
    // Uses the stored CDDA setting, not the box above, so ticking that box does not change this
    // one while the dialog is open.
    jitter->setEnabled(layer.query(1) == 2 && m_app.settings.CDDA && cdAudio && layer.query(0) != 0);
    grid->addWidget(cdda, row++, 0, 1, 4);
    grid->addWidget(jitter, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
    return content;
}

// The minutes are usable only when the row's check box is both enabled and ticked; a disabled row
// keeps them off even when ticked.
void OptionsSheet::followEndAfterRow(int row) {
    const EndAfterRow& r = kEndAfterRows[row];
    auto* on = static_cast<QCheckBox*>(m_controls.value(r.check));
    m_controls.value(r.minutes)->setEnabled(on->isEnabled() && on->isChecked());
}

void OptionsSheet::fillDevices(bool refresh) {
    auto* box = static_cast<QComboBox*>(m_controls.value(3200));
    const bool wasFilling = m_filling;
    m_filling = true;
    // On refresh the device already picked in the box is kept by its identifier; on first fill the
    // stored OutputDevice is looked for.
    const QString chosen = refresh && box->currentIndex() >= 0
                               ? m_app.sound.layer.deviceId(box->currentIndex())
                               : m_app.settings.OutputDevice;
    const DeviceChoice choice = FillDeviceCombo(m_app);
    box->clear();
    box->addItems(choice.labels);
    const int kept = m_app.sound.layer.deviceFromId(chosen);
    // Falls back to the list's own choice when the kept identifier is no longer in the new list.
    box->setCurrentIndex(kept >= 0 && kept < choice.labels.size() ? kept : choice.selected);
    box->setEnabled(choice.enabled);
    // The device in use, which apply compares with the box so that only a different choice is
    // taken.
    m_shownDevice = choice.selected;
    m_filling = wasFilling;
}

void OptionsSheet::fillSoundFonts(bool rescan) {
    auto* box = static_cast<QComboBox*>(m_controls.value(3211));
    const bool wasFilling = m_filling;
    m_filling = true;
    const SoundFontChoice choice = ListSoundFonts(m_app, rescan);
    // Read from the old file list before it is replaced, so a rescan keeps the soundfont picked in
    // the box.
    const QString chosen = rescan && box->currentIndex() >= 0 && box->currentIndex() < m_soundFontFiles.size()
                               ? m_soundFontFiles[box->currentIndex()]
                               : QString();
    m_soundFontFiles = choice.fileNames;
    box->clear();
    box->addItems(choice.labels);
    int selected = choice.selected;
    // Names are compared without regard to case; the last match wins.
    for (int i = 0; !chosen.isEmpty() && i < m_soundFontFiles.size(); ++i)
        if (m_soundFontFiles[i].compare(chosen, Qt::CaseInsensitive) == 0)
            selected = i;
    box->setCurrentIndex(selected);
    m_shownSoundFont = choice.selected;
    // A list of one entry leaves nothing to choose, so the box is disabled.
    box->setEnabled(choice.labels.size() > 1);
    m_filling = wasFilling;
}

// File formats.

QWidget* OptionsSheet::buildFileFormats(QWidget* page) {
    const Layer& layer = m_app.sound.layer;
    auto* content = new QWidget(page);
    auto* outer = new QVBoxLayout(content);
    outer->addWidget(check(content, 3301));
    // The groups come from the layer's three type lists and whether layer query 10 is 1.
    m_groups = FileTypeGroups(layer.text(16), layer.text(17), layer.text(18), layer.query(10) == 1);
    // Columns of equal width, as many as the widest caption lets fit.
    int widest = 0;
    for (const FileTypeGroup& g : m_groups)
        widest = std::max(widest, fontMetrics().horizontalAdvance(g.caption) + 32);
    // Example: a widest caption of 150 pixels gives 560 / 150 = 3 columns; the count stays within
    // 1..8.
    const int columns = std::clamp(560 / std::max(widest, 1), 1, 8);
    int heading = 0;
    QGridLayout* grid = nullptr;
    int index = 0;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const FileTypeGroup& g = m_groups[i];
        // A new heading opens a new label and grid and restarts the cell count, so groups of one
        // heading appear together only when they follow each other.
        if (g.heading != heading) {
            heading = g.heading;
            // A label without a buddy shows "&&" as is, so it is cut to a single "&".
            auto* label =
                new QLabel(m_app.str(heading).replace(QLatin1String("&&"), QLatin1String("&")), content);
            label->setObjectName(NameOf(heading));
            outer->addWidget(label);
            grid = new QGridLayout;
            for (int c = 0; c < columns; ++c)
                grid->setColumnStretch(c, 1);
            outer->addLayout(grid);
            index = 0;
        }
        auto* box = new QCheckBox(g.caption, content);
        // Box i is named 3310 + i and stays at index i of m_groupBoxes, parallel to m_groups.
        box->setObjectName(NameOf(3310 + static_cast<int>(i)));
        box->setTristate(true);
        grid->addWidget(box, index / columns, index % columns);
        ++index;
        m_groupBoxes.push_back(box);
        connect(box, &QCheckBox::clicked, this, [this, i, box] { fileTypeClicked(i, box); });
    }
    showFileTypeStates();
    outer->addStretch(1);
    return content;
}

// Every box is set from the working list, not from its own state.
void OptionsSheet::showFileTypeStates() {
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        m_groupBoxes[i]->setCheckState(
            static_cast<Qt::CheckState>(FileTypeGroupState(m_usedTypes, m_groups[i])));
}

void OptionsSheet::fileTypeClicked(std::size_t group, QCheckBox* /*box*/) {
    // The list decides the state, not Qt's own click order; the last used types cannot be removed.
    if (ToggleFileTypeGroup(m_usedTypes, m_groups[group]))
        changed();
    // Redrawn even when the toggle was refused, which undoes the state Qt gave the box on click.
    showFileTypeStates();
}

// Keyboard.

QWidget* OptionsSheet::buildKeyboard(QWidget* page) {
    auto* content = new QWidget(page);
    auto* layout = new QVBoxLayout(content);
    m_keyList = new OwnerListBox(OwnerListBox::SelectionMode::Single, content);
    m_keyList->setObjectName(NameOf(3400));
    // One row per action slot, headings and unused slots included; rows with an empty action name
    // are headings.
    m_keyList->appendRows(kActionCount);
    m_keyList->setRowHeight(fontMetrics().height() + 2);
    const KeyDisplayNames names = ScreenKeyDisplayNames(m_app.strings);
    // Headings are bold and drawn only when their text does not start with "#"; action rows are
    // indented and show the working binding on the right, so updateRows shows edits before they
    // are applied.
    m_keyList->setRowPainter([this, names](QPainter& p, const OwnerListBox::RowInfo& info) {
        const bool heading = ActionName(info.row).isEmpty();
        if (info.selected) {
            p.fillRect(info.rect, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        QFont font = p.font();
        font.setBold(heading);
        p.setFont(font);
        const QRect r = info.rect.adjusted(4, 0, -4, 0);
        // Unused slots between the groups have no text of their own and stay blank.
        const QString description = m_app.str(kActionNames + info.row);
        if (!heading)
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("    ") + description);
        else if (!description.startsWith(u'#'))
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, description);
        if (!heading)
            p.drawText(r, Qt::AlignVCenter | Qt::AlignRight,
                       FormatBindingForDisplay(info.row, m_keys[info.row], names));
    });
    connect(m_keyList, &OwnerListBox::dblClk, this, &OptionsSheet::bindSlot);
    m_keyList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_keyList, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        // A scroll area reports the position in its viewport's coordinates.
        keyListMenu(m_keyList->rowAt(pos), m_keyList->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(m_keyList, 1);

    auto* row = new QHBoxLayout;
    QPushButton* bind = button(content, 3400, 3405);
    QPushButton* unbind = button(content, 3400, 3406);
    QPushButton* reset = button(content, 3400, 3420);
    // Resetting is offered only while the bindings differ from the defaults.
    reset->setEnabled(!(m_keys == DefaultKeyBindings()));
    connect(bind, &QPushButton::clicked, this, [this] { bindSlot(m_keyList->caretIndex()); });
    connect(unbind, &QPushButton::clicked, this, [this] { unbindSlot(m_keyList->caretIndex()); });
    connect(reset, &QPushButton::clicked, this, &OptionsSheet::resetKeys);
    row->addWidget(bind);
    row->addWidget(unbind);
    row->addStretch(1);
    row->addWidget(reset);
    layout->addLayout(row);

    QCheckBox* global = check(content, 3410);
    // $C and $A in the caption become the localized names of Ctrl and Alt.
    global->setText(global->text()
                        .replace(QLatin1String("$C"), m_app.str(kCtrlName))
                        .replace(QLatin1String("$A"), m_app.str(kAltName)));
    layout->addWidget(global);
    return content;
}

void OptionsSheet::keyListMenu(int row, QPoint globalPos) {
    // Clicks outside any row, on a heading or on an unused slot open no menu.
    if (row < 0 || ActionName(row).isEmpty())
        return;
    // The row becomes selected and current so the buttons below act on the same row afterwards.
    m_keyList->setSel(row, true);
    m_keyList->setCaretIndex(row);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu3400"));
    QAction* bind = menu.addAction(text(3400, QStringLiteral("3405")));
    QAction* unbind = menu.addAction(text(3400, QStringLiteral("3406")));
    // Blocks until the menu closes; null when it is dismissed without a choice.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == bind)
        bindSlot(row);
    else if (chosen == unbind)
        unbindSlot(row);
}

void OptionsSheet::bindSlot(int slot) {
    // Only real action slots can be bound; headings and unused slots are ignored.
    if (slot < 0 || slot >= kActionCount || ActionName(slot).isEmpty())
        return;
    KeyCaptureBox box(m_texts, this);
    const ModalOperation modal(m_app.shell.modalDepth);
    // Cancelling or a capture without a key code leaves the binding as it was.
    if (box.exec() != QDialog::Accepted || box.code() == 0)
        return;
    SetBinding(m_keys, slot, box.code());
    keysChanged();
}

void OptionsSheet::unbindSlot(int slot) {
    // Unbinding an unbound slot does nothing, so Apply is not enabled for no change.
    if (slot < 0 || slot >= kActionCount || ActionName(slot).isEmpty() || m_keys[slot] == 0)
        return;
    SetBinding(m_keys, slot, 0);
    keysChanged();
}

void OptionsSheet::resetKeys() {
    // Anything other than Yes keeps the current bindings.
    if (QMessageBox::question(this, windowTitle(), text(3400, QStringLiteral("confirm"))) != QMessageBox::Yes)
        return;
    m_keys = DefaultKeyBindings();
    keysChanged();
}

void OptionsSheet::keysChanged() {
    // Makes apply store the working bindings.
    m_keysChanged = true;
    // The reset button is found by its object name since no member holds it; it is absent until
    // the Keyboard page is built.
    if (QWidget* reset = findChild<QWidget*>(NameOf(3420)))
        reset->setEnabled(!(m_keys == DefaultKeyBindings()));
    m_keyList->updateRows();
    changed();
}

// Miscellaneous.

QWidget* OptionsSheet::buildMiscellaneous(QWidget* page) {
    auto* content = new QWidget(page);
    auto* layout = new QVBoxLayout(content);
    auto* autostart = new QCheckBox(text(3500, QStringLiteral("3500")), content);
    autostart->setObjectName(NameOf(3500));
    // Autostart is read from the integration, not from the settings; registering it under 3500
    // also tells apply that this page was built.
    autostart->setChecked(m_integration.autostart());
    m_controls.insert(3500, autostart);
    connect(autostart, &QCheckBox::clicked, this, &OptionsSheet::changed);
    layout->addWidget(autostart);

    auto* desktop = new QGroupBox(text(3500, QStringLiteral("G3520")), content);
    auto* desktopLayout = new QVBoxLayout(desktop);
    const RegistrationModes modes = m_integration.registrations(m_app.settings.RegisterFolders);
    QCheckBox* playlists = threeState(desktop, 3520);
    // The registration modes shown replace the value fill put there from the settings.
    ShowThreeState(playlists, m_app, 3520, modes.playlists);
    QCheckBox* defaultProgram = check(desktop, 3521);
    defaultProgram->setChecked(modes.defaultProgram);
    QCheckBox* folderOpen = threeState(desktop, 3530);
    ShowThreeState(folderOpen, m_app, 3530, modes.folderOpen);
    QCheckBox* folderEnqueue = threeState(desktop, 3535);
    ShowThreeState(folderEnqueue, m_app, 3535, modes.folderEnqueue);
    for (QWidget* w : {static_cast<QWidget*>(playlists), static_cast<QWidget*>(defaultProgram),
                       static_cast<QWidget*>(folderOpen), static_cast<QWidget*>(folderEnqueue)})
        desktopLayout->addWidget(w);
    layout->addWidget(desktop);

    for (const int id : {3550, 3560, 3565, 3567})
        layout->addWidget(check(content, id));
    layout->addWidget(threeState(content, 3570));
    layout->addWidget(check(content, 3573));
    layout->addWidget(threeState(content, 3575));
    auto* priorityRow = new QHBoxLayout;
    QComboBox* priority = combo(content, 3580);
    priorityRow->addWidget(Label(text(3500, QStringLiteral("L3580")), priority, content));
    priorityRow->addWidget(priority, 1);
    layout->addLayout(priorityRow);

    auto* blockRow = m_controls.value(3573);
    // The box 3573 is usable only when layer query 18 is 2.
    blockRow->setEnabled(m_app.sound.layer.query(18) == 2);
    // In secure mode the registration, 3567 and priority controls are shown but cannot be changed.
    if (m_app.shell.secure)
        for (const int id : {3520, 3521, 3530, 3535, 3567, 3580})
            m_controls.value(id)->setEnabled(false);
    layout->addStretch(1);
    return content;
}

// Storing.

void OptionsSheet::accept() {
    // OK stores exactly as Apply does before the dialog closes.
    apply();
    QDialog::accept();
}

void OptionsSheet::apply() {
    // The settings as they were, for finding which sound settings and effects changed.
    const Settings before = m_app.settings;
    Settings& s = m_app.settings;
    std::set<OptionEffect> effects;
    for (const OptionControl& c : OptionControls()) {
        QWidget* widget = m_controls.value(c.id);
        // Controls of pages never built are absent and store nothing; StoreOptionValue returns
        // true only for a changed value, whose effect is then collected.
        if (widget != nullptr && StoreOptionValue(c, s, valueOf(c, widget)))
            effects.insert(c.effect);
    }

    // The Miscellaneous page: registrations as shown, autostart when its box differs from the desktop.
    RegistrationModes modes;
    // Without the Miscellaneous page the registration modes stay default-constructed.
    if (auto* autostart = static_cast<QCheckBox*>(m_controls.value(3500))) {
        const auto state = [this](int id) {
            return static_cast<int>(static_cast<QCheckBox*>(m_controls.value(id))->checkState());
        };
        modes = {state(3520), state(3521) != 0, state(3530), state(3535)};
        if (autostart->isChecked() != m_integration.autostart())
            m_integration.setAutostart(autostart->isChecked());
        // Shows the autostart state the integration reports after the attempt, which may differ
        // from the click.
        autostart->setChecked(m_integration.autostart());
    }

    // The sound system: a new device, soundfont or CD setting.
    if (auto* devices = static_cast<QComboBox*>(m_controls.value(3200))) {
        // An empty OutputDevice stands for the first device: only another choice is stored.
        if (devices->currentIndex() != m_shownDevice && TakeDeviceFromCombo(m_app, devices->currentIndex()))
            m_shownDevice = devices->currentIndex();
        const int font = static_cast<QComboBox*>(m_controls.value(3211))->currentIndex();
        // Only a soundfont other than the one shown at fill time is stored.
        if (font >= 0 && font < m_soundFontFiles.size() && font != m_shownSoundFont) {
            s.SoundFont = m_soundFontFiles[font];
            m_shownSoundFont = font;
        }
    }
    // The device and soundfont are written into the settings first, so this comparison with before
    // sees them.
    const SoundSettingsChange sound = SoundChangeOf(m_app, before);
    if (sound.changed)
        reopenSoundSystem(sound.cdLive, sound.soundFontLive);

    // With the File formats page never built, m_groups is empty and the stored types stay.
    if (!m_groups.empty() && m_usedTypes != s.UsedFileTypes)
        s.UsedFileTypes = m_usedTypes;
    // Taken before the flag is reset, since ApplyOptionEffects needs it.
    const bool bindingsChanged = m_keysChanged;
    if (m_keysChanged)
        s.Keys = m_keys;
    m_keysChanged = false;

    ApplyOptionEffects(m_app, effects, before, bindingsChanged, m_integration, modes);
    // Everything shown is now stored, so Apply waits for the next change.
    m_apply->setEnabled(false);
}

// The please-wait box stays while the output closes and opens again; the dialog takes no input meanwhile.
void OptionsSheet::reopenSoundSystem(bool cdLive, bool soundFontLive) {
    // The box is destroyed on return, which closes it.
    const auto box = std::make_unique<QDialog>(this);
    box->setObjectName(QStringLiteral("d3000"));
    box->setWindowTitle(windowTitle());
    auto* layout = new QVBoxLayout(box.get());
    auto* label = new QLabel(m_texts.text(QStringLiteral("D3000/3000")), box.get());
    label->setObjectName(NameOf(3000));
    layout->addWidget(label);
    box->setModal(false);
    box->show();
    // Lets the box appear before ApplySoundSettings, which does not return until the sound system
    // is open again.
    m_app.pump.pumpMessages();
    // The dialog takes no input until the sound settings are applied.
    setEnabled(false);
    ApplySoundSettings(m_app, cdLive, soundFontLive, false);
    setEnabled(true);
    // When the closing box holds the activation, it goes back to the dialog.
    if (box->isActiveWindow())
        activateWindow();
}

// The key capture box.

KeyCaptureBox::KeyCaptureBox(const UiTextTable& texts, QWidget* parent) : QDialog(parent) {
    // A plain text box; keyPressEvent decides when it closes and with what.
    setObjectName(QStringLiteral("d3700"));
    setWindowTitle(texts.text(QStringLiteral("D3700/caption")));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(texts.text(QStringLiteral("D3700/3700")), this);
    label->setObjectName(NameOf(3700));
    layout->addWidget(label);
}

void KeyCaptureBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every key goes to this box while it shows, even with focus elsewhere.
    grabKeyboard();
}

void KeyCaptureBox::hideEvent(QHideEvent* event) {
    // Released on hide so the grab never outlives the box.
    releaseKeyboard();
    QDialog::hideEvent(event);
}

// Escape cancels, lone modifiers wait, and a key with no virtual key code is ignored while the box
// stays open.
void KeyCaptureBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return; // modifiers wait for the key they modify
    default:
        break;
    }
    // The keypad flag lets keypad keys map to their own virtual keys.
    const int vk = VirtualKeyFromQtKey(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (vk == 0)
        return;
    // The code is the virtual key with the Shift and Ctrl bits added as held; Alt and Meta are not
    // recorded. Example: Ctrl+Shift+F5 gives F5's virtual key | kShiftBit | kCtrlBit.
    m_code = vk | (event->modifiers() & Qt::ShiftModifier ? kShiftBit : 0) |
             (event->modifiers() & Qt::ControlModifier ? kCtrlBit : 0);
    accept();
}

} // namespace tarnel
