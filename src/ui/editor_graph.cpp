/*
 * Builds the graph panel of an editor window: a fixed-size picture view beside a fixed-width
 * column holding the level-range bar, in some windows a measurement-offset bar and the pointer
 * read-out, the legend and the "Realised" check box. The bars write straight into the setup
 * record's int16 fields through the pointers in GraphSetup, refresh their text and call redraw,
 * which asks the drawer for a new picture. A left press on the view goes to pointAt, which marks
 * the point and shows frequency and gain. setup.bottom is dereferenced without a check, so it must
 * point at a live field while the panel exists.
 */
#include "ui/editor_graph.h"

#include <QGridLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "graphs/graphs.h"
#include "graphs/qt/picture_widget.h"
#include "ui/editor_rules.h"
#include "ui/vector_state.h"

namespace zent::ui {


GraphPanel::GraphPanel(GraphSetup setup, GraphDrawer drawer, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), drawer_(std::move(drawer)) {
    // With the default 13000 x 9000 twips the view is 722 x 500 pixels; the cast truncates 722.2.
    view_ = new graphs::PictureWidget(this);
    view_->setObjectName(setup_.picture_name);
    // 18 twips a pixel keeps the graph readable and the window on a 1366 x 768 screen.
    view_->setFixedSize(static_cast<int>(setup_.width_twips / 18), static_cast<int>(setup_.height_twips / 18));
    view_->setCursor(Qt::CrossCursor);

    auto* side = new QVBoxLayout;
    side_ = side;

    auto* rangeBox = new QGroupBox("Y range", this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    // The bar's value is the bottom of the level axis in dB, so with the defaults it runs from -48
    // to -6, and an arrow or page step moves it 6 dB.
    yrange_ = new QScrollBar(Qt::Vertical, rangeBox);
    yrange_->setObjectName("VScroll_yrange");
    yrange_->setRange(setup_.yrange_low, setup_.yrange_high);
    yrange_->setSingleStep(6);
    yrange_->setPageStep(6);
    yrange_->setMinimumHeight(110);
    yrange_->setToolTip("Level range of the graph (dB)");
    yrangeText_ = new QLineEdit(rangeBox);
    yrangeText_->setObjectName("Txt_Yrange");
    yrangeText_->setReadOnly(true);
    yrangeText_->setFocusPolicy(Qt::NoFocus);
    yrangeText_->setMaximumWidth(60);
    yrangeText_->setAlignment(Qt::AlignRight);
    rangeLayout->addWidget(yrange_, 0, Qt::AlignHCenter);
    rangeLayout->addWidget(new QLabel("Span (dB)", rangeBox), 0, Qt::AlignHCenter);
    rangeLayout->addWidget(yrangeText_, 0, Qt::AlignHCenter);

    auto* bars = new QHBoxLayout;
    bars->addWidget(rangeBox);
    if (setup_.measrange) {
        auto* measBox = new QGroupBox(setup_.measrange_caption, this);
        auto* measLayout = new QVBoxLayout(measBox);
        // The offset runs from -80 to 20 dB, 1 dB per arrow and 6 dB per page, a range that fits
        // the int16 field it is written into.
        measbar_ = new QScrollBar(Qt::Vertical, measBox);
        measbar_->setObjectName("VScroll_measrange");
        measbar_->setRange(-80, 20);
        measbar_->setSingleStep(1);
        measbar_->setPageStep(6);
        measbar_->setMinimumHeight(110);
        measbar_->setToolTip("Offset of the measurement curve (dB)");
        measText_ = new QLineEdit(measBox);
        measText_->setObjectName("Txt_measrange");
        measText_->setReadOnly(true);
        measText_->setFocusPolicy(Qt::NoFocus);
        measText_->setMaximumWidth(60);
        measText_->setAlignment(Qt::AlignRight);
        measLayout->addWidget(measbar_, 0, Qt::AlignHCenter);
        measLayout->addWidget(new QLabel("Offset (dB)", measBox), 0, Qt::AlignHCenter);
        measLayout->addWidget(measText_, 0, Qt::AlignHCenter);
        bars->addWidget(measBox);
    }
    side->addLayout(bars);

    if (setup_.equalizer_legend) {
        auto* pointer = new QGroupBox("Pointer", this);
        auto* grid = new QGridLayout(pointer);
        csx_ = new QLineEdit(pointer);
        csx_->setObjectName("Text_cs_x");
        csy_ = new QLineEdit(pointer);
        csy_->setObjectName("Text_cs_y");
        for (QLineEdit* e : {csx_, csy_}) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
            e->setToolTip("Click mouse over graph to show value");
        }
        grid->addWidget(new QLabel("Pointer Freq", pointer), 0, 0);
        grid->addWidget(csx_, 0, 1);
        grid->addWidget(new QLabel("Pointer Gain", pointer), 1, 0);
        grid->addWidget(csy_, 1, 1);
        side->addWidget(pointer);
    }

    // Each legend entry is a label with text in the given colour on black, appended to the column
    // in call order.
    auto legend = [&](const QString& text, const char* color) {
        auto* l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("QLabel { background: black; color: %1; padding: 2px 6px; }").arg(color));
        side->addWidget(l);
    };
    if (setup_.equalizer_legend) {
        legend("Active Eq. Section", "rgb(100,255,100)");
        legend("Total All Sections", "rgb(255,100,100)");
        legend("Measurement", "rgb(192,192,0)");
        legend("Measurement + Global", "rgb(255,255,100)");
    }
    if (setup_.crossover_legend) {
        legend("Main", "rgb(100,255,100)");
        legend("Line", "rgb(255,192,128)");
        legend("Sum", "rgb(255,100,100)");
    }
    // What the amplifier plays: the curves of the rounded coefficients.
    realised_ = new QCheckBox("Realised (dashed)", this);
    realised_->setObjectName("Check_Realised");
    realised_->setToolTip("Also the curves of the coefficients as the amplifier rounds them, dashed");
    connect(realised_, &QCheckBox::toggled, this, [this] { redraw(); });
    side->addWidget(realised_);
    side->addStretch(1);

    // The controls beside the graph keep a fixed, narrow column.
    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    sideWidget->setFixedWidth(250);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(view_, 0, Qt::AlignTop);
    row->addWidget(sideWidget, 0, Qt::AlignTop);
    row->addStretch(1);

    // The controls start from what the record holds.
    {
        const QSignalBlocker b(yrange_);
        yrange_->setValue(*setup_.bottom);
    }
    // The span is top minus bottom: top 12 and bottom -48 give a span of 60.
    yrangeText_->setText(QString::fromStdString(value_text(setup_.top - *setup_.bottom)));
    if (measbar_) {
        const QSignalBlocker b(measbar_);
        measbar_->setValue(*setup_.measrange);
        measText_->setText(QString::number(*setup_.measrange));
    }
    // These are connected only after the start values are in place, so building the panel neither
    // writes back into the record nor draws.
    connect(yrange_, &QScrollBar::valueChanged, this, &GraphPanel::onYrange);
    if (measbar_) connect(measbar_, &QScrollBar::valueChanged, this, &GraphPanel::onMeasrange);
    if (csx_)
        connect(view_, &graphs::PictureWidget::pressed, this, [this](QPointF twips, Qt::MouseButton button) {
            if (button == Qt::LeftButton) pointAt(twips.x(), twips.y());
        });
}

const graphs::Picture& GraphPanel::picture() const { return view_->picture(); }

// Inserting at count() - 1 puts each added widget just before the closing stretch, below
// everything added so far.
void GraphPanel::addSideWidget(QWidget* w) { side_->insertWidget(side_->count() - 1, w); }

bool GraphPanel::showsRealised() const { return realised_ && realised_->isChecked(); }

// The picture's size is forced to the setup's twips, the size the view was built for, whatever the
// drawer returned.
void GraphPanel::redraw() {
    clear_upper_vector_state();
    graphs::Picture pic = drawer_(setup_.top, *setup_.bottom);
    pic.width = setup_.width_twips;
    pic.height = setup_.height_twips;
    view_->setPicture(std::move(pic));
    if (csx_) csx_->clear();
    if (csy_) csy_->clear();
}

// A value that snap_yrange changes is put back on the bar under a blocker, so this slot does not
// run again for it; the snapped value is what goes into the record. With top 12, a bottom of -30
// shows a span of 42.
void GraphPanel::onYrange(int value) {
    const int v = graphs::snap_yrange(value);
    if (v != value) {
        const QSignalBlocker b(yrange_);
        yrange_->setValue(v);
    }
    *setup_.bottom = static_cast<std::int16_t>(v);
    yrangeText_->setText(QString::fromStdString(value_text(setup_.top - v)));
    redraw();
}

// The bar's range keeps the value within int16, so the cast cannot overflow; the record gets the
// offset as it is, with no snapping.
void GraphPanel::onMeasrange(int value) {
    *setup_.measrange = static_cast<std::int16_t>(value);
    measText_->setText(QString::number(value));
    redraw();
}

// Works on a copy of the picture: Pct_Eq_MouseDown marks the point in it and returns the read-out.
// Only on success does the copy replace the shown picture, so a press that yields nothing leaves
// the view and the texts as they were.
void GraphPanel::pointAt(double x, double y) {
    if (!csx_) return;
    graphs::Picture pic = view_->picture();
    const QString point = QLocale().decimalPoint();
    // The locale's decimal point is used when it is a single ASCII character, otherwise '.', since
    // the read-out takes a plain char.
    const char separator = point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
    const auto readout = graphs::Pct_Eq_MouseDown(pic, marker_, 1, x, y, setup_.top, *setup_.bottom, separator);
    if (!readout) return;
    view_->setPicture(std::move(pic));
    csx_->setText(QString::fromStdString(readout->freq_text));
    csy_->setText(QString::fromStdString(readout->gain_text));
}

}  // namespace zent::ui
