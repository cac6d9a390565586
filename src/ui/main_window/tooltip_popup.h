#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

class QFontMetrics;

namespace tarnel {

// The elements of the player window that own a tooltip.
enum TipElement : int {
    kTipPrevious = 0,
    kTipPlay,
    kTipPause,
    kTipStop,
    kTipSkip,
    kTipEndSong,
    kTipVolume,
    kTipPlayMode,
    kTipNextSong,
    kTipState,
    kTipSpectrum,
    kTipDirectory, // the current-directory header above the playlist
    kTipTrack,
    kTipPosition,
    kTipFileInfo,
};

// What one element's tooltip says: description lines separated by CR (the first is the heading) and key
// lines "key" TAB "meaning", also separated by CR, with the key names filled in already.
struct TooltipEntry {
    QString description;
    QString keys;
    bool operator==(const TooltipEntry&) const = default;
    bool empty() const { return description.isEmpty() && keys.isEmpty(); }
};

// Where each text of a tooltip goes, in pixels from the popup's top left corner.
struct TooltipLayout {
    struct Cell {
        QString text;
        QRect rect;
        bool alignRight = false;
    };
    std::vector<Cell> cells;  // description lines, then the keys heading, then key and meaning cells
    int descriptionLines = 0; // the first cells
    int keyLines = 0;         // pairs of cells after the keys heading
    int separatorY = -1;      // the line under the heading; -1 when nothing follows the heading
    int keyColumnRight = 0;   // the keys end here, the meanings start here
    QSize size;
};

// Lays out `entry` in the font of `metrics`; `keysHeading` introduces the key lines when there are any.
TooltipLayout LayOutTooltip(const TooltipEntry& entry, const QString& keysHeading,
                            const QFontMetrics& metrics);

// The top left corner of a tooltip of `size` for the pointer at `mouse`: below and right of the pointer,
// above it when there is no room below, always inside `screen`.
QPoint PlaceTooltip(QPoint mouse, QSize size, const QRect& screen);

// The program's own tooltip window: never activated, never takes the pointer, drawn in the desktop's
// tooltip colours.
class TooltipPopup final : public QWidget {
    Q_OBJECT
public:
    TooltipPopup(const QString& keysHeading, QWidget* owner);

    // Lays out `entry` and shows it near the pointer at `mouse`.
    void showEntry(const TooltipEntry& entry, QPoint mouse);
    // Lays out a changed entry in place (kept on the screen) and repaints it.
    void relayout(const TooltipEntry& entry);
    const TooltipLayout& layout() const { return m_layout; }
    const TooltipEntry& entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place(QPoint mouse);

    QString m_keysHeading;
    TooltipEntry m_entry;
    TooltipLayout m_layout;
    QPoint m_mouse;
};

// The tooltips of the player window's elements: each element owns an entry; resting the pointer on an
// element for the desktop's double-click time shows its entry, while the window is active and no menu is
// open. Follows the pointer through the elements' own enter, move and leave events: nothing runs while
// the pointer is elsewhere.
class TooltipHover final : public QObject {
    Q_OBJECT
public:
    static constexpr int kElements = 15;

    TooltipHover(const QString& keysHeading, QWidget* owner);

    // `widget` is element `index` from now on (its scroll-area viewport, if any, too).
    void setElement(int index, QWidget* widget);
    QWidget* element(int index) const;
    // An unchanged entry does nothing; the entry of the tooltip shown is laid out and drawn again at once.
    void setEntry(int index, const TooltipEntry& entry);
    void setDescription(int index, const QString& description);
    void setKeys(int index, const QString& keys);
    const TooltipEntry& entry(int index) const;

    // The element whose tooltip shows, -1 for none.
    int shown() const;
    // The element the pointer rests on, -1 for none; whether its delay runs.
    int hovered() const { return m_hovered; }
    bool delayRunning() const { return m_delay.isActive(); }
    int delayLeft() const { return m_delay.remainingTime(); }
    TooltipPopup& popup() { return *m_popup; }
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allowed() const;
    void pointerAt(int index, QPoint globalPos);
    void left(int index);
    void delayPassed();

    QWidget* m_owner;
    TooltipPopup* m_popup;
    // The elements and their scroll-area viewports; an element may go before the hover does.
    std::array<QPointer<QWidget>, kElements> m_elements{};
    std::array<QPointer<QWidget>, kElements> m_viewports{};
    std::array<TooltipEntry, kElements> m_entries{};
    QTimer m_delay;
    int m_hovered = -1;
    int m_shown = -1;
    QPoint m_mouse;
};

} // namespace tarnel
