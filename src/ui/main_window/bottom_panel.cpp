/*
 * Builds and places the panel's widgets and keeps their tooltips. The constructor creates the
 * children, draws their pictures and registers each element with one TooltipHover; outside kiosk
 * mode this includes the button row, while in kiosk mode those pointers stay null. After sizing
 * the panel, the owner calls layoutElements, choosing between the two height methods for the
 * file-information box. The setters route status, file information and descriptions to the widgets
 * and to their tooltips.
 */
#include "ui/main_window/bottom_panel.h"

#include "base/string_table.h"
#include "ui/art/artwork.h"
#include "ui/main_window/picture_button.h"
#include "ui/main_window/song_display.h"
#include "ui/main_window/spectrum_panel.h"
#include "ui/main_window/tooltip_popup.h"
#include "ui/views/plain_panel.h"

#include <algorithm>

namespace tarnel {

namespace {

// With both scales at 1.0, Px only rounds, so the layout units below are plain pixels.
constexpr double kScaleX = 1.0;
constexpr double kScaleY = 1.0;
constexpr int kButtonTop = 4;
constexpr int kInfoLines = 3;
constexpr int kSpectrumWidth = SpectrumPanel::kWidth + 2;
constexpr int kSpectrumHeight = SpectrumPanel::kHeight;
constexpr int kPositionBarHeight = 5;

// Rounds half up for non-negative values: 23.5 becomes 24, and 23.4 becomes 23.
int Px(double units, double scale) {
    return static_cast<int>(units * scale + 0.5);
}

} // namespace

BottomPanel::BottomPanel(const StringTable& strings, bool kiosk, int lineHeight,
                         std::function<void(int)> runAction, QWidget* parent)
    : QWidget(parent), m_strings(strings), m_kiosk(kiosk), m_lineHeight(lineHeight) {
    setObjectName(QStringLiteral("bottomPanel"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    if (!kiosk) {
        // Each button runs its action like its key would.
        for (std::size_t i = 0; i < m_transport.size(); ++i) {
            // Each button's pictures start 20 apart from art::kTransport, so button 2 uses
            // art::kTransport + 40.
            auto* b = new PictureButton(QStringLiteral("transport%1").arg(i),
                                        art::kTransport + 20 * static_cast<int>(i), this);
            const int slot = kTransportActions[i];
            // The callback is copied into each lambda; an empty runAction makes the click do
            // nothing.
            b->onClick = [runAction, slot] {
                if (runAction)
                    runAction(slot);
            };
            m_transport[i] = b;
        }
        m_volume = new PlainPanel(QStringLiteral("volumeControl"), this);
        m_modes[0] = new PictureButton(QStringLiteral("modeButton0"), art::kRepeatModes, this);
        m_modes[1] = new PictureButton(QStringLiteral("modeButton1"), art::kNextSong, this);
    }
    m_song = new SongDisplay(this);
    m_position = new PositionBar(this);
    m_track = new PlainPanel(QStringLiteral("currentTrack"), this);
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("fileInfo"));
    m_info->setReadOnly(true);
    m_info->setFrameShape(QFrame::NoFrame);
    m_info->setFocusPolicy(Qt::NoFocus);
    m_spectrum = new SpectrumPanel(this);
    m_spectrum->hide();
    renderPictures();
    setUpTooltips();
}

// Each element's tooltip; the directory header's is given by the main window, the ones that follow the
// player by `PlayerTooltips`.
void BottomPanel::setUpTooltips() {
    m_tips = new TooltipHover(m_strings.text(1100), this);
    static constexpr std::array<int, 6> transport = {1110, 1115, 1120, 1125, 1130, 1135};
    for (int i = 0; i < static_cast<int>(transport.size()); ++i) {
        // The six transport tip ids are taken as consecutive from kTipPrevious, so their order
        // must match the buttons'.
        m_tips->setElement(kTipPrevious + i, transportButton(i));
        m_tips->setDescription(kTipPrevious + i, m_strings.text(transport[static_cast<std::size_t>(i)]));
    }
    m_tips->setElement(kTipVolume, m_volume);
    m_tips->setElement(kTipPlayMode, m_modes[0]);
    m_tips->setElement(kTipNextSong, m_modes[1]);
    m_tips->setDescription(kTipNextSong, m_strings.text(1140));
    // The line under the position bar shows the player's status; the song display is the current track.
    m_tips->setElement(kTipState, m_track);
    m_tips->setElement(kTipSpectrum, m_spectrum);
    m_tips->setDescription(kTipSpectrum, m_strings.text(1175));
    m_tips->setDescription(kTipDirectory, m_strings.text(1105));
    m_tips->setElement(kTipTrack, m_song);
    // This runs after m_tips exists, since setTrackDescription writes the tooltip through it.
    setTrackDescription(m_strings.text(1900));
    m_tips->setElement(kTipPosition, m_position);
    m_tips->setDescription(kTipPosition, m_strings.text(1170));
    m_tips->setElement(kTipFileInfo, m_info);
    m_tips->setDescription(kTipFileInfo, m_strings.text(1180));
}

PictureButton* BottomPanel::transportButton(int i) const {
    return i >= 0 && i < static_cast<int>(m_transport.size()) ? m_transport[static_cast<std::size_t>(i)]
                                                              : nullptr;
}

void BottomPanel::setRepeatMode(int mode) {
    // The mode is clamped to 0..2, and each mode's picture is 20 further on: mode 1 uses
    // art::kRepeatModes + 20, and 7 falls back to mode 2. Nothing happens in kiosk mode, where the
    // button is null.
    if (m_modes[0] != nullptr)
        m_modes[0]->setPicture(art::kRepeatModes + 20 * std::clamp(mode, 0, 2));
}

void BottomPanel::renderPictures() {
    for (PictureButton* b : m_transport) {
        if (b != nullptr)
            b->renderPictures();
    }
    for (PictureButton* b : m_modes) {
        if (b != nullptr)
            b->renderPictures();
    }
    m_song->renderPictures();
}

void BottomPanel::setSpectrumShown(bool on) {
    m_spectrumShown = on;
    m_spectrum->setVisible(on);
}

int BottomPanel::heightWithoutInfo() const {
    // Button row, then the song line, the position bar and the track line.
    return Px(kButtonTop + 16 + 4, kScaleY) + 2 * (m_lineHeight + 2) + kPositionBarHeight + 2 + 4;
}

int BottomPanel::heightWithInfo() const {
    // Three more lines and 6 pixels of padding: 71 + 48 + 6 = 125 for a line height of 16.
    return heightWithoutInfo() + kInfoLines * m_lineHeight + 6;
}

void BottomPanel::layoutElements(bool withInfo) {
    const int w = width();
    int rowEnd = 4;
    if (!m_kiosk) {
        // Buttons are 20 wide at a 24-pixel pitch from x 8, so the sixth ends at 148. The volume
        // control, the two mode buttons and the row end (244) follow at the same top.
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
    // The bar starts one pixel below the song line, which is lineHeight + 2 high; the track line
    // starts one pixel below the bar.
    const int barTop = lineTop + m_lineHeight + 3;
    m_position->setGeometry(4, barTop, std::max(0, w - 8), kPositionBarHeight);
    m_track->setGeometry(4, barTop + kPositionBarHeight + 1, std::max(0, w - 8), m_lineHeight + 2);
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
    // The height is capped at lineTop, so the spectrum stays within the button row and never
    // covers the song line.
    m_spectrum->setGeometry(x, 0, kSpectrumWidth, std::min(kSpectrumHeight, lineTop));
}

void BottomPanel::setStatusText(const QString& text) {
    QString line = text;
    // The one-line element gets line breaks as spaces, so "A\r\nB" shows as "A B"; the tooltip
    // keeps the text unchanged.
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_track->setText(line);
    m_tips->setDescription(kTipState, text);
}

void BottomPanel::setTrackDescription(const QString& text) {
    m_trackDescription = text;
    // The raw text is kept for trackDescription, while the tooltip gets it placed into the $M slot
    // of string 1107.
    m_tips->setDescription(kTipTrack, Fill(m_strings.text(1107), {{u"$M", text}}));
}

QString BottomPanel::fileInfo() const {
    return m_info->toPlainText();
}

void BottomPanel::setFileInfo(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_info->setPlainText(shown);
}

} // namespace tarnel
