#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <array>
#include <functional>

namespace tarnel {

class PictureButton;
class PlainPanel;
class PositionBar;
class SongDisplay;
class SpectrumPanel;
class StringTable;
class TooltipHover;

// The panel under the playlist: transport buttons (not in kiosk mode), volume and mode controls, the song
// line with title and time, the current-track line, the file-information box and the spectrum panel.
class BottomPanel final : public QWidget {
    Q_OBJECT
public:
    // The transport buttons run previous, play, pause, stop, next and end song.
    static constexpr std::array<int, 6> kTransportActions = {16, 17, 18, 19, 20, 21};

    BottomPanel(const StringTable& strings, bool kiosk, int lineHeight,
                std::function<void(int actionSlot)> runAction, QWidget* parent);

    // Height without and with the file-information box.
    int heightWithoutInfo() const;
    int heightWithInfo() const;
    // Places the elements for the panel's current size.
    void layoutElements(bool withInfo);

    SongDisplay& songDisplay() { return *m_song; }
    PositionBar& positionBar() { return *m_position; }
    SpectrumPanel& spectrum() { return *m_spectrum; }
    // The transport button i (0..5), the play-mode and the next-song buttons; null in kiosk mode.
    PictureButton* transportButton(int i) const;
    PictureButton* playModeButton() const { return m_modes[0]; }

    void setStatusText(const QString& text);
    void setFileInfo(const QString& text);
    // The current-track element's description (its tooltip).
    void setTrackDescription(const QString& text);
    QString trackDescription() const { return m_trackDescription; }
    QString fileInfo() const;
    // The play-mode picture of repeat mode 0..2.
    void setRepeatMode(int mode);
    // Draws every picture again (palette or screen scale changed).
    void renderPictures();
    void setSpectrumShown(bool on);
    bool spectrumShown() const { return m_spectrumShown; }
    // The elements' tooltips (the directory header above the playlist is one of them too).
    TooltipHover& tooltips() { return *m_tips; }

private:
    void setUpTooltips();

    const StringTable& m_strings;
    bool m_kiosk;
    int m_lineHeight;
    std::array<PictureButton*, 6> m_transport{};
    PlainPanel* m_volume = nullptr;
    std::array<PictureButton*, 2> m_modes{};
    SongDisplay* m_song = nullptr;
    PositionBar* m_position = nullptr;
    PlainPanel* m_track = nullptr;
    QPlainTextEdit* m_info = nullptr;
    SpectrumPanel* m_spectrum = nullptr;
    bool m_spectrumShown = false;
    QString m_trackDescription;
    TooltipHover* m_tips = nullptr;
};

} // namespace tarnel
