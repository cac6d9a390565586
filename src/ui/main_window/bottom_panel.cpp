#include "ui/main_window/bottom_panel.h"

#include "base/string_table.h"
#include "ui/views/plain_panel.h"

#include <algorithm>

namespace tarnel {

namespace {

constexpr double kScaleX = 1.0;
constexpr double kScaleY = 1.0;
constexpr int kButtonTop = 4;
constexpr int kInfoLines = 3;
// Spectrum panel: 32 bars at a pitch of 4 and 24 high.
constexpr int kSpectrumWidth = 4 * 32 + 2;
constexpr int kSpectrumHeight = 24 + 3;

int Px(double units, double scale) {
    return static_cast<int>(units * scale + 0.5);
}

QString FirstLine(const QString& text) {
    return text.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

BottomPanel::BottomPanel(const StringTable& strings, bool kiosk, int lineHeight,
                         std::function<void(int)> runAction, QWidget* parent)
    : QWidget(parent), m_kiosk(kiosk), m_lineHeight(lineHeight) {
    setObjectName(QStringLiteral("bottomPanel"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    if (!kiosk) {
        // Plain buttons until the artwork arrives; each runs its action like its key would.
        static const std::array<QString, 6> glyphs = {QStringLiteral("|<"), QStringLiteral(">"),
                                                      QStringLiteral("||"), QStringLiteral("[]"),
                                                      QStringLiteral(">|"), QStringLiteral(">>")};
        static constexpr std::array<int, 6> tips = {1110, 1115, 1120, 1125, 1130, 1135};
        for (std::size_t i = 0; i < m_transport.size(); ++i) {
            auto* b = new QToolButton(this);
            b->setObjectName(QStringLiteral("transport%1").arg(i));
            b->setText(glyphs[i]);
            b->setToolTip(FirstLine(strings.text(tips[i])));
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::NoFocus);
            const int slot = kTransportActions[i];
            connect(b, &QToolButton::clicked, this, [runAction, slot] {
                if (runAction)
                    runAction(slot);
            });
            m_transport[i] = b;
        }
        m_volume = new PlainPanel(QStringLiteral("volumeControl"), this);
        for (std::size_t i = 0; i < m_modes.size(); ++i)
            m_modes[i] = new PlainPanel(QStringLiteral("modeButton%1").arg(i), this);
    }
    m_song = new PlainPanel(QStringLiteral("songDisplay"), this);
    m_track = new PlainPanel(QStringLiteral("currentTrack"), this);
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("fileInfo"));
    m_info->setReadOnly(true);
    m_info->setFrameShape(QFrame::NoFrame);
    m_info->setFocusPolicy(Qt::NoFocus);
    m_spectrum = new PlainPanel(QStringLiteral("spectrum"), this);
    m_spectrum->hide();
}

int BottomPanel::heightWithoutInfo() const {
    // Button row, then the song line and the track line.
    return Px(kButtonTop + 16 + 4, kScaleY) + 2 * (m_lineHeight + 2) + 4;
}

int BottomPanel::heightWithInfo() const {
    return heightWithoutInfo() + kInfoLines * m_lineHeight + 6;
}

void BottomPanel::layoutElements(bool withInfo) {
    const int w = width();
    int rowEnd = 4;
    if (!m_kiosk) {
        for (std::size_t i = 0; i < m_transport.size(); ++i)
            m_transport[i]->setGeometry(Px(24.0 * static_cast<double>(i) + 8, kScaleX),
                                        Px(kButtonTop, kScaleY), Px(20, kScaleX), Px(16, kScaleY));
        m_volume->setGeometry(Px(152, kScaleX), Px(kButtonTop, kScaleY), Px(40, kScaleX), Px(16, kScaleY));
        m_modes[0]->setGeometry(Px(196, kScaleX), Px(kButtonTop, kScaleY), Px(20, kScaleX), Px(16, kScaleY));
        m_modes[1]->setGeometry(Px(220, kScaleX), Px(kButtonTop, kScaleY), Px(20, kScaleX), Px(16, kScaleY));
        rowEnd = Px(244, kScaleX);
    }
    const int lineTop = Px(kButtonTop + 16 + 4, kScaleY);
    m_song->setGeometry(4, lineTop, std::max(0, w - 8), m_lineHeight + 2);
    m_track->setGeometry(4, lineTop + m_lineHeight + 2, std::max(0, w - 8), m_lineHeight + 2);
    const int infoTop = heightWithoutInfo();
    m_info->setVisible(withInfo);
    if (withInfo)
        m_info->setGeometry(4, infoTop, std::max(0, w - 8), kInfoLines * m_lineHeight + 2);
    // The spectrum sits centred between the button row and the right edge, never left of the row; in kiosk
    // mode with file information it is right-aligned.
    int x = rowEnd + (w - rowEnd - kSpectrumWidth) / 2;
    if (m_kiosk && withInfo)
        x = w - kSpectrumWidth - 4;
    x = std::max(x, rowEnd);
    m_spectrum->setGeometry(x, 0, kSpectrumWidth, std::min(kSpectrumHeight, lineTop));
}

void BottomPanel::setSongLine(const QString& title, const QString& time) {
    m_title = title;
    m_time = time;
    m_song->setText(time.isEmpty() ? title : title + QLatin1String("   ") + time);
}

void BottomPanel::setStatusText(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_track->setText(line);
}

void BottomPanel::setFileInfo(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_info->setPlainText(shown);
}

} // namespace tarnel
