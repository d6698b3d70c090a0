// The About window: program title, version and the amplifiers it supports.
#pragma once

#include <QDialog>

namespace zent::ui {

class DSPabout : public QDialog {
    Q_OBJECT
public:
    explicit DSPabout(QWidget* owner = nullptr);
};

// "Version " followed by major "." minor and the revision written directly
// after the minor number (1.0.0 -> "Version 1.00").
[[nodiscard]] QString versionLine(int major, int minor, int revision);

}  // namespace zent::ui
