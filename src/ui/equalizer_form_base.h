// The equalizer windows (global, main driver, line driver) share one body:
// a graph with its range controls above, one column per section below, and
// Close (and Copy L->R for the driver blocks) at the bottom. Every edit goes
// straight into the setup record, redesigns the section and redraws.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "dsp/coef_updates.h"
#include "graphs/picture.h"
#include "model/module_values.h"
#include "model/setup_record.h"

class QLabel;
class QPushButton;

namespace zent::ui {

class AutoEqDialog;
class EditorPrompts;
class GraphPanel;
class ScrollFrame;
class SectionControls;

class EqualizerFormBase : public QDialog {
    Q_OBJECT
public:
    // Answers questions through `prompts` instead of real boxes (tests).
    void setPrompts(EditorPrompts& prompts) { prompts_ = &prompts; }

    [[nodiscard]] int currentSection() const { return current_; }
    [[nodiscard]] bool editsRightSide() const { return right_; }
    [[nodiscard]] SectionControls* sectionControls(int section) const { return sections_.at(section); }
    [[nodiscard]] GraphPanel* graph() const { return graph_; }
    [[nodiscard]] ScrollFrame* frame() const { return frame_; }

    // Copy L->R: asks, then copies the left block onto the right one.
    void copyLeftToRight();

    // "Auto EQ": fits this block's sections to a measurement in a dialog;
    // an applied fit is shown at once.
    void openAutoEq();
    // Runs instead of the dialog's own event loop (tests drive the dialog).
    void setAutoEqHook(std::function<void(AutoEqDialog&)> hook) { autoEqHook_ = std::move(hook); }
    // Sections kept as they are by the fit; marked under their columns.
    [[nodiscard]] const std::vector<bool>& autoEqLocks() const { return locks_; }

    // Shows the record again after it changed under the window (undo).
    Q_INVOKABLE void reloadFromRecord() { loadFromRecord(); }

protected:
    EqualizerFormBase(SetupRecord& rec, const ModuleValues& mod, dsp::EqBlock block, const QString& title,
                      std::int16_t* bottom, const QString& measCaption, double heightTwips, QWidget* parent);

private:
    [[nodiscard]] dsp::EqArrays arrays();
    void loadFromRecord();
    void design(int section);
    void edited(int section);
    void showLocks();
    [[nodiscard]] graphs::Picture drawGraph(int top, int bottom);

    SetupRecord& rec_;
    const ModuleValues& mod_;
    dsp::EqBlock block_;
    bool right_ = false;  // the side this window edits, from rec.side at opening
    int current_ = 0;
    std::vector<SectionControls*> sections_;
    std::vector<QLabel*> lockMarks_;
    std::vector<bool> locks_;
    std::function<void(AutoEqDialog&)> autoEqHook_;
    GraphPanel* graph_ = nullptr;
    ScrollFrame* frame_ = nullptr;
    EditorPrompts* prompts_;
};

// A push button that never acts as the dialog's default (Enter commits the
// number boxes instead).
QPushButton* makeButton(const QString& name, const QString& caption, const QString& tip, QWidget* parent);

}  // namespace zent::ui
