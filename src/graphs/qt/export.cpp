/*
 * Turns a Picture, a list of line, dot and text items placed in twips, into pixels on a QPainter,
 * into an SVG document or into a PNG file. paint_picture stretches the items into a target
 * rectangle, and both the on-screen widget and picture_to_image use it. picture_to_svg writes the
 * same items as text, keeping twip coordinates in the viewBox and giving the width and height in
 * pixels. export_picture picks the encoder from the file suffix and builds the whole file in
 * memory before one atomic write, so a failed encode never reaches the file system.
 */
#include "graphs/qt/export.h"

#include <QBuffer>
#include <QFile>
#include <QByteArray>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/atomic_write.h"

namespace zent::graphs {

namespace {

// One screen pixel of the tool's pictures: 15 twips at 96 dots per inch.
constexpr double kTwipsPerPixel = 15.0;
// Label font height in twips (an 8-point screen font with its line gap).
constexpr double kFontTwips = 180.0;

// Both coordinates must be finite: items with NaN or infinite positions are skipped, both by the
// painter and by the SVG writer.
bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

QColor color(Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace

// The painter state is saved first and restored on both exits, so the pen, font, clip and
// antialiasing set below do not leak into the caller's painting. An empty or negative-sized
// picture still gets its target filled black.
void paint_picture(QPainter& painter, const Picture& picture, const QRectF& target) {
    painter.save();
    painter.fillRect(target, Qt::black);
    if (picture.width <= 0 || picture.height <= 0) {
        painter.restore();
        return;
    }
    // The horizontal and vertical factors are separate, so the picture fills the target and its
    // aspect ratio is not kept. For example, a 3000×1500 twip picture in a 400×100 rectangle gives
    // sx 0.133 and sy 0.067.
    const double sx = target.width() / picture.width;
    const double sy = target.height() / picture.height;
    const auto at = [&](double x, double y) { return QPointF(target.x() + x * sx, target.y() + y * sy); };
    // One picture pixel (15 twips) in device units, taken from the smaller factor and never less
    // than one device pixel. For example, with sx = sy = 0.2, lines are 3 device pixels per width
    // unit.
    const double pixel = std::max(1.0, kTwipsPerPixel * std::min(sx, sy));

    QFont font = painter.font();
    // The font height follows only the vertical factor and is at least one pixel. At sy 0.067, the
    // 180 twips become 12 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(kFontTwips * sy))));
    painter.setFont(font);
    // The clip keeps out-of-bounds items, and the oversized text rectangles below, inside the
    // target.
    painter.setClipRect(target);

    for (const Item& item : picture.items) {
        if (const auto* l = std::get_if<Line>(&item)) {
            if (!finite(l->x1, l->y1) || !finite(l->x2, l->y2)) continue;
            // Grid and frame lines stay crisp; slanted curve segments are smoothed.
            const bool straight = l->x1 == l->x2 || l->y1 == l->y2;
            // The hint is painter state, so it is set for each line. Otherwise a text item's
            // antialiasing would carry over to the next grid line.
            painter.setRenderHint(QPainter::Antialiasing, !straight);
            QPen pen(color(l->color));
            // Width counts picture pixels, and zero or negative widths draw as one. SquareCap
            // extends each end by half the width, so segments that meet at a corner leave no
            // notch.
            pen.setWidthF(pixel * std::max(1, l->width));
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLine(at(l->x1, l->y1), at(l->x2, l->y2));
        } else if (const auto* d = std::get_if<Dot>(&item)) {
            if (!finite(d->x, d->y)) continue;
            const QPointF p = at(d->x, d->y);
            // A dot is a filled square one picture pixel wide, centred on its point.
            painter.fillRect(QRectF(p.x() - pixel / 2, p.y() - pixel / 2, pixel, pixel), color(d->color));
        } else if (const auto* t = std::get_if<Text>(&item)) {
            if (!finite(t->x, t->y)) continue;
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(color(t->color));
            const QPointF p = at(t->x, t->y);
            // The huge layout box anchored at the top-left corner, with TextDontClip, lets a label
            // take its natural size. Only the clip rectangle set above bounds it.
            painter.drawText(QRectF(p, QSizeF(1e5, 1e5)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                             QString::fromStdString(t->text));
        }
    }
    painter.restore();
}

namespace {

// %.7g gives at most seven significant digits and no trailing zeros: 1234.5 prints as 1234.5 and
// 1/3 as 0.3333333.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// Writes lower-case #rrggbb. The 8-byte buffer holds exactly the seven characters and the
// terminator when each channel is 0 to 255.
std::string hex(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// Escapes what could start markup or end a quoted value; the text goes in element content only.
// Control bytes other than tab, newline and carriage return included, become spaces. Bytes of 0x80
// and above pass through unchanged, so UTF-8 labels survive.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') out += ' ';
                else out += c;
        }
    }
    return out;
}

}  // namespace

// Zero or negative sizes become 0. Width and height are in pixels (twips / 15) while the viewBox
// stays in twips, so every coordinate below is written in twips unchanged. For example, a
// 4500×3000 twip picture declares 300×200.
std::string picture_to_svg(const Picture& picture) {
    const double w = picture.width > 0 ? picture.width : 0;
    const double h = picture.height > 0 ? picture.height : 0;
    std::string svg;
    // This is only a guess to avoid early reallocations; the string still grows past it.
    svg.reserve(64 * picture.items.size() + 512);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + num(w / kTwipsPerPixel) +
           "\" height=\"" + num(h / kTwipsPerPixel) + "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"#000000\"/>\n";
    // fill none stops polylines from being filled as shapes. The rect and text elements set their
    // own fill.
    svg += "<g fill=\"none\" stroke-linecap=\"square\">\n";

    // Consecutive segments of one colour that join end to start become one
    // polyline; the drawing order (which erasing relies on) is kept.
    std::string points;
    // Points to the last Line added to the pending polyline, or is null when none is pending.
    // points holds that polyline's coordinates so far.
    const Line* open = nullptr;
    // Writes the pending polyline and resets it. It must run before any non-line item and once
    // after the loop; otherwise segments would be lost or drawn after later items.
    const auto flush = [&] {
        if (!open) return;
        svg += "<polyline stroke=\"" + hex(open->color) + "\" stroke-width=\"" +
               num(kTwipsPerPixel * std::max(1, open->width)) + "\" points=\"" + points + "\"/>\n";
        open = nullptr;
        points.clear();
    };
    for (const Item& item : picture.items) {
        if (const auto* l = std::get_if<Line>(&item)) {
            if (!finite(l->x1, l->y1) || !finite(l->x2, l->y2)) continue;
            // A segment joins only when colour and width match and its start exactly equals the
            // previous end. For example, (0,0)-(10,0) then (10,0)-(10,5) give "0,0 10,0 10,5",
            // while a start at (10.0001,0) opens a new polyline.
            if (open && open->color == l->color && open->width == l->width && open->x2 == l->x1 &&
                open->y2 == l->y1) {
                points += " " + num(l->x2) + "," + num(l->y2);
                open = l;
                continue;
            }
            flush();
            open = l;
            points = num(l->x1) + "," + num(l->y1) + " " + num(l->x2) + "," + num(l->y2);
        } else if (const auto* d = std::get_if<Dot>(&item)) {
            // The flush comes before the finiteness check, so even a skipped dot keeps the lines
            // on either side of it apart.
            flush();
            if (!finite(d->x, d->y)) continue;
            // The square is 15 twips (one picture pixel) and centred, matching the painter's dots
            // at scale 1.
            svg += "<rect x=\"" + num(d->x - kTwipsPerPixel / 2) + "\" y=\"" + num(d->y - kTwipsPerPixel / 2) +
                   "\" width=\"" + num(kTwipsPerPixel) + "\" height=\"" + num(kTwipsPerPixel) + "\" fill=\"" +
                   hex(d->color) + "\"/>\n";
        } else if (const auto* t = std::get_if<Text>(&item)) {
            flush();
            if (!finite(t->x, t->y)) continue;
            // (x, y) is the text's top-left corner; the baseline lies one
            // ascent below it.
            svg += "<text x=\"" + num(t->x) + "\" y=\"" + num(t->y + kFontTwips * 0.8) +
                   "\" font-family=\"sans-serif\" font-size=\"" + num(kFontTwips * 0.85) + "\" fill=\"" +
                   hex(t->color) + "\" stroke=\"none\" xml:space=\"preserve\">" + escape(t->text) + "</text>\n";
        }
    }
    // Writes a polyline still pending when the items run out.
    flush();
    svg += "</g>\n</svg>\n";
    return svg;
}

QImage picture_to_image(const Picture& picture, double scale) {
    // Twips / 15 × scale, rounded and at least 1, so an empty picture gives a 1×1 black image. For
    // example, 4500 twips at scale 2 gives 600 pixels.
    const int w = std::max(1, static_cast<int>(std::lround(picture.width / kTwipsPerPixel * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(picture.height / kTwipsPerPixel * scale)));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    paint_picture(painter, picture, QRectF(0, 0, w, h));
    // Painting is ended before the image leaves the function.
    painter.end();
    return image;
}

bool export_picture(const Picture& picture, const QString& path, QString* error) {
    // QFile::encodeName gives the local file-name bytes, so the std::string overload sees the name
    // as the file system will.
    return export_picture(picture, QFile::encodeName(path).toStdString(), error);
}

bool export_picture(const Picture& picture, const std::string& path, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Compares from the end, lowering only the path's characters against the lower-case suffixes,
    // so ".SVG" and ".Png" match. A path shorter than the suffix is rejected first.
    const auto has_suffix = [&path](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               std::equal(suffix.rbegin(), suffix.rend(), path.rbegin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    std::string data;
    if (has_suffix(".svg")) {
        data = picture_to_svg(picture);
    } else if (has_suffix(".png")) {
        // The PNG is encoded into memory so that both formats go through the same atomic write.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture_to_image(picture).save(&buffer, "PNG")) return fail(QStringLiteral("cannot encode the PNG image"));
        data.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else {
        return fail(QStringLiteral("unknown picture format (use .svg or .png): ") + QFile::decodeName(path.c_str()));
    }
    // A non-empty message means the write failed; an empty one means success.
    const std::string why = files::write_file_atomically(path, data);
    if (!why.empty()) return fail(QString::fromStdString(why));
    return true;
}

}  // namespace zent::graphs
