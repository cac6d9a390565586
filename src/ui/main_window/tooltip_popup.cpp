/*
 * Lays out, places, paints and times the program's tooltips. LayOutTooltip turns an entry into
 * positioned text cells and a size, PlaceTooltip picks the corner on the screen, and TooltipPopup
 * paints the cells. TooltipHover filters the events of registered elements, their viewports and
 * their windows. Entering or moving over an element restarts a single-shot delay of the
 * double-click interval, and delayPassed then shows the hovered element's entry. m_hovered follows
 * the pointer, while m_shown names the element whose tooltip is up and counts only while the popup
 * is visible.
 */
#include "ui/main_window/tooltip_popup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QToolTip>
#include <algorithm>

namespace tarnel {

namespace {

// The pointer's own picture covers about this much below its hot spot.
constexpr int kBelowPointer = 20;
// The gap left above the pointer when the tooltip flips above it.
constexpr int kAbovePointer = 4;

// Example: "a\r\nb\n\n" becomes "a\rb\r\r", splits into a, b and two empty strings, and the
// trailing empties are dropped. An empty text gives an empty list.
QStringList Lines(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList lines = t.split(QLatin1Char('\r'));
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TooltipLayout LayOutTooltip(const TooltipEntry& entry, const QString& keysHeading,
                            const QFontMetrics& metrics) {
    TooltipLayout l;
    const int lineHeight = metrics.height();
    // The padding is a third of the line height, at least 4. Example: a 15 px line gives 5.
    const int pad = std::max(4, lineHeight / 3);
    const QStringList description = Lines(entry.description);
    struct KeyLine {
        QString key;
        QString meaning;
    };
    std::vector<KeyLine> keys;
    for (const QString& line : Lines(entry.keys)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line without a tab becomes a meaning with an empty key.
        if (tab < 0)
            keys.push_back({QString(), line});
        else
            keys.push_back({line.left(tab), line.mid(tab + 1)});
    }

    int widest = 0;
    int y = pad;
    for (qsizetype i = 0; i < description.size(); ++i) {
        const int w = metrics.horizontalAdvance(description[i]);
        widest = std::max(widest, w);
        l.cells.push_back({description[i], QRect(pad, y, w, lineHeight), false});
        y += lineHeight;
        // The heading stands apart from what follows it.
        if (i == 0 && (description.size() > 1 || !keys.empty())) {
            l.separatorY = y + pad / 2;
            y += pad + 1;
        }
    }
    l.descriptionLines = static_cast<int>(description.size());
    if (!keys.empty()) {
        // An extra pad separates the description from the keys heading.
        if (!description.isEmpty())
            y += pad;
        const int w = metrics.horizontalAdvance(keysHeading);
        widest = std::max(widest, w);
        l.cells.push_back({keysHeading, QRect(pad, y, w, lineHeight), false});
        y += lineHeight;
        int keyWidth = 0;
        int meaningWidth = 0;
        for (const KeyLine& k : keys) {
            keyWidth = std::max(keyWidth, metrics.horizontalAdvance(k.key));
            meaningWidth = std::max(meaningWidth, metrics.horizontalAdvance(k.meaning));
        }
        // Keys right-aligned in their column, the meanings left-aligned after it.
        l.keyColumnRight = pad + keyWidth;
        for (const KeyLine& k : keys) {
            l.cells.push_back({k.key, QRect(pad, y, keyWidth, lineHeight), true});
            l.cells.push_back({k.meaning, QRect(l.keyColumnRight, y, meaningWidth, lineHeight), false});
            y += lineHeight;
        }
        l.keyLines = static_cast<int>(keys.size());
        // A key row is as wide as the widest key plus the widest meaning.
        widest = std::max(widest, keyWidth + meaningWidth);
    }
    // Example: one description line and no keys, with a 15 px line and pad 5, gives y = 20 and a
    // height of 25.
    l.size = QSize(widest + 2 * pad, y + pad);
    return l;
}

QPoint PlaceTooltip(QPoint mouse, QSize size, const QRect& screen) {
    int x = mouse.x();
    int y = mouse.y() + kBelowPointer;
    // Example: on a screen ending at x 1919 with the pointer at 1900, a 100 px tooltip moves left
    // to 1820. Overflow at the bottom flips it above the pointer, and the final max keeps the left
    // and top edges on the screen.
    if (x + size.width() > screen.right() + 1)
        x = screen.right() + 1 - size.width();
    if (y + size.height() > screen.bottom() + 1)
        y = mouse.y() - kAbovePointer - size.height();
    return {std::max(x, screen.left()), std::max(y, screen.top())};
}

TooltipPopup::TooltipPopup(const QString& keysHeading, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput),
      m_keysHeading(keysHeading) {
    setObjectName(QStringLiteral("TarnelToolTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Both the window flag and this attribute keep the popup from taking pointer input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(QToolTip::font());
    // A starting size used until the first layout.
    resize(160, 16);
}

void TooltipPopup::showEntry(const TooltipEntry& entry, QPoint mouse) {
    m_entry = entry;
    m_mouse = mouse;
    m_layout = LayOutTooltip(entry, m_keysHeading, fontMetrics());
    place(mouse);
    show();
    update();
}

void TooltipPopup::relayout(const TooltipEntry& entry) {
    m_entry = entry;
    m_layout = LayOutTooltip(entry, m_keysHeading, fontMetrics());
    // The stored pointer position from showEntry is reused, so a relayout stays near where the
    // tooltip appeared.
    place(m_mouse);
    update();
}

void TooltipPopup::place(QPoint mouse) {
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen, the area is the popup's own rectangle at the pointer, and PlaceTooltip then
    // puts the popup's corner exactly on the pointer.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(mouse, m_layout.size);
    setGeometry(QRect(PlaceTooltip(mouse, m_layout.size, area), m_layout.size));
}

void TooltipPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette colours = QToolTip::palette();
    const QColor text = colours.color(QPalette::Inactive, QPalette::ToolTipText);
    painter.fillRect(rect(), colours.color(QPalette::Inactive, QPalette::ToolTipBase));
    painter.setPen(text);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_layout.separatorY >= 0) {
        // The separator is indented by the padding, read from the first cell's left edge because
        // every cell starts there.
        const int pad = m_layout.cells.empty() ? 3 : m_layout.cells.front().rect.left();
        painter.drawLine(pad, m_layout.separatorY, width() - 1 - pad, m_layout.separatorY);
    }
    for (const TooltipLayout::Cell& c : m_layout.cells)
        painter.drawText(c.rect, Qt::AlignVCenter | (c.alignRight ? Qt::AlignRight : Qt::AlignLeft), c.text);
}

TooltipHover::TooltipHover(const QString& keysHeading, QWidget* owner)
    : QObject(owner), m_owner(owner), m_popup(new TooltipPopup(keysHeading, owner)) {
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &TooltipHover::delayPassed);
}

void TooltipHover::setElement(int index, QWidget* widget) {
    // An index out of range or a null widget is ignored.
    if (index < 0 || index >= kElements || widget == nullptr)
        return;
    m_elements[static_cast<std::size_t>(index)] = widget;
    // Moves without a button held arrive only with tracking on.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        // A scroll area's viewport receives its mouse events, so the viewport is filtered and
        // recorded under the same index.
        area->viewport()->setMouseTracking(true);
        area->viewport()->installEventFilter(this);
        m_viewports[static_cast<std::size_t>(index)] = area->viewport();
    }
    // The window's deactivation hides the tooltip.
    if (QWidget* window = widget->window(); window != nullptr && window != widget)
        window->installEventFilter(this);
}

QWidget* TooltipHover::element(int index) const {
    return index >= 0 && index < kElements ? m_elements[static_cast<std::size_t>(index)] : nullptr;
}

void TooltipHover::setEntry(int index, const TooltipEntry& entry) {
    if (index < 0 || index >= kElements)
        return;
    TooltipEntry& e = m_entries[static_cast<std::size_t>(index)];
    // An unchanged entry returns early, so the shown popup is not laid out again.
    if (e == entry)
        return;
    e = entry;
    // Only the shown element's change acts at once: an emptied entry hides the tooltip, and any
    // other change relayouts it.
    if (index != shown())
        return;
    if (e.empty())
        hide();
    else
        m_popup->relayout(e);
}

void TooltipHover::setDescription(int index, const QString& description) {
    // Only one field changes. An out-of-range index reads kNone, and setEntry then ignores it.
    TooltipEntry e = entry(index);
    e.description = description;
    setEntry(index, e);
}

void TooltipHover::setKeys(int index, const QString& keys) {
    TooltipEntry e = entry(index);
    e.keys = keys;
    setEntry(index, e);
}

const TooltipEntry& TooltipHover::entry(int index) const {
    static const TooltipEntry kNone;
    return index >= 0 && index < kElements ? m_entries[static_cast<std::size_t>(index)] : kNone;
}

int TooltipHover::shown() const {
    // m_shown can outlive a popup hidden some other way, so visibility decides the result.
    return m_popup->isVisible() ? m_shown : -1;
}

void TooltipHover::hide() {
    m_delay.stop();
    m_popup->hide();
    m_shown = -1;
}

bool TooltipHover::allowed() const {
    const QWidget* window = m_owner->window();
    // Tooltips show only while the owner's window is active and no popup such as a menu is open.
    return window != nullptr && window->isActiveWindow() && QApplication::activePopupWidget() == nullptr;
}

void TooltipHover::pointerAt(int index, QPoint globalPos) {
    m_mouse = globalPos;
    // Reaching another element hides the current tooltip. Moving within the element already shown
    // keeps it and starts no delay.
    if (index != m_hovered) {
        hide();
        m_hovered = index;
    } else if (shown() == index) {
        return;
    }
    // Resting starts (or moving restarts) the delay.
    if (allowed())
        m_delay.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    else
        m_delay.stop();
}

void TooltipHover::left(int index) {
    if (index != m_hovered)
        return;
    hide();
    m_hovered = -1;
}

void TooltipHover::delayPassed() {
    const QWidget* widget = element(m_hovered);
    // The conditions are checked again because the element, the window or the entry may have
    // changed during the delay.
    if (widget == nullptr || !widget->isVisible() || !allowed() || entry(m_hovered).empty())
        return;
    m_shown = m_hovered;
    m_popup->showEntry(entry(m_hovered), m_mouse);
}

bool TooltipHover::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Window events are only watched: deactivation or hiding resets the hover, and the event goes
    // on.
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        if (type == QEvent::WindowDeactivate || type == QEvent::Hide) {
            hide();
            m_hovered = -1;
        }
        return false;
    }
    int index = -1;
    // An element or its viewport maps to its index. A destroyed widget's QPointer is null and
    // cannot match.
    for (int i = 0; i < kElements && index < 0; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (m_elements[n] == watched || m_viewports[n] == watched)
            index = i;
    }
    if (index < 0)
        return false;
    switch (type) {
    case QEvent::Enter:
        pointerAt(index, static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseMove:
        pointerAt(index, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        left(index);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click acts on the element: its tooltip makes way until the pointer rests again.
        hide();
        break;
    default:
        break;
    }
    // Events always pass on, so the elements still handle their own enter, move and click.
    return false;
}

} // namespace tarnel
