/*
 * Opens the shared equalizer body on the main-driver block, with its own title, the record's
 * MainEq_bot as graph bottom and the driver graph height.
 */
#include "ui/equalizer_main_form.h"

#include "graphs/graphs.h"

namespace zent::ui {

Equalizermainform::Equalizermainform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : EqualizerFormBase(rec, mod, dsp::EqBlock::MainDriver, "Main Driver Equalizer", &rec.MainEq_bot, "Measurement off.", graphs::kDriverEqSize.height, parent) {
    setObjectName("Equalizermainform");
}

}  // namespace zent::ui
