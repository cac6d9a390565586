/*
 * Keeps two pixmaps of one artwork picture, raised and pressed, drawn for the widget's palette and
 * screen scale. Mouse press, move and release switch between them, and a left release inside the
 * widget runs onClick.
 */
#include "ui/main_window/picture_button.h"

#include "ui/art/artwork.h"

#include <QMouseEvent>

namespace tarnel {

PictureButton::PictureButton(const QString& objectName, int picture, QWidget* parent)
    : QLabel(parent), m_picture(picture) {
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
}

void PictureButton::setPicture(int picture) {
    // Setting the same picture again skips drawing both pixmaps.
    if (picture == m_picture)
        return;
    m_picture = picture;
    renderPictures();
}

void PictureButton::renderPictures() {
    const qreal dpr = devicePixelRatioF();
    m_normal = ButtonImage(m_picture, false, palette(), dpr);
    m_down = ButtonImage(m_picture, true, palette(), dpr);
    // Showing the current pressed state again makes the new pixmaps appear at once.
    showState(m_pressed);
}

void PictureButton::showState(bool pressed) {
    m_pressed = pressed;
    setPixmap(pressed ? m_down : m_normal);
}

void PictureButton::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The pictures take the scheme's colours.
    if (event->type() == QEvent::PaletteChange)
        renderPictures();
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        showState(true);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    // While the left button is held, dragging off the button shows the raised face and dragging
    // back shows the pressed one.
    if ((event->buttons() & Qt::LeftButton) != 0)
        showState(rect().contains(event->position().toPoint()));
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Every left release shows the raised face again, but onClick runs only when the release lands
    // inside, so dragging off before releasing cancels the click.
    const bool inside = rect().contains(event->position().toPoint());
    showState(false);
    if (inside && onClick)
        onClick();
}

} // namespace tarnel
