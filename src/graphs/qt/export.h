// Export of a Picture as SVG (plain text writer) and PNG (painted with Qt),
// and the one painting routine the widget and the PNG share.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <string>

#include "graphs/picture.h"

namespace zent::graphs {

// Paints the picture's items into `target` (device coordinates of the
// painter), scaled from twips, after filling it black.
void paint_picture(QPainter& painter, const Picture& picture, const QRectF& target);

// The picture as an SVG document: viewBox in twips, width and height in
// pixels at 96 dots per inch (15 twips a pixel).
[[nodiscard]] std::string picture_to_svg(const Picture& picture);

// The picture as an image at 96 dots per inch times `scale`. Needs a
// QGuiApplication (the offscreen platform will do) for the label font.
[[nodiscard]] QImage picture_to_image(const Picture& picture, double scale = 1.0);

// Writes the picture to `path`; the format follows the suffix (.svg or .png).
// Returns false, with `error` set, when the suffix is unknown or the file
// cannot be written. The file is replaced atomically. The name is passed to
// the system as the bytes given, whether or not they are valid UTF-8.
bool export_picture(const Picture& picture, const std::string& path, QString* error = nullptr);
bool export_picture(const Picture& picture, const QString& path, QString* error = nullptr);

}  // namespace zent::graphs
