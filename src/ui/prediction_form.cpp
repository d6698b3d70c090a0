/*
 * Keeps one optional alignment proposal beside the shared record, and redraws the picture after
 * each change of side, view, import or proposal. An import parses a measurement file, subtracts
 * the calibration when it has frequencies, and stores the result in one of four driver slots
 * chosen by side and channel. Any import or change of side drops the proposal and disables Accept.
 * align() computes a proposal from the current side's two drivers, and only acceptAlignment()
 * writes it into the record. While a proposal exists, the graph shows its before and after
 * predictions instead of a fresh prediction.
 */
#include "ui/prediction_form.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "graphs/qt/export.h"
#include "graphs/qt/picture_widget.h"

namespace zent::ui {

namespace {

// File dialog filters in the toolkit's format: entries are separated by ";;", and each entry is a
// caption followed by its patterns in brackets.
constexpr const char* kDriverFilter = "Measurement Files (*.txt *.frd *.csv);;All Files (*)";
constexpr const char* kPictureFilter = "Pictures (*.svg *.png)";

// Converts the library's std::string messages for Qt labels.
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

PredictionForm::PredictionForm(SetupRecord& rec, const files::MeasurementPoints* calibration, QWidget* parent)
    : QDialog(parent), rec_(rec), calibration_(calibration) {
    setObjectName("PredictionForm");
    setWindowTitle("Acoustic prediction");

    picture_ = new graphs::PictureWidget(this);
    picture_->setObjectName("Pct_Prediction");
    // The picture is shown at one fifteenth of the Total Graph's size in each direction.
    picture_->setFixedSize(static_cast<int>(graphs::kTotalSize.width / 15), static_cast<int>(graphs::kTotalSize.height / 15));

    side_box_ = new QComboBox(this);
    side_box_->setObjectName("Cmb_Side");
    side_box_->addItems({"Left", "Right"});
    // Index 0 is Left and 1 is Right, the same mapping setSide() uses to move the box back.
    connect(side_box_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setSide(i == 0 ? stage::Side::Left : stage::Side::Right); });
    view_box_ = new QComboBox(this);
    view_box_->setObjectName("Cmb_View");
    view_box_->addItems({"Magnitude", "Phase", "Group delay"});
    // The index is cast straight to PredictionView, so the three items must stay in the enum's
    // order.
    connect(view_box_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setView(static_cast<graphs::PredictionView>(i)); });

    // Builds a named button wired to a slot. Auto-default is off so that pressing Enter in the
    // dialog does not click it.
    const auto button = [this](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // A cancelled file dialog returns an empty path, and then nothing is imported.
    const auto import = [this](stage::Channel c, const char* title) {
        const QString path = QFileDialog::getOpenFileName(this, title, QString(), kDriverFilter);
        if (!path.isEmpty()) importDriver(c, path);
    };
    auto* importMain = button("Import Main driver...", "Cmd_ImportMain",
                              [import] { import(stage::Channel::Main, "Main driver measurement"); });
    auto* importLine = button("Import Line driver...", "Cmd_ImportLine",
                              [import] { import(stage::Channel::Line, "Line driver measurement"); });
    auto* alignButton = button("Align", "Cmd_Align", [this] { align(); });
    alignButton->setToolTip("Propose the Line delay and polarity for the flattest sum around the crossover");
    accept_ = button("Accept alignment", "Cmd_Accept", [this] { acceptAlignment(); });
    // Stays disabled until align() has produced a proposal. Imports, side changes and acceptance
    // disable it again.
    accept_->setEnabled(false);
    auto* exportButton = button("Export picture...", "Cmd_Export", [this] {
        const QString path = QFileDialog::getSaveFileName(this, "Export picture", "prediction.svg", kPictureFilter);
        QString error;
        // Only a failed export writes to the status line. A cancelled or successful one leaves it
        // as it was.
        if (!path.isEmpty() && !graphs::export_picture(picture(), path, &error)) status_->setText(error);
    });
    auto* close = button("Close", "Cmd_Close", [this] { accept(); });

    status_ = new QLabel(this);
    status_->setObjectName("Lbl_Status");
    status_->setWordWrap(true);

    auto* controls = new QGridLayout;
    controls->addWidget(new QLabel("Side", this), 0, 0);
    controls->addWidget(side_box_, 0, 1);
    controls->addWidget(new QLabel("Show", this), 1, 0);
    controls->addWidget(view_box_, 1, 1);
    controls->addWidget(importMain, 2, 0, 1, 2);
    controls->addWidget(importLine, 3, 0, 1, 2);
    controls->addWidget(alignButton, 4, 0, 1, 2);
    controls->addWidget(accept_, 5, 0, 1, 2);
    controls->addWidget(exportButton, 6, 0, 1, 2);
    // The stretch row pushes Close to the bottom of the control column.
    controls->setRowStretch(7, 1);
    controls->addWidget(close, 8, 0, 1, 2);

    auto* top = new QHBoxLayout;
    top->addWidget(picture_);
    top->addLayout(controls);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(status_);
    // The first redraw shows the prediction hint when neither driver of the left side is measured
    // yet.
    redraw();
}

// Driver_meas slots are Main left 0, Main right 1, Line left 2 and Line right 3. For example, Line
// on the Right side gives 3.
std::size_t PredictionForm::driverIndex(stage::Channel channel) const {
    const bool left = side_ == stage::Side::Left;
    return channel == stage::Channel::Main ? (left ? 0 : 1) : (left ? 2 : 3);
}

// An empty slot becomes null, so the prediction code can tell an unmeasured driver from a measured
// one.
const DriverResponse* PredictionForm::driver(stage::Channel channel) const {
    const DriverResponse& d = rec_.Driver_meas[driverIndex(channel)];
    return d.empty() ? nullptr : &d;
}

bool PredictionForm::importDriver(stage::Channel channel, const QString& path) {
    files::MeasurementParse p = files::read_measurement_file(path.toStdString());
    // A refused file leaves the record and any proposal untouched. Only the status shows the
    // parser's message.
    if (!p.ok) {
        status_->setText(qs(p.message));
        return false;
    }
    // A null calibration and one with no frequencies are both treated as no calibration.
    const bool calibrated = calibration_ && !calibration_->freq.empty();
    if (calibrated) files::apply_calibration(p.points, *calibration_);
    DriverResponse d = files::driver_measurement(p.points);
    // Only the file name is kept, without its folder.
    d.file = QFileInfo(path).fileName().toStdString();
    rec_.Driver_meas[driverIndex(channel)] = std::move(d);
    // The proposal was computed from the old measurement, so it no longer applies.
    proposal_.reset();
    accept_->setEnabled(false);
    // The redraw comes before the import message, so the message replaces any hint the redraw
    // wrote.
    redraw();
    // %3 and %4 become empty strings when the file has phase or no calibration was applied,
    // leaving just "name: N points".
    status_->setText(QString("%1: %2 points%3%4")
                         .arg(QFileInfo(path).fileName())
                         .arg(p.points.size())
                         .arg(p.points.has_phase() ? "" : ", no phase (minimum phase used)")
                         .arg(calibrated ? ", calibrated" : ""));
    return true;
}

void PredictionForm::align() {
    // Each call replaces any earlier proposal. Either driver pointer may be null when its slot is
    // empty.
    proposal_ = dsp::propose_alignment(rec_, side_, driver(stage::Channel::Main), driver(stage::Channel::Line));
    const auto& a = *proposal_;
    accept_->setEnabled(true);
    redraw();
    // The status message is set after the redraw, so it is not replaced by the prediction hint.
    status_->setText(QString("Proposal: Line delay %1 samples (%2 ms), polarity %3; the sum varies %4 dB (now %5 dB) "
                             "from %6 to %7 Hz.")
                         .arg(a.line_delay)
                         .arg(qs(stage::delay_ms_text(a.line_delay, rec_.Fs)))
                         .arg(a.line_inverted ? "inverted" : "normal")
                         .arg(a.after_spread_dB, 0, 'f', 2)
                         .arg(a.before_spread_dB, 0, 'f', 2)
                         .arg(a.centre_Hz / 2, 0, 'f', 0)
                         .arg(a.centre_Hz * 2, 0, 'f', 0));
}

void PredictionForm::acceptAlignment() {
    // Does nothing without a proposal.
    if (!proposal_) return;
    dsp::apply_alignment(rec_, side_, *proposal_);
    status_->setText(QString("Line delay %1 samples and polarity %2 applied.")
                         .arg(proposal_->line_delay)
                         .arg(proposal_->line_inverted ? "inverted" : "normal"));
    // Once applied, the proposal is cleared, so the graph goes back to a live prediction that
    // includes the new delay and polarity.
    proposal_.reset();
    accept_->setEnabled(false);
    redraw();
}

void PredictionForm::setSide(stage::Side side) {
    side_ = side;
    // Keeps the box in step when called from code. QComboBox only signals a real change of index,
    // so this does not call setSide again.
    side_box_->setCurrentIndex(side == stage::Side::Left ? 0 : 1);
    proposal_.reset();
    accept_->setEnabled(false);
    redraw();
}

void PredictionForm::setView(graphs::PredictionView view) {
    view_ = view;
    // As with the side box, setting the same index again emits no signal, so there is no
    // recursion.
    view_box_->setCurrentIndex(static_cast<int>(view));
    redraw();
}

void PredictionForm::redraw() {
    // With a proposal, its stored "before" prediction is drawn and its "after" is passed as the
    // overlay. Without one, the current side is predicted afresh.
    const dsp::SidePrediction p =
        proposal_ ? proposal_->before
                  : dsp::predict_side(rec_, side_, driver(stage::Channel::Main), driver(stage::Channel::Line));
    picture_->setPicture(
        graphs::draw_prediction_graph(p, view_, rec_.total_bot, proposal_ ? &proposal_->after : nullptr));
    // The hint overwrites the status line only when neither driver of the shown side is measured.
    if (!p.main_measured && !p.line_measured) status_->setText(graphs::kPredictionHint);
}

const graphs::Picture& PredictionForm::picture() const { return picture_->picture(); }

QString PredictionForm::statusText() const { return status_->text(); }

}  // namespace zent::ui
