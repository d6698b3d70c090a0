// The "Communication" window: the last line sent ("Tx") and received ("Rx")
// on the serial port, and "Log to File", which writes all traffic to the
// traffic log. A diagnostic view, hidden unless the settings file's debug
// switch asks for it.
#pragma once

#include <QWidget>

class QShowEvent;

class QCheckBox;
class QLineEdit;

namespace zent::link {
class ComLink;
}

namespace zent::ui {

class ComForm : public QWidget {
    Q_OBJECT
public:
    explicit ComForm(link::ComLink& link, QWidget* owner = nullptr);

    // Shows the window at the top left of the screen, or hides it.
    void SetVisibility(bool Level);
    // Ticks "Log to File" (and so starts the log) unless it is ticked.
    void SetLogOn();

    // The two lines as they are now (brought up to date first: a hidden
    // window does not follow every frame).
    [[nodiscard]] QLineEdit* txLine();
    [[nodiscard]] QLineEdit* rxLine();
    [[nodiscard]] QCheckBox* logBox() const { return chkLog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLines();

    link::ComLink& link_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QCheckBox* chkLog_ = nullptr;
};

}  // namespace zent::ui
