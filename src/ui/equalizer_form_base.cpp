/*
 * Builds the shared body of the equalizer dialogs and keeps it tied to the setup record. The
 * constructor lays out the graph, one SectionControls column per section with a lock mark under
 * it, and the button row, then loads the record. Each section signal writes its value into the
 * arrays that arrays() returns and calls edited(), which redesigns that section through
 * update_coefs and redraws the graph. Copy L->R and Auto EQ change the record outside the controls
 * and then call loadFromRecord() to show the result.
 */
#include "ui/equalizer_form_base.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "graphs/graphs.h"
#include "ui/auto_eq_dialog.h"
#include "ui/editor_graph.h"
#include "ui/editor_widgets.h"
#include "ui/window_frame.h"

namespace zent::ui {

// Turning off auto-default as well as default keeps a focused button from becoming the dialog's
// default, so no button created here takes Enter.
QPushButton* makeButton(const QString& name, const QString& caption, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(90);
    return b;
}

EqualizerFormBase::EqualizerFormBase(SetupRecord& rec, const ModuleValues& mod, dsp::EqBlock block,
                                     const QString& title, std::int16_t* bottom, const QString& measCaption,
                                     double heightTwips, QWidget* parent)
    : QDialog(parent), rec_(rec), mod_(mod), block_(block), prompts_(&defaultPrompts()) {
    // right_ is set only here, from rec_.side; for the global block it is always false, and a
    // later change to rec.side does not move an open window to the other side.
    right_ = block != dsp::EqBlock::Global && rec_.side;
    QString caption = title;
    if (block != dsp::EqBlock::Global) caption += right_ ? " - Right" : " - Left";
    setWindowTitle(caption);
    setModal(true);

    auto* content = new QWidget;
    GraphSetup gs;
    gs.picture_name = "Pct_Eq";
    gs.height_twips = heightTwips;
    gs.top = 12;
    gs.yrange_low = -48;
    gs.yrange_high = -6;
    gs.bottom = bottom;
    gs.measrange = &rec_.measrange;
    gs.measrange_caption = measCaption;
    gs.equalizer_legend = true;
    // The graph asks drawGraph for each picture through this lambda, so every redraw reads the
    // record as it stands at that moment.
    graph_ = new GraphPanel(gs, [this](int top, int bot) { return drawGraph(top, bot); }, content);

    auto* sectionRow = new QHBoxLayout;
    sectionRow->setSpacing(4);
    // The section count comes from the block's arrays, so the same body builds a different number
    // of columns for each block.
    const int count = arrays().sections;
    for (int i = 0; i < count; ++i) {
        auto* s = new SectionControls(i, content);
        sections_.push_back(s);
        auto* mark = new QLabel(content);
        mark->setObjectName(QString("Label_Lock_%1").arg(i));
        mark->setAlignment(Qt::AlignHCenter);
        lockMarks_.push_back(mark);
        auto* sectionColumn = new QVBoxLayout;
        sectionColumn->addWidget(s);
        sectionColumn->addWidget(mark);
        sectionRow->addLayout(sectionColumn);
        // The section index comes from the signal, so one set of lambdas serves every column; the
        // arrays are fetched afresh on each edit for the side right_ names.
        connect(s, &SectionControls::typeChanged, this, [this](int sec, int type) {
            (*arrays().type)[sec] = type;
            edited(sec);
        });
        connect(s, &SectionControls::frequencyChanged, this, [this](int sec, double v) {
            (*arrays().freq)[sec] = v;
            edited(sec);
        });
        connect(s, &SectionControls::gainChanged, this, [this](int sec, double v) {
            (*arrays().gain)[sec] = v;
            edited(sec);
        });
        connect(s, &SectionControls::qChanged, this, [this](int sec, double v) {
            (*arrays().Q)[sec] = v;
            edited(sec);
        });
        // touched only moves current_; nothing is redesigned or redrawn until a value is reported.
        connect(s, &SectionControls::touched, this, [this](int sec) { current_ = sec; });
    }
    sectionRow->addStretch(1);

    auto* buttons = new QHBoxLayout;
    if (block != dsp::EqBlock::Global) {
        // The side being edited, also where the window has no title bar.
        auto* sideLabel = new QLabel(right_ ? "Right channel" : "Left channel", content);
        sideLabel->setObjectName("Label_Side");
        QFont f = sideLabel->font();
        f.setBold(true);
        sideLabel->setFont(f);
        buttons->addWidget(sideLabel);
    }
    buttons->addStretch(1);
    if (block != dsp::EqBlock::Global) {
        QPushButton* copy =
            makeButton("Cmd_Copy_LR", "Copy L->R", "Copy coefficients from Left to Right Channel", content);
        connect(copy, &QPushButton::clicked, this, &EqualizerFormBase::copyLeftToRight);
        buttons->addWidget(copy);
    }
    QPushButton* autoEq =
        makeButton("Cmd_AutoEq", "Auto EQ", "Fit the sections to a measurement automatically", content);
    connect(autoEq, &QPushButton::clicked, this, &EqualizerFormBase::openAutoEq);
    buttons->addWidget(autoEq);
    QPushButton* close = makeButton("Cmd_Close", "Close", "Close Window", content);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(content);
    column->addWidget(graph_);
    column->addLayout(sectionRow);
    column->addLayout(buttons);

    // showLocks() indexes locks_ by lock-mark position, so it needs one entry per section before
    // that call.
    locks_.assign(static_cast<std::size_t>(count), false);
    showLocks();
    loadFromRecord();
    // The content is wrapped in the scroll frame only after it is fully built and loaded.
    frame_ = install_scroll_frame(this, content);
}

// Looked up on every call rather than kept, so reads and writes after Copy L->R or an undo see the
// record's current arrays.
dsp::EqArrays EqualizerFormBase::arrays() { return dsp::eq_arrays(rec_, block_, right_); }

void EqualizerFormBase::design(int section) {
    // The stored type is passed as the record holds it, without the rounding and clamping
    // loadFromRecord applies for the combo box.
    dsp::update_coefs(rec_, block_, section, (*arrays().type)[section], mod_.ProductCode);
}

// current_ is set before the redraw, so the graph is drawn with the edited section as the current
// one.
void EqualizerFormBase::edited(int section) {
    design(section);
    current_ = section;
    graph_->redraw();
}

void EqualizerFormBase::loadFromRecord() {
    // The controls show what the record holds; every section is designed
    // from its stored values, which opening never alters.
    const dsp::EqArrays a = arrays();
    for (int i = 0; i < a.sections; ++i) {
        // The stored type may be fractional or out of range; it is rounded and clamped to 0..5 for
        // the combo box, e.g. 2.6 shows as 3 and 7 shows as 5, while the record keeps 7.
        const int type = static_cast<int>(std::clamp(std::lround((*a.type)[i]), 0L, 5L));
        sections_[static_cast<std::size_t>(i)]->showValues(type, (*a.freq)[i], (*a.gain)[i], (*a.Q)[i]);
        design(i);
    }
    // After the loop section 0 is designed once more and made current, so a freshly loaded window
    // starts on the first section.
    design(0);
    current_ = 0;
    graph_->redraw();
}

void EqualizerFormBase::copyLeftToRight() {
    const QString answer =
        prompts_->askText(this, "Copy L->R", "Do you want to copy all Left channel parameters to right channel?",
                          "yes");
    // Only an answer starting with y or Y copies; a cancelled box, "no" or any other text leaves
    // the right side as it is and says so.
    if (!answer.startsWith('y') && !answer.startsWith('Y')) {
        prompts_->message(this, windowTitle(), "right channel parameters unchanged");
        return;
    }
    // Both sides are fetched explicitly, whatever right_ is; the table is copied along with the
    // parameters, so no section is redesigned here.
    const dsp::EqArrays left = dsp::eq_arrays(rec_, block_, false);
    const dsp::EqArrays right = dsp::eq_arrays(rec_, block_, true);
    *right.gain = *left.gain;
    *right.Q = *left.Q;
    *right.freq = *left.freq;
    *right.type = *left.type;
    *right.table = *left.table;
    // Only a window editing the right side reloads its controls; a left-side window already shows
    // the unchanged left values.
    if (right_) loadFromRecord();
}

void EqualizerFormBase::openAutoEq() {
    // showLocks() runs after every close, applied or not, so the marks follow locks_ as it then
    // stands.
    AutoEqDialog dialog(rec_, mod_, dsp::FitBlock{block_, right_}, locks_, this);
    if (autoEqHook_) {
        // The hook drives the dialog inside its event loop and closes it.
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            autoEqHook_(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
    }
    const bool applied = dialog.exec() == QDialog::Accepted;
    showLocks();
    if (applied) loadFromRecord();
}

void EqualizerFormBase::showLocks() {
    for (std::size_t i = 0; i < lockMarks_.size(); ++i) {
        lockMarks_[i]->setText(locks_[i] ? "Locked" : "");
        lockMarks_[i]->setToolTip(locks_[i] ? "Auto EQ keeps this section as it is" : "");
    }
}

// Any block other than Global and MainDriver is drawn as the line-driver window.
graphs::Picture EqualizerFormBase::drawGraph(int top, int bottom) {
    const graphs::EqWindow window = block_ == dsp::EqBlock::Global       ? graphs::EqWindow::Global
                                    : block_ == dsp::EqBlock::MainDriver ? graphs::EqWindow::MainDriver
                                                                         : graphs::EqWindow::LineDriver;
    return graphs::draw_eq_graph(window, *arrays().table, current_, top, bottom, rec_.Fs,
                                 graphs::measurement_of(rec_));
}

}  // namespace zent::ui
