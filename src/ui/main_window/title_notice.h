#pragma once

#include "ui_model/title_notice_place.h"

#include <QIcon>
#include <QTimer>
#include <QWidget>

namespace tarnel {

// The title notice: a strip along one edge of the screen with the song's picture and title, on top of
// every window and never taking the focus. It steps aside while the pointer comes near and hides 5 s after
// it was last shown.
class TitleNotice final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinThickness = 34;
    static constexpr int kHideAfterMs = 5000;
    static constexpr int kPlaceEveryMs = 150;

    TitleNotice();

    void showTitle(const QString& text, const QIcon& picture, NoticeEdge edge);
    // Repaints an open notice with a new text and picture.
    void refresh(const QString& text, const QIcon& picture);
    NoticeEdge edge() const { return m_edge; }
    QString text() const { return m_text; }
    int thickness() const;
    // Places the strip for the pointer's position (the placement timer does this every 150 ms).
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QIcon m_picture;
    NoticeEdge m_edge = NoticeEdge::Top;
    QTimer m_placeTimer;
    QTimer m_hideTimer;
};

} // namespace tarnel
