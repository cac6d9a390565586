#pragma once

#include <QWidget>

namespace tarnel {

// The bar between the directory list and the playlist, or (moving) the dark bar shown while one is dragged.
class SplitterBar final : public QWidget {
    Q_OBJECT
public:
    SplitterBar(const QString& objectName, Qt::Orientation orientation, bool moving, QWidget* parent);
};

} // namespace tarnel
