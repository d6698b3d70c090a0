// A widget that shows a Picture: black background, the items scaled from
// twips to the widget's size, sharp at any device pixel ratio. The picture is
// kept as it was set, so a repaint only paints; it never recomputes a curve.
#pragma once

#include <QPointF>
#include <QWidget>

#include "graphs/picture.h"

namespace zent::graphs {

class PictureWidget : public QWidget {
    Q_OBJECT

public:
    explicit PictureWidget(QWidget* parent = nullptr);

    // Replaces the shown picture and schedules a repaint.
    void setPicture(Picture picture);
    [[nodiscard]] const Picture& picture() const { return picture_; }

    [[nodiscard]] QSize sizeHint() const override;

    // Twips of the picture under a widget position, and back.
    [[nodiscard]] QPointF toTwips(QPointF widgetPos) const;
    [[nodiscard]] QPointF toWidget(QPointF twips) const;

signals:
    // A mouse press, with the position in the picture's twips and the button.
    void pressed(QPointF twips, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Picture picture_;
};

}  // namespace zent::graphs
