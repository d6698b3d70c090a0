// The global equalizer: six sections feeding every output.
#pragma once

#include "ui/equalizer_form_base.h"

namespace zent::ui {

class GlobalEqualizerform : public EqualizerFormBase {
    Q_OBJECT
public:
    GlobalEqualizerform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent = nullptr);
};

}  // namespace zent::ui
