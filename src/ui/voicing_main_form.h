// The voicing window: one parameter set (type, gain, low and high corner)
// that the voicing design turns into four shelving sections of the Main
// channel.
#pragma once

#include <QDialog>
#include <functional>

#include "graphs/picture.h"
#include "model/module_values.h"
#include "model/setup_record.h"

class QComboBox;
class QSlider;

namespace zent::ui {

class GraphPanel;
class NumberBox;
class ScrollFrame;

class Voicingmainform : public QDialog {
    Q_OBJECT
public:
    Voicingmainform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent = nullptr);

    [[nodiscard]] GraphPanel* graph() const { return graph_; }
    [[nodiscard]] ScrollFrame* frame() const { return frame_; }

    // Shows the record again after it changed under the window (undo).
    Q_INVOKABLE void reloadFromRecord();

private:
    void edited();
    [[nodiscard]] graphs::Picture drawGraph(int top, int bottom) const;

    SetupRecord& rec_;
    const ModuleValues& mod_;
    GraphPanel* graph_ = nullptr;
    ScrollFrame* frame_ = nullptr;
    std::function<void()> showRecord_;
};

}  // namespace zent::ui
