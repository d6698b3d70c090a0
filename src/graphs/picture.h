// A picture as a list of drawn items in twips (1/1440 inch), origin at the top
// left, y growing downwards, on a black background. The graphs draw into it;
// the Qt widget paints it scaled to its size, and the exporters write it as
// SVG or PNG. Repainting never recomputes a response.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zent::graphs {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Line {
    double x1, y1, x2, y2;
    Rgb color;
    int width = 1;
    bool operator==(const Line&) const = default;
};
struct Dot {  // one pixel
    double x, y;
    Rgb color;
    bool operator==(const Dot&) const = default;
};
struct Text {  // top-left corner at (x, y)
    double x, y;
    std::string text;
    Rgb color;
    bool operator==(const Text&) const = default;
};

using Item = std::variant<Line, Dot, Text>;

struct Picture {
    double width = 0;   // twips
    double height = 0;  // twips
    std::vector<Item> items;

    bool operator==(const Picture&) const = default;

    void clear() { items.clear(); }
    void line(double x1, double y1, double x2, double y2, Rgb c, int pen_width = 1) {
        items.emplace_back(Line{x1, y1, x2, y2, c, pen_width});
    }
    void dot(double x, double y, Rgb c) { items.emplace_back(Dot{x, y, c}); }
    void text(double x, double y, std::string t, Rgb c) { items.emplace_back(Text{x, y, std::move(t), c}); }
};

}  // namespace zent::graphs
