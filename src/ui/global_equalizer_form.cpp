/*
 * Builds the global equalizer editor on the shared equalizer form base, bound to the global block,
 * the record's GlobalEq_bot field and the global graph height.
 */
#include "ui/global_equalizer_form.h"

#include "graphs/graphs.h"

namespace zent::ui {

GlobalEqualizerform::GlobalEqualizerform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : EqualizerFormBase(rec, mod, dsp::EqBlock::Global, "Global Equalizer", &rec.GlobalEq_bot, "Measurement off.", graphs::kGlobalEqSize.height, parent) {
    setObjectName("GlobalEqualizerform");
}

}  // namespace zent::ui
