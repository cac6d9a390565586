#pragma once

#include "sound/sound_dialog_port.h"
#include "ui/ui_text_table.h"

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tarnel {

class Clock;
class StringTable;

// One dialog of the sound-system family (2000, 2070, 2100, 2101, 2102, 2120, 2130, 2190). Controls carry
// the object names "c<id>"; the dialog ends with done(2090) Retry/Ok, done(2091) Quit, done(2) close box.
class SoundDialog final : public QDialog {
    Q_OBJECT
public:
    SoundDialog(QWidget* parent, const SoundDialogContent& content, SoundDeviceChooser* devices,
                const UiTextTable& texts, const Clock& clock);

    void done(int result) override;
    void reject() override { done(kSoundClosed); }

    const SoundDialogResult& result() const { return m_result; }
    bool countdownRunning() const { return m_countdown.isActive(); }

private:
    QString text(const QString& control) const;
    QPushButton* addButton(QLayout* row, int id, bool enabled = true);
    void fillDevices();
    void stopCountdown();
    void countdownTick();

    SoundDialogContent m_content;
    SoundDeviceChooser* m_devices;
    const UiTextTable& m_texts;
    const Clock& m_clock;
    SoundDialogResult m_result;
    QComboBox* m_deviceCombo = nullptr;
    QCheckBox* m_lowPerformance = nullptr;
    QCheckBox* m_dontShow = nullptr;
    QLabel* m_countdownLabel = nullptr;
    QTimer m_countdown;
    std::int64_t m_countdownStart = 0;
};

// The screen's side of the sound system's dialog port: modal dialogs over the main window.
class QtSoundDialogs final : public SoundDialogPort {
public:
    QtSoundDialogs(const Clock& clock, const StringTable& strings, std::function<QWidget*()> owner);
    SoundDialogResult showSoundDialog(const SoundDialogContent& content,
                                      SoundDeviceChooser* devices) override;

private:
    const Clock& m_clock;
    const StringTable& m_strings;
    std::function<QWidget*()> m_owner;
    UiTextTable m_texts;
    bool m_loaded = false;
};

} // namespace tarnel
