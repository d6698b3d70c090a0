#include "ui/entry_box.h"

#include <QKeyEvent>

namespace zent::ui {

EntryBox::EntryBox(Kind kind, QWidget* parent) : QLineEdit(parent), kind_(kind) {
    setFixedWidth(62);
    setAlignment(Qt::AlignRight);
    setMaxLength(12);
    connect(this, &QLineEdit::returnPressed, this, [this] { emit entered(text()); });
    // Pasted text keeps only the characters that could have been typed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        QString kept;
        for (QChar c : t)
            if (accepts(c)) kept += c;
        if (kept != t) {
            const int pos = cursorPosition() - static_cast<int>(t.size() - kept.size());
            setText(kept);
            setCursorPosition(std::max(0, pos));
        }
    });
}

bool EntryBox::accepts(QChar c) const {
    return c.isDigit() || c == '.' || c == ',' || (kind_ == Signed && c == '-');
}

void EntryBox::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    // Keys that type a character are filtered; Backspace, Enter, arrows and
    // the like pass.
    if (!t.isEmpty() && t.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : t)
            if (!accepts(c)) {
                event->accept();
                return;
            }
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace zent::ui
