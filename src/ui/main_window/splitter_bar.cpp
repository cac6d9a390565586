#include "ui/main_window/splitter_bar.h"

namespace tarnel {

SplitterBar::SplitterBar(const QString& objectName, Qt::Orientation orientation, bool moving, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setAutoFillBackground(true);
    setBackgroundRole(moving ? QPalette::ButtonText : QPalette::Button);
    if (!moving)
        setCursor(orientation == Qt::Horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    if (moving)
        hide();
}

} // namespace tarnel
