// The "Total Graph" window: the total response of all four outputs in one
// graph, with its level range and legend.
#pragma once

#include <QDialog>

class QCheckBox;

#include "model/module_values.h"
#include "model/setup_record.h"

namespace zent::ui {

class GraphPanel;
class ScrollFrame;

class Totalgraphform : public QDialog {
    Q_OBJECT
public:
    Totalgraphform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent = nullptr);

    [[nodiscard]] GraphPanel* graph() const { return graph_; }
    [[nodiscard]] ScrollFrame* frame() const { return frame_; }

private:
    SetupRecord& rec_;
    QCheckBox* asPlayed_ = nullptr;
    GraphPanel* graph_ = nullptr;
    ScrollFrame* frame_ = nullptr;
};

}  // namespace zent::ui
