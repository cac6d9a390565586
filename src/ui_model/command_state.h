#pragma once

#include <QString>
#include <array>

namespace tarnel {

// Told about every change of the command states; the menus implement it.
class CommandStateListener {
public:
    virtual ~CommandStateListener() = default;
    virtual void onCommandChanged(int code) = 0;
    virtual void onBusyChanged(bool busy) = 0;
};

// Enabled, checked and radio states and the shortcut texts of every menu command code (0..999). Menu items
// 1000 + code and 2000 + code show the same command, so the state is kept per code, not per menu item.
class CommandState {
public:
    static constexpr int kCodes = 1000;

    struct Entry {
        bool enabled = true;
        bool checked = false;
        bool radio = false; // a member of a radio range: drawn with a bullet when checked
        bool operational =
            true; // false: the action behind it does not exist yet, greyed whatever `enabled` says
        QString localKey;
        QString globalKey;
    };

    void setListener(CommandStateListener* listener) { m_listener = listener; }

    void enable(int code, bool on);
    void setOperational(int code, bool on);
    void check(int code, bool on);
    // Marks `chosen` within first..last with a radio bullet and clears the rest of the range.
    void radioCheck(int first, int last, int chosen);
    void setShortcutText(int code, const QString& localKey, const QString& globalKey);
    void setBusy(bool on);

    // A code outside 0..999 reads as a default entry.
    const Entry& entry(int code) const;
    bool isEnabled(int code) const { return entry(code).enabled && entry(code).operational; }
    bool isChecked(int code) const { return entry(code).checked; }
    bool busy() const { return m_busy; }

    static int codeOfMenuItem(int menuItemId) { return menuItemId % 1000; }

private:
    static bool valid(int code) { return code >= 0 && code < kCodes; }
    void changed(int code);

    std::array<Entry, kCodes> m_entries{};
    Entry m_outside{};
    bool m_busy = false;
    CommandStateListener* m_listener = nullptr;
};

} // namespace tarnel
