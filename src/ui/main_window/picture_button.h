#pragma once

#include <QLabel>
#include <functional>

namespace tarnel {

// A button drawn from artwork: the picture on the button face, sunken on the highlight while pressed. A
// release over the button runs `onClick`.
class PictureButton final : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QString& objectName, int picture, QWidget* parent);

    void setPicture(int picture);
    int picture() const { return m_picture; }
    bool pressed() const { return m_pressed; }
    // Draws the pictures again for the current palette and screen scale.
    void renderPictures();

    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showState(bool pressed);

    int m_picture;
    bool m_pressed = false;
    QPixmap m_normal;
    QPixmap m_down;
};

} // namespace tarnel
