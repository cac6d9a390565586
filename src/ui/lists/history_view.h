#pragma once

#include "playlist/playlist_ports.h"
#include "ui/lists/owner_list_box.h"

#include <QFont>
#include <QPixmap>
#include <functional>

namespace tarnel {

class Application;

// The previously played songs, sliding over the playlist: start time, note icon and title per row, in a
// small font. Enter or a click opens the song in the playlist and hides the list; a right click, Escape
// or leaving the list hides it.
class HistoryView final : public OwnerListBox, public PreviousSongsViewPort {
    Q_OBJECT
public:
    HistoryView(Application& app, std::function<void()> hide, QWidget* parent);

    // Puts the selection on the newest entry (the song that plays).
    void selectNewest();
    // Opens entry `row` in the playlist and hides the list.
    void activate(int row);

    int timeColumnWidth() const { return m_timeWidth; }

    // PreviousSongsViewPort
    void previousSongAppended(int index) override;
    void oldestPreviousSongDropped() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintRow(QPainter& p, const RowInfo& info);
    void updateExtent();
    void hideList();

    Application& m_app;
    std::function<void()> m_hide;
    QFont m_font;
    QPixmap m_icon;
    int m_margin = 4;
    int m_timeWidth = 0;
    int m_widestTitle = 0;
};

} // namespace tarnel
