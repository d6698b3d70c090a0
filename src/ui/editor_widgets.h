// Pieces shared by the editor windows: the key-filtered number box, the
// controls of one equalizer section, and the questions the windows ask.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QString>

#include "ui/editor_rules.h"

class QComboBox;
class QSlider;

namespace zent::ui {

// The boxes a window shows to ask or tell the user something. The windows
// ask through this interface so that tests can answer without a real box.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    // An input box with a preset answer; a cancelled box answers "".
    virtual QString askText(QWidget* parent, const QString& title, const QString& question,
                            const QString& preset) = 0;
    // A message box with one OK button.
    virtual void message(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Real modal boxes.
class DialogPrompts : public EditorPrompts {
public:
    QString askText(QWidget* parent, const QString& title, const QString& question,
                    const QString& preset) override;
    void message(QWidget* parent, const QString& title, const QString& text) override;
};
[[nodiscard]] EditorPrompts& defaultPrompts();

// A text box for one number. Characters the field does not allow are
// dropped as they are typed (and from pasted text); Enter emits committed()
// with the clamped value, and the box then shows that value. Every key,
// committed or not, emits touched().
//
// A decimal separator ("." or ",") typed or pasted into a whole-number box
// is refused visibly: the box keeps its text and its tool tip says why; the
// digits typed right after it are its fractional part and stay out as well,
// so "80.5" leaves 80, never 805. Enter, another editing key or focus ends
// the refusal.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    NumberBox(const NumberField& field, QWidget* parent = nullptr);
    [[nodiscard]] const NumberField& field() const { return field_; }
    void showValue(double value);

    static constexpr const char* kWholeNumbersOnly =
        "Whole numbers only: a decimal separator (\".\" or \",\") is not accepted here";

signals:
    void committed(double value);
    void touched();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void commit();
    [[nodiscard]] QString filtered(const QString& text) const;
    void refuseSeparator();
    void clearRefusal();
    NumberField field_;
    bool refused_ = false;
    QString plainToolTip_;  // the tool tip to restore after a refusal
};

// A horizontal slider that never steals the dialog's Enter key, and takes
// the mouse wheel only while it has keyboard focus.
[[nodiscard]] QSlider* makeSlider(const QString& objectName, int low, int high, int small_step, int large_step,
                                  QWidget* parent);

// A slider for a field with a logarithmic scale (kLogSliderTravel positions).
// The arrow keys still move the value by frequency_small_step() hertz from
// where it stands; Page Up/Down move a tenth of the travel.
[[nodiscard]] QSlider* makeFrequencySlider(const QString& objectName, const NumberField& field, QWidget* parent);

// Type, frequency, gain and Q of one equalizer section, in one column under
// the caption "Equalizer n". Object names carry the section index
// (HScroll_Ch_Fr_3, Txt_Ch_Fr_3, ...). The controls only report; the window
// applies the edits to the setup record.
class SectionControls : public QGroupBox {
    Q_OBJECT
public:
    SectionControls(int section, QWidget* parent = nullptr);

    [[nodiscard]] int section() const { return section_; }
    QComboBox* typeBox = nullptr;
    QSlider* freqSlider = nullptr;
    NumberBox* freqText = nullptr;
    QSlider* gainSlider = nullptr;
    NumberBox* gainText = nullptr;
    QSlider* qSlider = nullptr;
    NumberBox* qText = nullptr;

    // Shows stored values without reporting edits.
    void showValues(int type, double freq, double gain, double q);
    // Shows a frequency, puts its slider there and sets its arrow step.
    void showFrequency(double freq);
    void showGain(double gain);
    void showQ(double q);

signals:
    void typeChanged(int section, int type);
    void frequencyChanged(int section, double freq);
    void gainChanged(int section, double gain);
    void qChanged(int section, double q);
    void touched(int section);

private:
    int section_;
};

}  // namespace zent::ui
