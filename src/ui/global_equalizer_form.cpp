#include "ui/global_equalizer_form.h"

namespace zent::ui {

GlobalEqualizerform::GlobalEqualizerform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : EqualizerFormBase(rec, mod, dsp::EqBlock::Global, "Global Equalizer", &rec.GlobalEq_bot, "Measurement off.", 8400, parent) {
    setObjectName("GlobalEqualizerform");
}

}  // namespace zent::ui
