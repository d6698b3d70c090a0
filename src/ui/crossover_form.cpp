/*
 * Edits the Main and Line crossover fields of the record in place and redraws their combined
 * response. Each Channel ties four controls to pointers into the record. buildChannel creates the
 * controls and connects them so that every change writes its field, recomputes that channel's
 * coefficients and redraws the graph. showChannel and fillOrders copy the record into the controls
 * with signals blocked, so showing values never writes them back. reloadFromRecord uses them after
 * the record has changed elsewhere.
 */
#include "ui/crossover_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dsp/coef_updates.h"
#include "dsp/crossover.h"
#include "model/numbers.h"
#include "graphs/graphs.h"
#include "ui/editor_graph.h"
#include "ui/editor_widgets.h"
#include "ui/equalizer_form_base.h"
#include "ui/window_frame.h"

namespace zent::ui {

namespace {
constexpr const char* kInvertHint = "remember to invert phase in Line or Main Channel DSP";
}

Crossoverform::Crossoverform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent)
    : QDialog(parent), rec_(rec), mod_(mod) {
    setObjectName("Crossoverform");
    setWindowTitle("Crossover");
    setModal(true);

    // The controls stay null until buildChannel creates them; the last flag makes recompute call
    // update_main_coefs rather than update_line_coefs.
    main_ = Channel{nullptr, nullptr, nullptr, nullptr, &rec_.Cross_char_main, &rec_.Cross_ord_main,
                    &rec_.Cross_type_main, &rec_.Cross_freq_main, true};
    line_ = Channel{nullptr, nullptr, nullptr, nullptr, &rec_.Cross_char_line, &rec_.Cross_ord_line,
                    &rec_.Cross_type_line, &rec_.Cross_freq_line, false};

    auto* content = new QWidget;
    GraphSetup gs;
    gs.picture_name = "Pct_Crossover";
    gs.height_twips = graphs::kCrossoverSize.height;
    gs.top = 6;
    gs.yrange_low = -66;
    gs.yrange_high = -6;
    gs.bottom = &rec_.Cross_bot;
    gs.crossover_legend = true;
    graph_ = new GraphPanel(gs, [this](int top, int bot) { return drawGraph(top, bot); }, content);

    QWidget* mainBox = buildChannel(main_, "Main Channel", "Combo1", "Combo2", "Combo5", "Txt_main_freq", content);
    QWidget* lineBox = buildChannel(line_, "Line Channel", "Combo3", "Combo4", "Combo6", "Txt_line_freq", content);

    invert_ = new QCheckBox("Invert Main on Graph", content);
    invert_->setObjectName("Check_Invert_Cross");
    invert_->setToolTip("Show the sum with the Main branch inverted");
    invert_->setChecked(rec_.Check_Invert_Cross);
    hint_ = new QLabel(rec_.Check_Invert_Cross ? kInvertHint : "", content);
    hint_->setObjectName("Label_Invert_Hint");
    hint_->setStyleSheet("QLabel { color: #b00000; }");
    // The label is kept wide enough for the hint even while it is empty, so ticking the box does
    // not shift the layout.
    hint_->setMinimumWidth(hint_->fontMetrics().horizontalAdvance(kInvertHint) + 8);
    connect(invert_, &QCheckBox::toggled, this, [this](bool on) {
        rec_.Check_Invert_Cross = on;
        hint_->setText(on ? kInvertHint : "");
        graph_->redraw();
    });

    auto* channels = new QHBoxLayout;
    channels->addWidget(mainBox);
    channels->addWidget(lineBox);
    auto* invertColumn = new QVBoxLayout;
    invertColumn->addWidget(invert_);
    invertColumn->addWidget(hint_);
    invertColumn->addStretch(1);
    channels->addLayout(invertColumn);
    channels->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = makeButton("Cmd_Close", "Close", "Close Window", content);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(content);
    column->addWidget(graph_);
    column->addLayout(channels);
    column->addLayout(buttons);

    // Both update functions run before the first redraw, just as recompute runs one of them after
    // each edit.
    dsp::update_line_coefs(rec_);
    dsp::update_main_coefs(rec_);
    graph_->redraw();
    frame_ = install_scroll_frame(this, content);
}

QWidget* Crossoverform::buildChannel(Channel& ch, const QString& caption, const char* charName,
                                     const char* ordName, const char* typeName, const char* freqName,
                                     QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(box);
    ch.characteristic = new QComboBox(box);
    ch.characteristic->setObjectName(charName);
    ch.characteristic->setToolTip("Crossover characteristic");
    ch.order = new QComboBox(box);
    ch.order->setObjectName(ordName);
    ch.order->setToolTip("Crossover order");
    ch.type = new QComboBox(box);
    ch.type->setObjectName(typeName);
    ch.type->setToolTip("Highpass or lowpass");
    ch.freq = new NumberBox(kCrossFrequencyField, box);
    ch.freq->setObjectName(freqName);
    ch.freq->setToolTip("Crossover Frequency (Hz)");
    grid->addWidget(new QLabel("Characteristic", box), 0, 0);
    grid->addWidget(ch.characteristic, 0, 1);
    grid->addWidget(new QLabel("Order", box), 1, 0);
    grid->addWidget(ch.order, 1, 1);
    grid->addWidget(new QLabel("Type", box), 2, 0);
    grid->addWidget(ch.type, 2, 1);
    grid->addWidget(new QLabel("Frequency (Hz)", box), 3, 0);
    grid->addWidget(ch.freq, 3, 1);

    // Opening: lists filled and set from the record.
    for (const char* name : dsp::kCrossCharNames) ch.characteristic->addItem(name);
    for (const char* name : dsp::kCrossTypeNames) ch.type->addItem(name);
    // Only the characteristic and type lists are filled here. fillOrders, called by showChannel,
    // fills the order list because its entries depend on the characteristic.
    showChannel(ch);

    // The lambdas keep a pointer to main_ or line_, which are members that live as long as the
    // dialog.
    Channel* c = &ch;
    connect(ch.characteristic, &QComboBox::currentIndexChanged, this, [this, c](int index) {
        // An index of -1 means no selection, and it is not written to the record.
        if (index < 0) return;
        *c->char_field = static_cast<std::uint8_t>(index);
        // A new characteristic can change the available orders, so the list is rebuilt and the
        // stored order index is remapped before the coefficients are recomputed.
        fillOrders(*c);
        recompute(*c);
    });
    connect(ch.order, &QComboBox::currentIndexChanged, this, [this, c](int index) {
        if (index < 0) return;
        *c->ord_field = static_cast<std::uint8_t>(index);
        recompute(*c);
    });
    connect(ch.type, &QComboBox::currentIndexChanged, this, [this, c](int index) {
        if (index < 0) return;
        *c->type_field = static_cast<std::uint8_t>(index);
        recompute(*c);
    });
    connect(ch.freq, &NumberBox::committed, this, [this, c](double v) {
        // The typed value is rounded to a whole number, and the box is then set from the stored
        // field, so it shows exactly what the record holds.
        const double whole = round_half_even(v);
        *c->freq_field = static_cast<std::int16_t>(whole);
        c->freq->setText(QString::number(*c->freq_field));
        recompute(*c);
    });
    return box;
}

void Crossoverform::showChannel(Channel& ch) {
    {
        const QSignalBlocker b1(ch.characteristic);
        const QSignalBlocker b2(ch.type);
        // Stored values are capped at index 2 for the characteristic and 1 for the type. Signals
        // are blocked so that setting them writes nothing back and recomputes nothing.
        ch.characteristic->setCurrentIndex(std::min<int>(*ch.char_field, 2));
        ch.type->setCurrentIndex(std::min<int>(*ch.type_field, 1));
    }
    fillOrders(ch);
    ch.freq->setText(QString::number(*ch.freq_field));
}

void Crossoverform::reloadFromRecord() {
    showChannel(main_);
    showChannel(line_);
    graph_->redraw();
}

void Crossoverform::fillOrders(Channel& ch) {
    // Blocked signals keep clear() and the refill from firing the order handler with -1 or
    // intermediate indices.
    const QSignalBlocker b(ch.order);
    ch.order->clear();
    const int n = dsp::order_list_size(*ch.char_field);
    for (int i = 0; i < n; ++i)
        ch.order->addItem(QString::number(dsp::order_from_index(*ch.char_field, static_cast<std::uint8_t>(i))));
    *ch.ord_field = dsp::order_index_after_char_change(*ch.char_field, *ch.ord_field);
    // The record's order index has just been remapped for the current characteristic, and the
    // selection is capped at the last entry: with 4 orders and a stored index of 5, entry 3 is
    // shown.
    ch.order->setCurrentIndex(std::min<int>(*ch.ord_field, n - 1));
}

void Crossoverform::recompute(const Channel& ch) {
    if (ch.main)
        dsp::update_main_coefs(rec_);
    else
        dsp::update_line_coefs(rec_);
    graph_->redraw();
}

// graph_ is still null until the GraphPanel constructor returns, so a draw before that takes the
// false case for showsRealised.
graphs::Picture Crossoverform::drawGraph(int top, int bottom) const {
    return graphs::draw_crossover_graph(rec_.Cross_main_v, rec_.Cross_line_v, rec_.Check_Invert_Cross, top, bottom,
                                        rec_.Fs, graph_ && graph_->showsRealised());
}

}  // namespace zent::ui
