// Helpers for the editor window tests: answers for the windows' questions
// and typing into number boxes as a user does.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QtTest>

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

// Clears a box, types `text` key by key and presses Enter.
inline void typeAndEnter(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace zent::test
