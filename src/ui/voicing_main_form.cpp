/*
 * Edits the Main channel's voicing (one type and three numbers, all stored at index 0 of the
 * record's voicing arrays) and shows the result on a graph. Every edit writes straight into the
 * shared SetupRecord, whether it comes from the type box, a slider or its number box. It then runs
 * edited(), which redesigns the voicing coefficients for the module's product code and redraws the
 * graph from them. showRecord_ fills the widgets from the record with their signals blocked, so
 * opening and reloadFromRecord() store nothing and call edited() themselves.
 */
#include "ui/voicing_main_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dsp/coef_updates.h"
#include "dsp/voicing.h"
#include "graphs/graphs.h"
#include "ui/editor_graph.h"
#include "ui/editor_widgets.h"
#include "ui/equalizer_form_base.h"
#include "ui/window_frame.h"

namespace zent::ui {

namespace {

// A slider with its number box, kept in step both ways; `store` receives
// every edited value.
void bindPair(QSlider* slider, NumberBox* box, const std::function<void(double)>& store) {
    // The field is captured by value in both lambdas, so they keep their own copy after this
    // function returns.
    const NumberField& field = box->field();
    // The slider is blocked while it moves, so the move does not raise valueChanged again and
    // store the value a second time.
    auto show = [slider, box, field](double v) {
        const QSignalBlocker b(slider);
        slider->setValue(slider_position(field, v));
        box->showValue(v);
    };
    // A slider position is turned into a value and clamped to the field before both widgets show
    // it, so a position past the field's range stores the boundary value.
    QObject::connect(slider, &QSlider::valueChanged, box, [show, store, field](int pos) {
        const double v = clamp_value(field, slider_value(field, pos));
        show(v);
        store(v);
    });
    // A committed number goes through the same show step so the slider follows it, and is then
    // stored.
    QObject::connect(box, &NumberBox::committed, slider, [show, store](double v) {
        show(v);
        store(v);
    });
}

}  // namespace

Voicingmainform::Voicingmainform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : QDialog(parent), rec_(rec), mod_(mod) {
    setObjectName("Voicingmainform");
    setWindowTitle("Voicing Equalizer");
    setModal(true);

    auto* content = new QWidget;
    GraphSetup gs;
    gs.picture_name = "Pct_Voice";
    gs.height_twips = graphs::kVoicingSize.height;
    gs.top = 6;
    gs.yrange_low = -18;
    gs.yrange_high = -6;
    gs.bottom = &rec_.Voicing_bot;
    // The panel calls drawGraph with the top and bottom it wants drawn.
    graph_ = new GraphPanel(gs, [this](int top, int bot) { return drawGraph(top, bot); }, content);

    auto* box = new QGroupBox("Voicing", content);
    auto* grid = new QGridLayout(box);
    auto* type = new QComboBox(box);
    type->setObjectName("Combo_Eq_Ch");
    type->setToolTip("Select Voicing Type");
    for (const char* name : dsp::kVoicingTypeNames) type->addItem(name);

    auto* gainSlider = makeSlider("HScroll_Ch_G", -120, 120, 1, kGainLargeStep, box);
    auto* gainText = new NumberBox(kGainField, box);
    gainText->setObjectName("Txt_Ch_G");
    for (QWidget* w : std::initializer_list<QWidget*>{gainSlider, gainText}) w->setToolTip("Voicing Gain (dB)");

    const QString lowTip = "Low Corner Frequency (Hz) - keep around 100-1000 Hz";
    auto* lowSlider = makeFrequencySlider("HScroll_Ch_Freqlow", kVoicingLowField, box);
    auto* lowText = new NumberBox(kVoicingLowField, box);
    lowText->setObjectName("Txt_Ch_Freqlow");
    for (QWidget* w : std::initializer_list<QWidget*>{lowSlider, lowText}) w->setToolTip(lowTip);

    const QString highTip = "High Corner Frequency (Hz) - keep around 5-20 kHz";
    auto* highSlider = makeFrequencySlider("HScroll_Ch_Freqhigh", kVoicingHighField, box);
    auto* highText = new NumberBox(kVoicingHighField, box);
    highText->setObjectName("Txt_Ch_Freqhigh");
    for (QWidget* w : std::initializer_list<QWidget*>{highSlider, highText}) w->setToolTip(highTip);

    grid->addWidget(new QLabel("Type", box), 0, 0);
    grid->addWidget(type, 0, 1, 1, 2);
    int row = 1;
    for (auto [caption, slider, text] : {std::tuple{"Gain (dB)", gainSlider, gainText},
                                        std::tuple{"Low corner (Hz)", lowSlider, lowText},
                                        std::tuple{"High corner (Hz)", highSlider, highText}}) {
        grid->addWidget(new QLabel(caption, box), row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(text, row, 2);
        slider->setMinimumWidth(260);
        ++row;
    }

    // Opening (and an undo meanwhile) shows the stored values without altering them.
    showRecord_ = [=, this] {
        {
            const QSignalBlocker b(type);
            type->setCurrentIndex(static_cast<int>(std::clamp(std::lround(rec_.Eq_mainvoice_type_v[0]), 0L, 2L)));
        }
        for (auto [slider, text, value] : {std::tuple{gainSlider, gainText, rec_.Eq_mainvoice_gain_v[0]},
                                           std::tuple{lowSlider, lowText, rec_.Eq_mainvoice_freqlow_v[0]},
                                           std::tuple{highSlider, highText, rec_.Eq_mainvoice_freqhigh_v[0]}}) {
            const QSignalBlocker b(slider);
            slider->setValue(slider_position(text->field(), value));
            text->showValue(value);
        }
    };
    // This runs before the signals below are connected, so the first showing stores nothing.
    showRecord_();

    connect(type, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports -1 when the box has no current item, and that must not be stored as a type.
        if (index < 0) return;
        rec_.Eq_mainvoice_type_v[0] = index;
        edited();
    });
    bindPair(gainSlider, gainText, [this](double v) {
        rec_.Eq_mainvoice_gain_v[0] = v;
        edited();
    });
    bindPair(lowSlider, lowText, [this](double v) {
        rec_.Eq_mainvoice_freqlow_v[0] = v;
        edited();
    });
    bindPair(highSlider, highText, [this](double v) {
        rec_.Eq_mainvoice_freqhigh_v[0] = v;
        edited();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = makeButton("Cmd_Close", "Close", "Close Window", content);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* lower = new QHBoxLayout;
    lower->addWidget(box);
    lower->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->addWidget(graph_);
    column->addLayout(lower);
    column->addLayout(buttons);

    // The showing above stored nothing, so coefficients and graph are brought in line with the
    // record here once.
    edited();
    // This comes last because the frame fixes the content's size when it takes it over.
    frame_ = install_scroll_frame(this, content);
}

void Voicingmainform::reloadFromRecord() {
    showRecord_();
    // showRecord_ blocks every signal, so the redesign and redraw are run here directly.
    edited();
}

void Voicingmainform::edited() {
    dsp::update_voicing_coefs(rec_, rec_.Eq_mainvoice_type_v[0], mod_.ProductCode);
    graph_->redraw();
}

graphs::Picture Voicingmainform::drawGraph(int top, int bottom) const {
    // graph_ is null for a draw requested before the constructor has stored the panel, and such a
    // draw leaves out the realised curve.
    return graphs::draw_voicing_graph(rec_.Eq_mainvoice_v, top, bottom, rec_.Fs, graph_ && graph_->showsRealised());
}

}  // namespace zent::ui
