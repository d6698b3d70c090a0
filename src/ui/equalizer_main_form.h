// The main-driver equalizer: eight sections of the side that rec.side names.
#pragma once

#include "ui/equalizer_form_base.h"

namespace zent::ui {

class Equalizermainform : public EqualizerFormBase {
    Q_OBJECT
public:
    Equalizermainform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent = nullptr);
};

}  // namespace zent::ui
