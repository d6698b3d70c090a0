// What the main-window tests share: a window on a settings file in a real
// temporary folder, message and input boxes answered from a script, and the
// status texts the window showed.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "link/interfaces.h"
#include "support/temp_dir.h"
#include "ui/design_keeper.h"
#include "ui/main_window.h"

namespace zent::test {

// Types into a box as a user does: clear it, type, press Enter.
inline void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

class ScriptedPrompter : public link::Prompter {
public:
    void message(const std::string& text) override { messages << QString::fromStdString(text); }
    std::optional<std::string> input(const std::string& prompt, const std::string&, const std::string&) override {
        prompts << QString::fromStdString(prompt);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList messages;
    QStringList prompts;
    std::deque<std::optional<std::string>> answers;
};

// Answers the window's questions ("Save changes?", "Retry") in order and
// records them; with no answer left, the last button (Cancel).
class ScriptedAsker : public ui::Asker {
public:
    int choose(const QString& text, const QStringList& buttons) override {
        questions << text;
        choices << buttons;
        if (answers.isEmpty()) return static_cast<int>(buttons.size()) - 1;
        return static_cast<int>(buttons.indexOf(answers.takeFirst()));
    }
    QStringList questions;
    QList<QStringList> choices;
    QStringList answers;
};

inline constexpr std::int16_t kPatientTimeOut = 5;  // seconds

// A main window with its own settings file; every port number leads to
// `device` (none: no port exists).
class WindowUnderTest {
public:
    explicit WindowUnderTest(const TempDir& dir, std::string device = {}, link::SerialPort* port = nullptr,
                             const QString& autosave_dir = {}) {
        ui::MainWindowOptions o;
        o.autosave_dir = autosave_dir;
        o.settings_path = dir.file("setup.ini");
        o.log_path = dir.file("Log.txt");
        o.port = port;
        o.resolver = [device](std::uint8_t) { return device; };
        window = std::make_unique<ui::ZentMain>(o);
        window->setPrompter(&prompter);
        window->keeper().setAsker(&asker);
        // A loaded machine may answer late; tests of a missing answer set it back.
        window->rec.Time_out = kPatientTimeOut;
        QObject::connect(window.get(), &ui::ZentMain::statusChanged,
                         [this](const QString& t) { statuses << t; });
    }

    template <typename T>
    T* get(const char* name) const {
        T* w = window->findChild<T*>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    QScrollBar* bar(const char* name) const { return get<QScrollBar>(name); }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QCheckBox* check(const char* name) const { return get<QCheckBox>(name); }

    ScriptedPrompter prompter;
    ScriptedAsker asker;
    QStringList statuses;
    std::unique_ptr<ui::ZentMain> window;
};

}  // namespace zent::test
