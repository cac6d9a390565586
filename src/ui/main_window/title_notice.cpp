/*
 * Shows a frameless, always-on-top strip along one screen edge with a picture and a line of text.
 * showTitle stores the text, picture and edge, places and shows the strip and starts two timers.
 * The placement timer calls place every 150 ms so the strip follows TitleNoticeGeometry for the
 * pointer's current position. The single-shot hide timer stops the placement timer and hides the
 * strip 5 s after the last showTitle. refresh only repaints.
 */
#include "ui/main_window/title_notice.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tarnel {

namespace {

// The text size in pixels and the side of the square picture.
constexpr int kFontPixels = 21;
constexpr int kPicture = 32;

} // namespace

TitleNotice::TitleNotice()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("titleNotice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    m_placeTimer.setInterval(kPlaceEveryMs);
    connect(&m_placeTimer, &QTimer::timeout, this, &TitleNotice::place);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideAfterMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        m_placeTimer.stop();
        hide();
    });
}

int TitleNotice::thickness() const {
    // One font line plus 4 px, but never less than 34.
    return std::max(kMinThickness, QFontMetrics(font()).height() + 4);
}

void TitleNotice::showTitle(const QString& text, const QIcon& picture, NoticeEdge edge) {
    m_edge = edge;
    m_text = text;
    m_picture = picture;
    place();
    show();
    raise();
    update();
    m_placeTimer.start();
    // Each showTitle restarts the hide timer, so hiding moves back a full 5 s.
    m_hideTimer.start();
}

void TitleNotice::refresh(const QString& text, const QIcon& picture) {
    // Equal text returns early, so a new picture with the same text is not taken.
    if (text == m_text)
        return;
    m_text = text;
    m_picture = picture;
    update();
}

void TitleNotice::place() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    // Falls back to the primary screen; with no screen at all the geometry stays as it is.
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect strip = TitleNoticeGeometry(screen->availableGeometry(), m_edge, thickness(), pointer);
    // setGeometry is called only on a change, since place runs every 150 ms.
    if (strip != geometry())
        setGeometry(strip);
}

void TitleNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::ToolTipBase));
    painter.setPen(p.color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(p.color(QPalette::ToolTipText));
    const bool side = m_edge == NoticeEdge::Left || m_edge == NoticeEdge::Right;
    const int length = side ? height() : width();
    const int t = side ? width() : height();
    // Along the side edges the strip reads from bottom to top, its picture at the bottom end.
    if (side) {
        painter.translate(0, height());
        // After moving the origin to the bottom left and turning by −90°, x runs upward. Along a
        // side edge the strip's length is its height and its thickness is its width.
        painter.rotate(-90);
    }
    const int pictureTop = (t - kPicture) / 2;
    m_picture.paint(&painter, QRect(4, pictureTop, kPicture, kPicture));
    // The picture covers x 4..36 and the text starts at 44. Example: a 400 px strip leaves 400 −
    // 52 = 348 px, with text past that elided at the right.
    const QRect textRect(kPicture + 12, 0, std::max(0, length - kPicture - 20), t);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width()));
}

} // namespace tarnel
