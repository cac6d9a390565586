#pragma once

#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

namespace tarnel {

class PlainPanel;
class StringTable;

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

    void setSongLine(const QString& title, const QString& time);
    void setStatusText(const QString& text);
    void setFileInfo(const QString& text);

private:
    bool m_kiosk;
    int m_lineHeight;
    std::array<QToolButton*, 6> m_transport{};
    PlainPanel* m_volume = nullptr;
    std::array<PlainPanel*, 2> m_modes{};
    PlainPanel* m_song = nullptr;
    PlainPanel* m_track = nullptr;
    QPlainTextEdit* m_info = nullptr;
    PlainPanel* m_spectrum = nullptr;
    QString m_title;
    QString m_time;
};

} // namespace tarnel
