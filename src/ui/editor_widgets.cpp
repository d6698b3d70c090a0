/*
 * Provides the editor's number boxes, its sliders and the controls of one equalizer section.
 * NumberBox admits only characters its field allows, whether typed, pasted, dropped or entered by
 * an input method. It refuses decimal separators in whole-number boxes with a tooltip, and on
 * Enter shows and emits the clamped value. SectionControls pairs each slider with a box and relays
 * every user change as a signal carrying its section index. Its show methods set slider and box
 * with the slider's signals blocked, so showing a value from outside emits nothing.
 */
#include "ui/editor_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <functional>

#include "dsp/section.h"
#include "ui/focus_wheel.h"

namespace zent::ui {

// Cancel and an empty answer both give an empty string.
QString DialogPrompts::askText(QWidget* parent, const QString& title, const QString& question,
                               const QString& preset) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, question, QLineEdit::Normal, preset, &ok);
    return ok ? answer : QString();
}

void DialogPrompts::message(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

EditorPrompts& defaultPrompts() {
    static DialogPrompts prompts;
    return prompts;
}

namespace {

bool is_separator(QChar c) { return c == '.' || c == ','; }

// Refuses any text with a decimal separator as a whole (the box keeps what it
// had), so that a paste cannot join "80.5" into 805.
class WholeNumberValidator : public QValidator {
public:
    WholeNumberValidator(std::function<void()> refused, QObject* parent)
        : QValidator(parent), refused_(std::move(refused)) {}
    // Any '.' or ',' anywhere makes the whole input Invalid, so the edit is rejected and the
    // previous text stays; the callback lets the box show its warning.
    State validate(QString& input, int&) const override {
        if (std::none_of(input.begin(), input.end(), is_separator)) return Acceptable;
        refused_();
        return Invalid;
    }

private:
    std::function<void()> refused_;
};

}  // namespace

NumberBox::NumberBox(const NumberField& field, QWidget* parent) : QLineEdit(parent), field_(field) {
    setAlignment(Qt::AlignRight);
    setMaximumWidth(64);
    // Only whole-number fields get the validator; the box owns it as its parent.
    if (!field_.allow_decimal) setValidator(new WholeNumberValidator([this] { refuseSeparator(); }, this));
    connect(this, &QLineEdit::returnPressed, this, &NumberBox::commit);
    // Pasted or dropped text goes through the same filter as typed keys.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = filtered(text);
        if (kept != text) {
            // The cursor moves back by the number of dropped characters: a paste that gives "12a3"
            // with the cursor at 4 leaves "123" with the cursor at 3.
            const int pos = cursorPosition() - static_cast<int>(text.size() - kept.size());
            setText(kept);
            setCursorPosition(std::max(0, pos));
        }
    });
}

QString NumberBox::filtered(const QString& text) const {
    QString out;
    for (const QChar c : text)
        if (key_allowed(field_, c.unicode())) out.append(c);
    return out;
}

void NumberBox::showValue(double value) { setText(QString::fromStdString(value_text(value))); }

void NumberBox::refuseSeparator() {
    // The plain tooltip is saved only on the first refusal, so a second refusal does not save the
    // warning in its place.
    if (!refused_) plainToolTip_ = toolTip();
    refused_ = true;
    setToolTip(kWholeNumbersOnly);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), kWholeNumbersOnly, this);
}

void NumberBox::clearRefusal() {
    if (!refused_) return;
    refused_ = false;
    setToolTip(plainToolTip_);
    QToolTip::hideText();
}

// touched is emitted for every key, including keys that are then dropped.
void NumberBox::keyPressEvent(QKeyEvent* event) {
    emit touched();
    const QString t = event->text();
    // Only printable characters are filtered; editing and navigation keys
    // (arrows, Delete, Home, shortcuts) behave as in any text box.
    if (t.size() == 1 && t[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A separator in a whole-number box is swallowed and sets refused_. It stays set until
        // focus comes back, the box commits, or a key that is neither a digit nor dropped reaches
        // the line edit.
        if (!field_.allow_decimal && is_separator(t[0])) {
            refuseSeparator();
            event->accept();
            return;
        }
        // The digits after a refused separator are its fractional part:
        // they stay out too, so "80.5" leaves 80, not 805.
        if (!key_allowed(field_, t[0].unicode()) || (refused_ && t[0].isDigit())) {
            event->accept();
            return;
        }
    }
    // Any other key that edits or moves ends the refusal.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) clearRefusal();
    QLineEdit::keyPressEvent(event);
    // A box inside a dialog must not pass Enter on to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

void NumberBox::focusInEvent(QFocusEvent* event) {
    clearRefusal();
    QLineEdit::focusInEvent(event);
}

// Input-method text is filtered like typed keys: when characters must go, a copy carries the
// filtered commit string with the same preedit, attributes and replacement range.
void NumberBox::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && filtered(event->commitString()) != event->commitString()) {
        QInputMethodEvent copy(event->preeditString(), event->attributes());
        copy.setCommitString(filtered(event->commitString()), event->replacementStart(),
                             event->replacementLength());
        QLineEdit::inputMethodEvent(&copy);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

// Enter normalises the text: "15" in a gain box shows and emits 12, and an empty box gives its
// default. committed is emitted even when the value did not change.
void NumberBox::commit() {
    clearRefusal();
    const double v = commit_value(field_, text().toStdString());
    showValue(v);
    emit committed(v);
}

QSlider* makeSlider(const QString& objectName, int low, int high, int small_step, int large_step,
                    QWidget* parent) {
    auto* s = new FocusWheel<QSlider>(Qt::Horizontal, parent);
    s->setObjectName(objectName);
    s->setRange(low, high);
    s->setSingleStep(small_step);
    s->setPageStep(large_step);
    s->setMinimumWidth(90);
    return s;
}

QSlider* makeFrequencySlider(const QString& objectName, const NumberField& field, QWidget* parent) {
    // The arrow steps are replaced by the handler below. The page step of a tenth of the travel
    // covers 0.3 of the three decades from 20 to 20000 Hz, about an octave.
    QSlider* s = makeSlider(objectName, 0, kLogSliderTravel, kLogSliderTravel / 200, kLogSliderTravel / 10, parent);
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [s, field](int action) {
        if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub) return;
        // value() is still where the slider stood before the key.
        const double from = slider_value(field, s->value());
        const int step = frequency_small_step(from);
        // Setting the slider position in this handler decides where the key lands: at 1000 Hz the
        // step is 10, so a right arrow lands on the position of 1010 Hz.
        const double to = from + (action == QAbstractSlider::SliderSingleStepAdd ? step : -step);
        s->setSliderPosition(slider_position(field, to));
    });
    return s;
}

SectionControls::SectionControls(int section, QWidget* parent)
    : QGroupBox(QStringLiteral("Equalizer %1").arg(section + 1), parent), section_(section) {
    // The title counts from 1 but object names from 0: section 0 is "Equalizer 1" with
    // "Combo_Eq_Ch_0".
    const QString n = QString::number(section);
    typeBox = new QComboBox(this);
    typeBox->setObjectName("Combo_Eq_Ch_" + n);
    typeBox->setToolTip("Select Filter Type");

    freqSlider = makeFrequencySlider("HScroll_Ch_Fr_" + n, kFrequencyField, this);
    freqSlider->setToolTip("Filter Center Frequency (Hz)");
    freqText = new NumberBox(kFrequencyField, this);
    freqText->setObjectName("Txt_Ch_Fr_" + n);
    freqText->setToolTip("Filter Center Frequency (Hz)");

    // With the gain field's scale of 10, positions -120 to 120 are -12 to 12 dB; an arrow moves
    // 0.1 dB and a page 1 dB.
    gainSlider = makeSlider("HScroll_Ch_G_" + n, -120, 120, 1, kGainLargeStep, this);
    gainSlider->setToolTip("Filter Gain (dB)");
    gainText = new NumberBox(kGainField, this);
    gainText->setObjectName("Txt_Ch_G_" + n);
    gainText->setToolTip("Filter Gain (dB)");

    // In the same way, Q positions 1 to 100 are 0.1 to 10, with 0.1 per arrow and 0.5 per page.
    qSlider = makeSlider("HScroll_Ch_Q_" + n, 1, 100, 1, kQLargeStep, this);
    qSlider->setToolTip("Filter Q (Bandwidth = 1/Q)");
    qText = new NumberBox(kQField, this);
    qText->setObjectName("Txt_Ch_Q_" + n);
    qText->setToolTip("Filter Q (Bandwidth = 1/Q)");

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->addWidget(typeBox, 0, 0, 1, 2);
    auto row = [&](int r, const char* caption, QSlider* slider, NumberBox* box) {
        grid->addWidget(new QLabel(caption, this), r, 0);
        grid->addWidget(box, r, 1);
        grid->addWidget(slider, r + 1, 0, 1, 2);
    };
    row(1, "Freq (Hz)", freqSlider, freqText);
    row(3, "Gain (dB)", gainSlider, gainText);
    row(5, "Q", qSlider, qText);

    connect(typeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A cleared combo reports index -1, which is not passed on.
        if (index >= 0) emit typeChanged(section_, index);
    });
    connect(freqSlider, &QSlider::valueChanged, this, [this](int pos) {
        // showFrequency puts the slider back on the position of the whole-hertz value under a
        // blocker, so this handler does not run again for it.
        const double v = clamp_value(kFrequencyField, slider_value(kFrequencyField, pos));
        showFrequency(v);
        emit frequencyChanged(section_, v);
    });
    connect(gainSlider, &QSlider::valueChanged, this, [this](int pos) {
        const double v = clamp_value(kGainField, slider_value(kGainField, pos));
        showGain(v);
        emit gainChanged(section_, v);
    });
    connect(qSlider, &QSlider::valueChanged, this, [this](int pos) {
        const double v = clamp_value(kQField, slider_value(kQField, pos));
        showQ(v);
        emit qChanged(section_, v);
    });
    // The box already shows the committed value; showFrequency moves the slider silently, so one
    // change gives one frequencyChanged.
    connect(freqText, &NumberBox::committed, this, [this](double v) {
        showFrequency(v);
        emit frequencyChanged(section_, v);
    });
    connect(gainText, &NumberBox::committed, this, [this](double v) {
        showGain(v);
        emit gainChanged(section_, v);
    });
    connect(qText, &NumberBox::committed, this, [this](double v) {
        showQ(v);
        emit qChanged(section_, v);
    });
    for (NumberBox* box : {freqText, gainText, qText})
        connect(box, &NumberBox::touched, this, [this] { emit touched(section_); });
}

// The blocker keeps this from emitting frequencyChanged; gain and Q below work the same way.
void SectionControls::showFrequency(double freq) {
    const QSignalBlocker block(freqSlider);
    freqSlider->setValue(slider_position(kFrequencyField, freq));
    freqText->showValue(freq);
}

void SectionControls::showGain(double gain) {
    const QSignalBlocker block(gainSlider);
    gainSlider->setValue(slider_position(kGainField, gain));
    gainText->showValue(gain);
}

void SectionControls::showQ(double q) {
    const QSignalBlocker block(qSlider);
    qSlider->setValue(slider_position(kQField, q));
    qText->showValue(q);
}

// The type list is rebuilt from dsp::kEqTypeNames on every call, under a blocker, so neither
// clearing nor selecting emits typeChanged.
void SectionControls::showValues(int type, double freq, double gain, double q) {
    {
        const QSignalBlocker block(typeBox);
        typeBox->clear();
        for (const char* name : dsp::kEqTypeNames) typeBox->addItem(name);
        typeBox->setCurrentIndex(type);
    }
    showFrequency(freq);
    showGain(gain);
    showQ(q);
}

}  // namespace zent::ui
