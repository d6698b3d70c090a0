/*
 * Holds a copy of a Picture and repaints it through paint_picture, stretched to the widget's
 * current rectangle. The size hint is the picture's natural size at 15 twips per pixel. toTwips
 * and toWidget convert positions using the same stretch, and mouse presses are reported in twips
 * through the pressed signal.
 */
#include "graphs/qt/picture_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include "graphs/qt/export.h"

namespace zent::graphs {

namespace {
constexpr double kTwipsPerPixel = 15.0;
}

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    // paint_picture fills the whole rectangle black, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void PictureWidget::setPicture(Picture picture) {
    picture_ = std::move(picture);
    // Layouts are told that the size hint may have changed with the new picture.
    updateGeometry();
    update();
}

QSize PictureWidget::sizeHint() const {
    if (picture_.width <= 0 || picture_.height <= 0) return {200, 150};
    return {static_cast<int>(picture_.width / kTwipsPerPixel), static_cast<int>(picture_.height / kTwipsPerPixel)};
}

QPointF PictureWidget::toTwips(QPointF pos) const {
    if (width() <= 0 || height() <= 0) return {};
    return {pos.x() * picture_.width / width(), pos.y() * picture_.height / height()};
}

QPointF PictureWidget::toWidget(QPointF twips) const {
    if (picture_.width <= 0 || picture_.height <= 0) return {};
    return {twips.x() * width() / picture_.width, twips.y() * height() / picture_.height};
}

void PictureWidget::paintEvent(QPaintEvent*) {
    // Painted in logical pixels: Qt scales the vector drawing to the device
    // pixel ratio, so lines and text stay sharp on high-density screens.
    QPainter painter(this);
    paint_picture(painter, picture_, QRectF(rect()));
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
    emit pressed(toTwips(event->position()), event->button());
    QWidget::mousePressEvent(event);
}

}  // namespace zent::graphs
