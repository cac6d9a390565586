#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tarnel {

// The song display: the format picture (when shown), the time text in a field of fixed width and the title
// after it, on the window colour.
class SongDisplay final : public QWidget {
    Q_OBJECT
public:
    explicit SongDisplay(QWidget* parent);

    // `fieldSamples`: the texts whose widest sets the time field's width (measured when they change).
    void setSong(const QString& time, const QStringList& fieldSamples, const QString& title);
    // Format picture k (0 none .. 6 stream) in `colour`; -1 hides it.
    void setFormatPicture(int picture, const QColor& colour);
    void setTitleFont(const QFont& font);
    void renderPictures();

    QString time() const { return m_time; }
    QString title() const { return m_title; }
    int timeFieldWidth() const { return m_fieldWidth; }
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int formatWidth() const;
    QRect timeRect() const;

    QString m_time;
    QString m_title;
    QStringList m_samples;
    int m_fieldWidth = 0;
    int m_format = -1;
    QColor m_formatColour;
    QImage m_formatImage;
};

// The position bar: the part played in the highlight colour; a click asks to seek to that place.
class PositionBar final : public QWidget {
    Q_OBJECT
public:
    explicit PositionBar(QWidget* parent);

    // length ≤ 0: nothing to show.
    void setPosition(int position, int length);
    int filledWidth() const;
    std::function<void(int x, int width)> onSeek;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_position = 0;
    int m_length = 0;
};

} // namespace tarnel
