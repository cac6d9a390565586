#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// The buttons that end a sound-system dialog.
enum SoundDialogButton { kSoundRetryOk = 2090, kSoundQuit = 2091, kSoundClosed = 2 };

// Everything one dialog of the sound-system family shows; the core fills it, the screen only displays it.
struct SoundDialogContent {
    int dialog = 0;             // 2000, 2070, 2100, 2101, 2102, 2120, 2130, 2190
    QString message;            // control 2000; empty keeps the dialog's own text
    QString restrictions;       // control 2080 (not in dialog 2000)
    QString downloadAddress;    // "$" of control 2040 where that is a text; Visit 2060
    QString makerAddress;       // Visit 2050
    QString audioSystemAddress; // Visit 2051
    QString helpPage;           // Help 2095 opens it; empty disables the button
    QStringList missingFiles;   // list 2030 of dialog 2190
    bool webLinks = true;       // Visit buttons enabled
    bool quitEnabled = true;    // Quit 2091
    // Failsave dialog: a 10-s countdown that presses Ok; its text ("$ sec. remaining").
    bool countdown = false;
    QString countdownText;
    // Dialog 2102: "Don't show again until version changes".
    bool dontShowChecked = false;
    bool dontShowEnabled = false;
};

struct SoundDialogResult {
    int button = kSoundClosed;
    bool dontShowAgain = false;  // check box 2260
    bool lowPerformance = false; // check box 2045
};

// The device combo box (2040) of dialogs 2070 and 2101 asks the sound system through this.
class SoundDeviceChooser {
public:
    virtual ~SoundDeviceChooser() = default;
    // Refreshes the layer's device list; the labels and the entry of the chosen device.
    virtual QStringList refresh(int* selected) = 0;
    // The user picked entry `index` (stored in OutputDevice on close).
    virtual void choose(int index) = 0;
};

// Shows the sound-system dialogs modally and answers with the button that closed them.
class SoundDialogPort {
public:
    virtual ~SoundDialogPort() = default;
    // `devices` is null for dialogs without a device combo.
    virtual SoundDialogResult showSoundDialog(const SoundDialogContent& content,
                                              SoundDeviceChooser* devices) = 0;
};

} // namespace tarnel
