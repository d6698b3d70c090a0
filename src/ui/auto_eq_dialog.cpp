/*
 * Runs an automatic fit of one equalizer block's sections to a measured curve against a flat,
 * tilted or file target, and writes the result into the setup record only when Apply is pressed.
 * The measurement comes from the record's imported points or from a file; the fit runs on a
 * QThread with copies of its inputs and reports progress through a callback that posts to the
 * dialog and reads a shared stop flag. Lock states live in the caller's vector, so they survive
 * between openings of the dialog. Changing the measurement drops any fitted result, and the
 * buttons follow whether a worker, a measurement and a result exist.
 */
#include "ui/auto_eq_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "files/measurement.h"
#include "graphs/autoeq_graph.h"
#include "graphs/qt/picture_widget.h"
#include "ui/equalizer_form_base.h"

namespace zent::ui {

namespace {

constexpr int kProgressSteps = 1000;

// The record's imported measurement, points 1..Meas_count.
std::optional<dsp::Curve> imported_measurement(const SetupRecord& rec) {
    // At least two points are needed; points are copied from index 1 because index 0 of the
    // record's arrays is unused.
    if (!rec.Meas_Read || rec.Meas_count < 2) return std::nullopt;
    dsp::Curve c;
    for (int i = 1; i <= rec.Meas_count; ++i) {
        c.freq.push_back(rec.Meas_Freq_P[static_cast<std::size_t>(i)]);
        c.dB.push_back(rec.Meas_Gain_P[static_cast<std::size_t>(i)]);
    }
    return c;
}

// A curve from a file in one of the measurement formats, or the reason.
std::optional<dsp::Curve> read_curve(const QString& path, QString& why) {
    // On failure the parser's message becomes the reason the caller shows next to the file name.
    const files::MeasurementParse parsed = files::read_measurement_file(path.toStdString(), kMaxMeasPoints);
    if (!parsed.ok) {
        why = QString::fromStdString(parsed.message);
        return std::nullopt;
    }
    return dsp::Curve{parsed.points.freq, parsed.points.level};
}

QString db_text(double v) { return QString::number(v, 'f', 2) + " dB"; }

}  // namespace

AutoEqDialog::AutoEqDialog(SetupRecord& rec, const ModuleValues& mod, dsp::FitBlock block, std::vector<bool>& locks,
                           QWidget* parent)
    : QDialog(parent), rec_(rec), mod_(mod), block_(block), locks_(locks) {
    setWindowTitle("Auto EQ");
    setModal(true);
    const std::vector<dsp::FitSection> current = dsp::read_block(rec_, block_);
    // Keeps existing lock entries, adds unlocked ones for new sections and drops extras, so every
    // index the lock boxes use below is in range.
    locks_.resize(current.size(), false);

    auto* form = new QFormLayout;
    auto* measRow = new QHBoxLayout;
    measLabel_ = new QLabel("none", this);
    measLabel_->setObjectName("Label_Measurement");
    QPushButton* measFile = makeButton("Cmd_Measurement", "File...", "Read a measurement file", this);
    connect(measFile, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Measurement", QString(),
                                                          "Measurements (*.txt *.frd *.csv);;All files (*)");
        if (!path.isEmpty()) loadMeasurementFile(path);
    });
    measRow->addWidget(measLabel_, 1);
    measRow->addWidget(measFile);
    form->addRow("Measurement:", measRow);

    auto* targetRow = new QHBoxLayout;
    target_ = new QComboBox(this);
    target_->setObjectName("Combo_Target");
    target_->addItems({"Flat", "Tilt", "File"});
    tilt_ = new QDoubleSpinBox(this);
    tilt_->setObjectName("Text_Tilt");
    tilt_->setRange(-3.0, 3.0);
    tilt_->setSingleStep(0.1);
    tilt_->setDecimals(2);
    tilt_->setSuffix(" dB/oct");
    tilt_->setValue(-0.5);
    QPushButton* targetFile = makeButton("Cmd_Target", "File...", "Read a target file", this);
    connect(targetFile, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Target", QString(),
                                                          "Measurements (*.txt *.frd *.csv);;All files (*)");
        if (!path.isEmpty()) loadTargetFile(path);
    });
    targetRow->addWidget(target_);
    targetRow->addWidget(tilt_);
    targetRow->addWidget(targetFile);
    form->addRow("Target:", targetRow);

    auto* rangeRow = new QHBoxLayout;
    rangeLow_ = new QSpinBox(this);
    rangeLow_->setObjectName("Text_Range_Low");
    rangeHigh_ = new QSpinBox(this);
    rangeHigh_->setObjectName("Text_Range_High");
    for (QSpinBox* b : {rangeLow_, rangeHigh_}) {
        b->setRange(static_cast<int>(dsp::kFitRangeLow), static_cast<int>(dsp::kFitRangeHigh));
        b->setSuffix(" Hz");
    }
    rangeLow_->setValue(20);
    rangeHigh_->setValue(20000);
    rangeRow->addWidget(rangeLow_);
    rangeRow->addWidget(new QLabel("to", this));
    rangeRow->addWidget(rangeHigh_);
    form->addRow("Range:", rangeRow);

    auto* optionRow = new QHBoxLayout;
    maxBoost_ = new QDoubleSpinBox(this);
    maxBoost_->setObjectName("Text_Max_Boost");
    maxBoost_->setRange(0.0, dsp::kFitGainHigh);
    maxBoost_->setValue(6.0);
    maxBoost_->setSuffix(" dB");
    cutOnly_ = new QCheckBox("Cut only", this);
    cutOnly_->setObjectName("Check_Cut_Only");
    sections_ = new QSpinBox(this);
    sections_->setObjectName("Text_Sections");
    // Fewer sections than the block has can be fitted; the default is all of them.
    sections_->setRange(1, static_cast<int>(current.size()));
    sections_->setValue(static_cast<int>(current.size()));
    optionRow->addWidget(new QLabel("Largest boost", this));
    optionRow->addWidget(maxBoost_);
    optionRow->addWidget(cutOnly_);
    optionRow->addWidget(new QLabel("Sections", this));
    optionRow->addWidget(sections_);
    optionRow->addStretch(1);
    form->addRow("Options:", optionRow);

    auto* lockRow = new QHBoxLayout;
    for (std::size_t i = 0; i < current.size(); ++i) {
        auto* box = new QCheckBox(QString::number(i), this);
        box->setObjectName(QString("Check_Lock_%1").arg(i));
        box->setToolTip("Keep this section as it is");
        box->setChecked(locks_[i]);
        // Each box writes straight into the caller's vector, so a lock takes effect at the next
        // Fit with no further copying.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { locks_[i] = on; });
        lockBoxes_.push_back(box);
        lockRow->addWidget(box);
    }
    lockRow->addStretch(1);
    form->addRow("Locked:", lockRow);

    picture_ = new graphs::PictureWidget(this);
    picture_->setObjectName("Pct_AutoEq");
    picture_->setMinimumSize(520, 280);

    error_ = new QLabel(this);
    error_->setObjectName("Label_Error");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress_Fit");
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(0);

    fit_ = makeButton("Cmd_Fit", "Fit", "Fit the sections to the measurement", this);
    cancel_ = makeButton("Cmd_Cancel", "Cancel", "Stop the fit and keep the best result so far", this);
    apply_ = makeButton("Cmd_Apply", "Apply", "Put the fitted sections into the equalizer", this);
    QPushButton* close = makeButton("Cmd_Close", "Close", "Close without changing the equalizer", this);
    connect(fit_, &QPushButton::clicked, this, &AutoEqDialog::startFit);
    connect(cancel_, &QPushButton::clicked, this, &AutoEqDialog::cancelFit);
    connect(apply_, &QPushButton::clicked, this, &AutoEqDialog::apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(target_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(tilt_, &QDoubleSpinBox::valueChanged, this, [this] { redraw(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addWidget(fit_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(picture_, 1);
    column->addWidget(error_);
    column->addLayout(buttons);

    // Opens with the record's imported measurement when it has one; otherwise Fit stays disabled
    // until a file is read.
    if (auto m = imported_measurement(rec_)) setMeasurement(std::move(*m), "the imported measurement");
    updateButtons();
    redraw();
}

AutoEqDialog::~AutoEqDialog() {
    if (worker_) {
        // The progress callback returns false once the flag is set, and wait blocks until the
        // worker's fit returns, so the thread has ended before the dialog's members go away.
        stop_->store(true);
        worker_->wait();
    }
}

void AutoEqDialog::setMeasurement(dsp::Curve curve, const QString& name) {
    measurement_ = std::move(curve);
    measLabel_->setText(QString("%1 (%2 points)").arg(name).arg(measurement_->freq.size()));
    // A fitted result belongs to the old measurement, so it is dropped and Apply is disabled.
    result_.reset();
    error_->clear();
    updateButtons();
    redraw();
}

bool AutoEqDialog::loadMeasurementFile(const QString& path) {
    QString why;
    auto c = read_curve(path, why);
    if (!c) {
        error_->setText(QFileInfo(path).fileName() + ": " + why);
        return false;
    }
    setMeasurement(std::move(*c), QFileInfo(path).fileName());
    return true;
}

bool AutoEqDialog::loadTargetFile(const QString& path) {
    QString why;
    auto c = read_curve(path, why);
    if (!c) {
        error_->setText(QFileInfo(path).fileName() + ": " + why);
        return false;
    }
    targetCurve_ = std::move(*c);
    target_->setToolTip(QFileInfo(path).fileName());
    // Switching to File redraws through currentIndexChanged, but not when File was already chosen,
    // hence the explicit redraw.
    target_->setCurrentIndex(2);
    redraw();
    return true;
}

void AutoEqDialog::collectOptions(dsp::FitOptions& o, dsp::FitTarget& t) const {
    o.f_low = rangeLow_->value();
    o.f_high = rangeHigh_->value();
    o.max_boost_dB = maxBoost_->value();
    o.cut_only = cutOnly_->isChecked();
    o.sections = sections_->value();
    o.fs = rec_.Fs;
    // Reset first so a tilt or curve from an earlier choice does not carry over; Flat leaves the
    // target empty, and File without a loaded curve does too.
    t = {};
    if (target_->currentIndex() == 1) t.tilt_dB_per_octave = tilt_->value();
    if (target_->currentIndex() == 2 && targetCurve_) t.curve = targetCurve_;
}

void AutoEqDialog::startFit() {
    // Ignores a second start while a worker runs and a click without a measurement.
    if (worker_ || !measurement_) return;
    dsp::FitOptions o;
    dsp::FitTarget t;
    collectOptions(o, t);
    if (target_->currentIndex() == 2 && !targetCurve_) {
        error_->setText("Choose a target file first.");
        return;
    }
    std::vector<dsp::FitSection> block = dsp::read_block(rec_, block_);
    // Read fresh from the record so the fit starts from the equalizer as it is now, with the
    // current lock states.
    for (std::size_t i = 0; i < block.size(); ++i) block[i].locked = locks_[i];
    if (const std::string why = dsp::check_fit_inputs(*measurement_, block, o); !why.empty()) {
        error_->setText("Cannot fit: " + QString::fromStdString(why) + ".");
        return;
    }

    // A new flag for each fit, so a cancel of an earlier fit does not stop this one; the callback
    // holds its own share of it.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    auto stop = stop_;
    QPointer<AutoEqDialog> self(this);
    // Runs on the worker thread: the bar update is queued to the dialog's thread, the QPointer
    // check skips it when the dialog is gone, and the return value tells the fit to go on. A share
    // of 0.25 shows 250 of 1000 steps.
    o.progress = [stop, self](double share) {
        QMetaObject::invokeMethod(
            self.data(), [self, share] {
                if (self) self->progress_->setValue(static_cast<int>(share * kProgressSteps));
            },
            Qt::QueuedConnection);
        return !stop->load();
    };
    const dsp::Curve meas = *measurement_;
    auto result = std::make_shared<dsp::FitResult>();
    // The lambda owns copies of the measurement, target, block and options, so edits in the dialog
    // during the fit don't reach it; only the shared result is written.
    worker_ = QThread::create([meas, t, block, o, result] { *result = dsp::fit_block(meas, t, block, o); });
    connect(worker_, &QThread::finished, this, [this, result] {
        // worker_ is cleared before finished() so updateButtons there sees no running fit and
        // enables Fit and Apply.
        worker_->deleteLater();
        worker_ = nullptr;
        finished(*result);
    });
    progress_->setValue(0);
    error_->setText("Fitting...");
    worker_->start();
    updateButtons();
}

void AutoEqDialog::cancelFit() {
    // Only sets the flag; the fit stops at its next progress call, and finished() still runs with
    // what it returns.
    if (stop_) stop_->store(true);
}

void AutoEqDialog::finished(const dsp::FitResult& r) {
    // The result replaces any earlier one; the equalizer is untouched until apply().
    result_ = r;
    progress_->setValue(kProgressSteps);
    error_->setText(QString("%1Error %2 before, %3 after the fit (greedy start alone %4); nothing changes until Apply.")
                        .arg(r.cancelled ? "Cancelled. " : "", db_text(r.error_before), db_text(r.error_after),
                             db_text(r.error_greedy)));
    updateButtons();
    redraw();
    emit fitFinished();
}

void AutoEqDialog::apply() {
    if (!result_ || worker_) return;
    // Writes the fitted sections into the record's block using the connected product code, then
    // closes the dialog as accepted.
    dsp::write_block(rec_, block_, result_->sections, mod_.ProductCode);
    accept();
}

void AutoEqDialog::updateButtons() {
    // Fit needs a measurement and no running worker; Cancel works only while one runs; Apply needs
    // a finished result and no worker.
    fit_->setEnabled(!worker_ && measurement_.has_value());
    cancel_->setEnabled(worker_ != nullptr);
    apply_->setEnabled(!worker_ && result_.has_value());
}

void AutoEqDialog::redraw() {
    dsp::FitOptions o;
    // The target is kept in shownTarget_ because the preview holds a pointer to it; the fitted
    // curve and offset are drawn only once a result exists.
    collectOptions(o, shownTarget_);
    graphs::FitPreview p;
    p.measurement = measurement_ ? &*measurement_ : nullptr;
    p.target = &shownTarget_;
    p.f_low = o.f_low;
    p.f_high = o.f_high;
    p.fs = o.fs;
    if (result_) {
        p.sections = result_->sections;
        p.offset_dB = result_->offset_dB;
    }
    picture_->setPicture(graphs::draw_fit_preview(p));
}

}  // namespace zent::ui
