// The line-driver equalizer: six sections of the side that rec.side names.
#pragma once

#include "ui/equalizer_form_base.h"

namespace zent::ui {

class Equalizerlineform : public EqualizerFormBase {
    Q_OBJECT
public:
    Equalizerlineform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent = nullptr);
};

}  // namespace zent::ui
