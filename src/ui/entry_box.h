// A text box for a number that takes effect on Enter. Keys that cannot be
// part of the number are dropped before they reach the box (also from pasted
// text); editing and moving keys work as usual.
#pragma once

#include <QLineEdit>

namespace zent::ui {

class EntryBox : public QLineEdit {
    Q_OBJECT
public:
    enum Kind { Signed, Unsigned };  // Unsigned: no "-"

    explicit EntryBox(Kind kind, QWidget* parent = nullptr);

    // Whether a typed character may go into the box.
    [[nodiscard]] bool accepts(QChar c) const;

signals:
    // Enter was pressed; the text as it stands.
    void entered(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Kind kind_;
};

}  // namespace zent::ui
