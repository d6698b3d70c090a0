// "Auto EQ": fits the sections of the equalizer block of the window that
// opened it to a measurement. The fit runs on a worker thread with a progress
// bar and Cancel; the fitted curve and the remaining error are shown before
// anything changes, and the sections reach the record only on "Apply".
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "dsp/autoeq.h"
#include "model/module_values.h"
#include "model/setup_record.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;

namespace zent::graphs {
class PictureWidget;
}

namespace zent::ui {

class AutoEqDialog : public QDialog {
    Q_OBJECT
public:
    // `locks` holds one flag per section of the block; the dialog shows and
    // edits them, and the caller keeps them between openings.
    AutoEqDialog(SetupRecord& rec, const ModuleValues& mod, dsp::FitBlock block, std::vector<bool>& locks,
                 QWidget* parent = nullptr);
    ~AutoEqDialog() override;

    // The measurement to fit: the record's imported one at opening, or a file.
    void setMeasurement(dsp::Curve curve, const QString& name);
    // Reads a measurement or target file; false (and the reason shown) when
    // it cannot be read.
    bool loadMeasurementFile(const QString& path);
    bool loadTargetFile(const QString& path);

    [[nodiscard]] bool running() const { return worker_ != nullptr; }
    [[nodiscard]] const std::optional<dsp::FitResult>& result() const { return result_; }

public slots:
    void startFit();
    void cancelFit();
    // Writes the fitted sections into the record and closes the dialog.
    void apply();

signals:
    // A fit ended (finished or cancelled); result() holds it.
    void fitFinished();

private:
    void collectOptions(dsp::FitOptions& o, dsp::FitTarget& t) const;
    void finished(const dsp::FitResult& r);
    void redraw();
    void updateButtons();

    SetupRecord& rec_;
    const ModuleValues& mod_;
    dsp::FitBlock block_;
    std::vector<bool>& locks_;

    std::optional<dsp::Curve> measurement_;
    std::optional<dsp::Curve> targetCurve_;
    std::optional<dsp::FitResult> result_;
    dsp::FitTarget shownTarget_;

    QLabel* measLabel_ = nullptr;
    QComboBox* target_ = nullptr;
    QDoubleSpinBox* tilt_ = nullptr;
    QSpinBox* rangeLow_ = nullptr;
    QSpinBox* rangeHigh_ = nullptr;
    QDoubleSpinBox* maxBoost_ = nullptr;
    QCheckBox* cutOnly_ = nullptr;
    QSpinBox* sections_ = nullptr;
    std::vector<QCheckBox*> lockBoxes_;
    graphs::PictureWidget* picture_ = nullptr;
    QLabel* error_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;

    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace zent::ui
