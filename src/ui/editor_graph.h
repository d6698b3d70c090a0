// The graph of an editor window with its range controls: the picture
// (Pct_Eq, Pct_Voice or Pct_Crossover), the level-range bar VScroll_yrange
// with Txt_Yrange, in the equalizer windows the measurement-offset bar
// VScroll_measrange with Txt_measrange, the pointer read-out Text_cs_x and
// Text_cs_y, and the legend.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "graphs/graphs.h"

class QCheckBox;
class QLineEdit;
class QScrollBar;
class QVBoxLayout;

namespace zent::ui {

}  // namespace zent::ui
namespace zent::graphs {
class PictureWidget;
}
namespace zent::ui {

struct GraphSetup {
    QString picture_name;     // Pct_Eq, Pct_Voice, Pct_Crossover
    double width_twips = 13000;
    double height_twips = 9000;
    int top = 12;             // dB at the top edge
    int yrange_low = -48;     // VScroll_yrange range (bottom in dB)
    int yrange_high = -6;
    std::int16_t* bottom = nullptr;     // the window's bottom field in the setup record
    std::int16_t* measrange = nullptr;  // set in the equalizer windows only
    QString measrange_caption;          // "Measurement off." or "Measurement offset"
    bool equalizer_legend = false;      // the four equalizer curve labels
    bool crossover_legend = false;
};

// Draws the window's graph for a level axis from `top` down to `bottom`.
using GraphDrawer = std::function<graphs::Picture(int top, int bottom)>;

class GraphPanel : public QWidget {
    Q_OBJECT
public:
    GraphPanel(GraphSetup setup, GraphDrawer drawer, QWidget* parent = nullptr);

    // Clears and draws the whole graph anew (draw_graph); the read-out texts
    // are emptied and the marker goes with the old picture.
    void redraw();

    [[nodiscard]] QScrollBar* yrangeBar() const { return yrange_; }
    [[nodiscard]] QScrollBar* measrangeBar() const { return measbar_; }
    [[nodiscard]] graphs::PictureWidget* view() const { return view_; }
    [[nodiscard]] const graphs::Picture& picture() const;

    // Reads out frequency and level at a picture point (twips), as a left
    // click does, and marks the point.
    void pointAt(double x_twips, double y_twips);

    // Extra content below the range controls (the crossover's check box).
    void addSideWidget(QWidget* w);

    // "Realised (dashed)": the window draws the curves of the coefficients as
    // the amplifier rounds them beside the designed ones.
    [[nodiscard]] bool showsRealised() const;

private:
    void onYrange(int value);
    void onMeasrange(int value);

    GraphSetup setup_;
    GraphDrawer drawer_;
    graphs::PictureWidget* view_ = nullptr;
    QScrollBar* yrange_ = nullptr;
    QLineEdit* yrangeText_ = nullptr;
    QScrollBar* measbar_ = nullptr;
    QLineEdit* measText_ = nullptr;
    QLineEdit* csx_ = nullptr;
    QLineEdit* csy_ = nullptr;
    QVBoxLayout* side_ = nullptr;
    QCheckBox* realised_ = nullptr;
    graphs::Marker marker_;  // survives redraws, as the read-out expects
};

}  // namespace zent::ui
