// The "Acoustic prediction" window: for the chosen side, the Main and Line
// drivers' measured responses through their whole chains and their sum, as
// magnitude, phase or group delay; the driver imports; and the alignment of
// the Line delay and polarity, applied only when the user accepts it.
#pragma once

#include <QDialog>
#include <optional>

#include "dsp/prediction.h"
#include "files/measurement.h"
#include "graphs/graphs.h"
#include "model/output_stage.h"
#include "model/setup_record.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zent::graphs {
class PictureWidget;
}

namespace zent::ui {

class PredictionForm : public QDialog {
    Q_OBJECT
public:
    // `calibration` (may be null) is subtracted from every driver import.
    PredictionForm(SetupRecord& rec, const files::MeasurementPoints* calibration, QWidget* parent = nullptr);

    // Imports a driver measurement of the chosen side; false and the reason
    // in the status line when the file is refused.
    bool importDriver(stage::Channel channel, const QString& path);
    // Proposes the Line delay and polarity and shows before and after.
    void align();
    // Writes the shown proposal into the record.
    void acceptAlignment();
    void setSide(stage::Side side);
    void setView(graphs::PredictionView view);

    [[nodiscard]] const graphs::Picture& picture() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const std::optional<dsp::AlignmentProposal>& proposal() const { return proposal_; }

private:
    void redraw();
    [[nodiscard]] std::size_t driverIndex(stage::Channel channel) const;
    [[nodiscard]] const DriverResponse* driver(stage::Channel channel) const;

    SetupRecord& rec_;
    const files::MeasurementPoints* calibration_;
    stage::Side side_ = stage::Side::Left;
    graphs::PredictionView view_ = graphs::PredictionView::Magnitude;
    std::optional<dsp::AlignmentProposal> proposal_;
    graphs::PictureWidget* picture_ = nullptr;
    QComboBox* side_box_ = nullptr;
    QComboBox* view_box_ = nullptr;
    QPushButton* accept_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace zent::ui
