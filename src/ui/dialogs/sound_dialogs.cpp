/*
 * Builds the sound-system dialogs. One SoundDialog class lays out each numbered variant from
 * content.dialog, and QtSoundDialogs shows it modally and returns its result. Every way out passes
 * through done, which stops the countdown and gathers the button, the check boxes and the chosen
 * device into m_result before Qt closes the dialog. Dialog 2070 can count down ten seconds and
 * then answer Retry/Ok by itself. Any choice the user makes in it stops that count.
 */
#include "ui/dialogs/sound_dialogs.h"

#include "base/clock.h"
#include "base/string_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace tarnel {

namespace {

// Total length of the countdown, and how often its label is refreshed.
constexpr int kCountdownMs = 10000;
constexpr int kCountdownTickMs = 200;

QString ForLabel(QString text) {
    // CRLF is replaced first, so each pair becomes one newline rather than two. Any lone CR left
    // after that becomes a newline too.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
}

QLabel* AddLabel(QBoxLayout* layout, int id, const QString& text) {
    auto* label = new QLabel(ForLabel(text));
    label->setObjectName(QStringLiteral("c%1").arg(id));
    label->setWordWrap(true);
    // Selectable so the user can copy texts such as a file list or an address.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return label;
}

} // namespace

SoundDialog::SoundDialog(QWidget* parent, const SoundDialogContent& content, SoundDeviceChooser* devices,
                         const UiTextTable& texts, const Clock& clock)
    : QDialog(parent), m_content(content), m_devices(devices), m_texts(texts), m_clock(clock) {
    const int id = content.dialog;
    setObjectName(QStringLiteral("d%1").arg(id));
    QString caption = text(QStringLiteral("caption"));
    // Qt treats "[*]" in a window title as the modified marker, and doubling it shows a literal
    // "[*]" from the table text.
    setWindowTitle(caption.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("c2001"));
    // Shows the information icon for 2102, the warning icon for 2070 and the error icon for every
    // other id.
    const QStyle::StandardPixmap pixmap = id == 2102   ? QStyle::SP_MessageBoxInformation
                                          : id == 2070 ? QStyle::SP_MessageBoxWarning
                                                       : QStyle::SP_MessageBoxCritical;
    icon->setPixmap(style()->standardIcon(pixmap).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* body = new QVBoxLayout;
    top->addLayout(body, 1);

    // A message from the content wins. Otherwise this dialog's 2000 text from the table is used,
    // if the table has one. Otherwise no message label is added.
    const QString message = !content.message.isEmpty()                        ? content.message
                            : m_texts.has(QStringLiteral("D%1/2000").arg(id)) ? text(QStringLiteral("2000"))
                                                                              : QString();
    if (!message.isEmpty())
        AddLabel(body, 2000, message);
    // Restrictions are shown in every dialog except 2000.
    if (id != 2000 && !content.restrictions.isEmpty())
        AddLabel(body, 2080, content.restrictions);
    if (id == 2130)
        AddLabel(body, 2040, Fill(text(QStringLiteral("2040")), {{u"$", content.downloadAddress}}));
    if (id == 2190)
        AddLabel(body, 2030,
                 text(QStringLiteral("2030")) + u' ' + content.missingFiles.join(QLatin1String(", ")));

    // Only 2070 and 2101 offer a device choice. Refresh asks the chooser again and ends any
    // running countdown.
    if (id == 2070 || id == 2101) {
        auto* row = new QHBoxLayout;
        body->addLayout(row);
        m_deviceCombo = new QComboBox;
        m_deviceCombo->setObjectName(QStringLiteral("c2040"));
        m_deviceCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row->addWidget(m_deviceCombo, 1);
        QPushButton* refresh = addButton(row, 2041);
        connect(refresh, &QPushButton::clicked, this, [this] {
            stopCountdown();
            fillDevices();
        });
        // Only a choice the user makes stops the countdown, not the filling of the list.
        connect(m_deviceCombo, &QComboBox::activated, this, [this] { stopCountdown(); });
        fillDevices();
    }
    if (id == 2070) {
        m_lowPerformance = new QCheckBox(text(QStringLiteral("2045")));
        m_lowPerformance->setObjectName(QStringLiteral("c2045"));
        body->addWidget(m_lowPerformance);
        connect(m_lowPerformance, &QCheckBox::clicked, this, [this] { stopCountdown(); });
        // Starts empty and is filled by the first countdown tick.
        m_countdownLabel = AddLabel(body, 2099, QString());
    }
    if (id == 2102) {
        m_dontShow = new QCheckBox(text(QStringLiteral("2260")));
        m_dontShow->setObjectName(QStringLiteral("c2260"));
        m_dontShow->setChecked(content.dontShowChecked);
        m_dontShow->setEnabled(content.dontShowEnabled);
        body->addWidget(m_dontShow);
    }

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch(1);
    auto visit = [this, buttons](int control, const QString& address) {
        // A link button is enabled only when web links are allowed and the address is not empty,
        // so a disabled button cannot open an empty URL.
        QPushButton* b = addButton(buttons, control, m_content.webLinks && !address.isEmpty());
        connect(b, &QPushButton::clicked, this, [address] { QDesktopServices::openUrl(QUrl(address)); });
    };
    if (id == 2000 || id == 2130)
        visit(2050, content.makerAddress);
    if (id == 2120)
        visit(2051, content.audioSystemAddress);
    if (id == 2130)
        visit(2060, content.downloadAddress);
    QPushButton* ok = nullptr;
    // Dialog 2100 has no OK button, so its Quit button becomes the default instead.
    if (id != 2100)
        ok = addButton(buttons, 2090);
    if (id == 2000 || id == 2130 || id == 2190) {
        // The help page is opened as a local file path.
        QPushButton* help = addButton(buttons, 2095, !content.helpPage.isEmpty());
        connect(help, &QPushButton::clicked, this,
                [page = content.helpPage] { QDesktopServices::openUrl(QUrl::fromLocalFile(page)); });
    }
    // Dialog 2102 has no Quit button.
    if (id != 2102) {
        QPushButton* quit = addButton(buttons, 2091, content.quitEnabled);
        connect(quit, &QPushButton::clicked, this, [this] { done(kSoundQuit); });
        if (ok == nullptr)
            quit->setDefault(true);
    }
    if (ok != nullptr) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { done(kSoundRetryOk); });
    }

    // Calling one tick at once fills the label before the first 200 ms pass.
    if (id == 2070 && content.countdown) {
        m_countdownStart = m_clock.steadyMs();
        m_countdown.setInterval(kCountdownTickMs);
        connect(&m_countdown, &QTimer::timeout, this, &SoundDialog::countdownTick);
        m_countdown.start();
        countdownTick();
    }
}

QString SoundDialog::text(const QString& control) const {
    return m_texts.text(QStringLiteral("D%1/").arg(m_content.dialog) + control);
}

// No button is auto-default, so Return triggers only the button that was explicitly made the
// default.
QPushButton* SoundDialog::addButton(QLayout* row, int id, bool enabled) {
    auto* button = new QPushButton(text(QString::number(id)));
    button->setObjectName(QStringLiteral("c%1").arg(id));
    button->setAutoDefault(false);
    button->setEnabled(enabled);
    row->addWidget(button);
    return button;
}

void SoundDialog::fillDevices() {
    if (m_devices == nullptr || m_deviceCombo == nullptr)
        return;
    int selected = 0;
    // The chooser returns the labels and writes the index to preselect through the pointer.
    const QStringList labels = m_devices->refresh(&selected);
    m_deviceCombo->clear();
    m_deviceCombo->addItems(labels);
    m_deviceCombo->setCurrentIndex(selected);
    // With one device or none there is nothing to choose, so the combo is disabled.
    m_deviceCombo->setEnabled(labels.size() > 1);
}

void SoundDialog::stopCountdown() {
    // The label exists only in 2070, which is the only dialog that starts the timer, so an active
    // timer means the label is present.
    if (!m_countdown.isActive())
        return;
    m_countdown.stop();
    m_countdownLabel->clear();
}

void SoundDialog::countdownTick() {
    // Uses the steady clock, so changing the wall clock neither shortens nor stretches the wait.
    const std::int64_t elapsed = m_clock.steadyMs() - m_countdownStart;
    if (elapsed >= kCountdownMs) {
        m_countdown.stop();
        done(kSoundRetryOk);
        return;
    }
    // Shows the whole seconds left, rounded up: elapsed 0 gives 10, elapsed 3400 gives 7 and
    // elapsed 9999 gives 1.
    m_countdownLabel->setText(
        Fill(m_content.countdownText, {{u"$", QString::number(10 - static_cast<int>(elapsed / 1000))}}));
}

void SoundDialog::done(int result) {
    // Stopped here as well, so no later tick can call done again after the dialog has ended.
    m_countdown.stop();
    m_result.button = result;
    m_result.lowPerformance = m_lowPerformance != nullptr && m_lowPerformance->isChecked();
    m_result.dontShowAgain = m_dontShow != nullptr && m_dontShow->isChecked();
    // The device shown in the combo is passed back on any ending, including Quit and the close
    // box.
    if (m_devices != nullptr && m_deviceCombo != nullptr)
        m_devices->choose(m_deviceCombo->currentIndex());
    QDialog::done(result);
}

QtSoundDialogs::QtSoundDialogs(const Clock& clock, const StringTable& strings,
                               std::function<QWidget*()> owner)
    : m_clock(clock), m_strings(strings), m_owner(std::move(owner)) {}

SoundDialogResult QtSoundDialogs::showSoundDialog(const SoundDialogContent& content,
                                                  SoundDeviceChooser* devices) {
    // The text table is loaded on the first call and again whenever the language changes.
    if (!m_loaded || m_texts.language() != m_strings.language()) {
        m_texts.load(m_strings.language());
        m_loaded = true;
    }
    // Without an owner function the dialog has no parent. The dialog lives on the stack, and its
    // result is copied out before the dialog is destroyed.
    SoundDialog dialog(m_owner ? m_owner() : nullptr, content, devices, m_texts, m_clock);
    dialog.exec();
    return dialog.result();
}

} // namespace tarnel
