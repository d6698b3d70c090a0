/*
 * Builds a GraphPanel whose draw callback asks draw_total_graph for the record's totals. At every
 * redraw, the callback reads the panel's realised flag and the "As played" box. The legend, the
 * box and Close sit in the panel's side column. The whole content is fixed to its own size and
 * placed in a ScrollFrame.
 */
#include "ui/total_graph_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "graphs/graphs.h"
#include "ui/editor_graph.h"
#include "ui/window_frame.h"

namespace zent::ui {

namespace {

// The sample line beside a legend label: solid or dotted, in the curve's colour.
class LegendSample : public QWidget {
public:
    LegendSample(graphs::Rgb color, bool dotted, QWidget* parent)
        : QWidget(parent), color_(color.r, color.g, color.b), dotted_(dotted) {
        // A fixed 48 by 14 pixel swatch, so every legend row lines up.
        setFixedSize(48, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A black background behind the line.
        p.fillRect(rect(), Qt::black);
        QPen pen(color_, 2, dotted_ ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
        // A horizontal line through the middle, inset 4 pixels at each end.
        p.drawLine(4, height() / 2, width() - 4, height() / 2);
    }

private:
    QColor color_;
    bool dotted_;
};

}  // namespace

Totalgraphform::Totalgraphform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : QDialog(parent), rec_(rec) {
    (void)mod;
    setObjectName("Totalgraphform");
    setWindowTitle("Total Graph");

    auto* content = new QWidget;
    auto* h = new QHBoxLayout(content);
    GraphSetup setup;
    setup.picture_name = "Pct_Total";
    setup.width_twips = graphs::kTotalSize.width;
    setup.height_twips = graphs::kTotalSize.height;
    setup.top = graphs::kTotalTop;
    // The level axis spans -66 to -6.
    setup.yrange_low = -66;
    setup.yrange_high = -6;
    // The bottom value lives in the record's total_bot, the same field the Acoustic prediction
    // graph reads.
    setup.bottom = &rec_.total_bot;
    graph_ = new GraphPanel(
        setup,
        [this](int, int) {
            graphs::TotalOptions o;
            // The callback may run before graph_ or asPlayed_ is assigned. Each check then falls
            // back to false.
            o.realised = graph_ && graph_->showsRealised();
            o.as_played = asPlayed_ && asPlayed_->isChecked();
            return graphs::draw_total_graph(rec_, o);
        },
        content);
    h->addWidget(graph_);

    auto* legend = new QGroupBox("Graph legend", content);
    auto* lg = new QGridLayout(legend);
    int row = 0;
    for (const graphs::LegendEntry& e : graphs::total_legend()) {
        auto* label = new QLabel(QString::fromStdString(e.label), legend);
        lg->addWidget(label, row, 0);
        lg->addWidget(new LegendSample(e.color, e.dotted, legend), row, 1);
        ++row;
    }
    // The outputs as the amplifier plays them: with their gains and mutes.
    // The design's totals stay the default.
    asPlayed_ = new QCheckBox("As played", content);
    asPlayed_->setObjectName("Check_AsPlayed");
    asPlayed_->setToolTip("Each output with its gain; muted outputs are not drawn");
    // Toggling the box redraws the graph with the new option.
    connect(asPlayed_, &QCheckBox::toggled, this, [this] { graph_->redraw(); });
    graph_->addSideWidget(asPlayed_);
    auto* close = new QPushButton("Close", content);
    close->setObjectName("Cmd_Close");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    graph_->addSideWidget(legend);
    graph_->addSideWidget(close);
    content->adjustSize();
    // The content is fixed to its size hint, so the frame scrolls it instead of squeezing it.
    content->setFixedSize(content->sizeHint());

    frame_ = new ScrollFrame(this);
    frame_->setContent(content);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(frame_);
    // Drawn once asPlayed_ exists, so the first picture uses the real options.
    graph_->redraw();
    resize(frame_->preferredWindowSize());
    frame_->initialise();
}

}  // namespace zent::ui
