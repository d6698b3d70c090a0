// Helpers for the editor window tests: answers for the windows' questions
// and typing into number boxes as a user does.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QtTest>

#include "dsp/coef_updates.h"
#include "model/setup_record.h"
#include "ui/editor_widgets.h"

namespace zent::test {

// Answers every input box with `answer` and records the messages shown.
class ScriptedPrompts : public zent::ui::EditorPrompts {
public:
    QString answer;
    QStringList questions;
    QStringList presets;
    QStringList messages;
    QString askText(QWidget*, const QString&, const QString& question, const QString& preset) override {
        questions << question;
        presets << preset;
        return answer;
    }
    void message(QWidget*, const QString&, const QString& text) override { messages << text; }
};

// The start-up record with every table designed from its parameters.
inline SetupRecord designedRecord() {
    SetupRecord rec = SetupRecord::defaults();
    dsp::design_all(rec, 0);
    return rec;
}

// A control of a window by its object name; a missing one ends the test run.
template <class T>
T* child(QWidget& form, const QString& name) {
    T* w = form.findChild<T*>(name);
    if (!w) qFatal("no control %s", qPrintable(name));
    return w;
}

// Clears a box, types `text` key by key and presses Enter.
inline void typeAndEnter(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace zent::test
