// The scrollable frame every large window of the tool uses: the window's
// content sits in one fixed-size panel (picContainer); when the window is
// smaller than that panel a horizontal bar (HScroll1) along the bottom edge
// and a vertical bar (VScroll1) along the right edge move it, and a small
// plain panel (picFiller) covers the corner square between the bars.
//
// The rules are plain functions on integers so that they can be checked
// without a window; ScrollFrame applies them to real widgets.
#pragma once

#include <QWidget>

class QScrollBar;

namespace zent::ui {

struct FrameRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const FrameRect&) const = default;
};

// Range of one bar, set once when the window has loaded.
struct BarRange {
    int maximum = 0;
    int small_step = 0;
    int large_step = 0;
    bool operator==(const BarRange&) const = default;
};

// Maximum = the bar's own length at load time; small step a hundredth and
// large step a tenth of it, rounded halves to even.
[[nodiscard]] BarRange frame_bar_range(double bar_length);

// Position of the content for a bar value: the saved position minus the value.
[[nodiscard]] constexpr int frame_scrolled_position(int saved, int bar_value) { return saved - bar_value; }

struct FrameInput {
    int inner_width = 0, inner_height = 0;  // the window's client area
    FrameRect container;                    // picContainer where it is now
    int saved_left = 0, saved_top = 0;      // picContainer as loaded
    int vbar_width = 0;                     // VScroll1's own width
    int hbar_height = 0;                    // HScroll1's own height
    int filler_width = 0, filler_height = 0;
};

struct FrameLayout {
    bool hbar_shown = false;
    bool vbar_shown = false;
    bool filler_shown = false;
    FrameRect container;  // back at the saved position, both bars at 0
    FrameRect vbar;       // only meaningful when shown
    FrameRect hbar;       // placed whether shown or not
    FrameRect filler;     // only meaningful when shown
    bool operator==(const FrameLayout&) const = default;
};

// Layout after the window changed size. The content is put back where it
// was loaded and the bars are decided from there; the corner square beside a
// single bar stays free, so a bar never runs into the other edge.
[[nodiscard]] FrameLayout frame_layout(const FrameInput& in);

// The frame widget. It owns the bars and the filler; the content widget is
// handed over with setContent() and keeps its size.
class ScrollFrame : public QWidget {
    Q_OBJECT
public:
    explicit ScrollFrame(QWidget* parent = nullptr);

    // Takes ownership of `content` and places it at the top left as picContainer.
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return container_; }

    // The end of the window's load: lays the bars out for the present size,
    // sets their ranges from their lengths and saves the content position.
    void initialise();

    [[nodiscard]] QScrollBar* horizontalBar() const { return hbar_; }
    [[nodiscard]] QScrollBar* verticalBar() const { return vbar_; }
    [[nodiscard]] QWidget* filler() const { return filler_; }

    // Window size that shows all content, bounded by the screen's free area.
    [[nodiscard]] QSize preferredWindowSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The wheel anywhere over the content (a control that does not take it
    // passes it on) moves the vertical bar, or the horizontal one for a
    // sideways wheel or when only that bar is shown.
    void wheelEvent(QWheelEvent* event) override;

private:
    FrameLayout applyLayout();

    QWidget* container_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QWidget* filler_ = nullptr;
    QPoint saved_;
};

// Puts `content` into a new scroll frame that fills `window` (the central
// widget of a QMainWindow, else the only item of a new layout), sizes the
// window to show all of the content where the screen allows, and initialises
// the frame as the end of the window's load. Call it once the content is
// complete, since its size is fixed from then on.
ScrollFrame* install_scroll_frame(QWidget* window, QWidget* content);

}  // namespace zent::ui
