// "Scan Amplifiers": asks a range of addresses on the line, shows progress and
// lists each amplifier that answered (address, product, release, volume,
// role). Picking one makes its address the one the window talks to.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "link/scan.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zent::ui {

class ScanDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the scan of a range, calling the progress function with each address.
    using Scanner = std::function<std::vector<link::ScannedAmplifier>(link::ScanRange, const std::function<void(int)>&)>;
    // Called with the address of the amplifier picked.
    using Picked = std::function<void(int)>;

    ScanDialog(QWidget* parent, Scanner scanner, Picked picked);

    void scan();

private:
    void pick();

    Scanner scanner_;
    Picked picked_;
    std::vector<link::ScannedAmplifier> found_;
    QSpinBox* from_;
    QSpinBox* to_;
    QPushButton* scanButton_;
    QPushButton* useButton_;
    QProgressBar* progress_;
    QTableWidget* table_;
    QLabel* message_;
};

}  // namespace zent::ui
