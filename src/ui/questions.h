// Questions with a choice of buttons ("Save changes?" with Save, Discard,
// Cancel). The window asks through an Asker so that tests can answer.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zent::ui {

class Asker {
public:
    virtual ~Asker() = default;
    // The index of the button chosen; -1 when the box was closed without one.
    virtual int choose(const QString& text, const QStringList& buttons) = 0;
};

// A real message box over `parent`; the last button is also Escape.
class BoxAsker : public Asker {
public:
    explicit BoxAsker(QWidget* parent) : parent_(parent) {}
    int choose(const QString& text, const QStringList& buttons) override;

private:
    QWidget* parent_;
};

}  // namespace zent::ui
