#include "ui/equalizer_line_form.h"

namespace zent::ui {

Equalizerlineform::Equalizerlineform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : EqualizerFormBase(rec, mod, dsp::EqBlock::LineDriver, "Line Driver Equalizer", &rec.LineEq_bot, "Measurement offset", 8280, parent) {
    setObjectName("Equalizerlineform");
}

}  // namespace zent::ui
