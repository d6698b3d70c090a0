/*
 * Opens the shared equalizer body on the line-driver block, with its own title, the record's
 * LineEq_bot as graph bottom and the driver graph height.
 */
#include "ui/equalizer_line_form.h"

#include "graphs/graphs.h"

namespace zent::ui {

Equalizerlineform::Equalizerlineform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : EqualizerFormBase(rec, mod, dsp::EqBlock::LineDriver, "Line Driver Equalizer", &rec.LineEq_bot, "Measurement offset", graphs::kDriverEqSize.height, parent) {
    setObjectName("Equalizerlineform");
}

}  // namespace zent::ui
