/*
 * Holds the scanner and pick callbacks the caller supplies. scan() runs the scanner over the spin
 * boxes' range within the call, moving the progress bar through the callback, and fills the table
 * from found_. Rows are added in found_ order, so pick() maps the current table row straight back
 * to found_. It then passes that amplifier's address to picked_ and closes the dialog.
 */
#include "ui/scan_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "link/commands.h"
#include "link/interfaces.h"

namespace zent::ui {

ScanDialog::ScanDialog(QWidget* parent, Scanner scanner, Picked picked)
    : QDialog(parent), scanner_(std::move(scanner)), picked_(std::move(picked)) {
    setObjectName("ScanDialog");
    setWindowTitle("Scan Amplifiers");
    from_ = new QSpinBox(this);
    from_->setObjectName("ScanFrom");
    // Addresses run from 0 to 99. "To" starts at 99, so by default the whole range is scanned.
    from_->setRange(0, 99);
    to_ = new QSpinBox(this);
    to_->setObjectName("ScanTo");
    to_->setRange(0, 99);
    to_->setValue(99);
    scanButton_ = new QPushButton("Scan", this);
    scanButton_->setObjectName("ScanStart");
    useButton_ = new QPushButton("Use this amplifier", this);
    useButton_->setObjectName("ScanUse");
    // Stays disabled until a table row is selected.
    useButton_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ScanProgress");
    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName("ScanList");
    table_->setHorizontalHeaderLabels({"Address", "Product", "Release", "Volume", "Role"});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    message_ = new QLabel(this);
    message_->setObjectName("ScanMessage");

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel("From", this));
    range->addWidget(from_);
    range->addWidget(new QLabel("to", this));
    range->addWidget(to_);
    range->addWidget(scanButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(progress_);
    layout->addWidget(table_);
    layout->addWidget(message_);
    layout->addWidget(useButton_);

    connect(scanButton_, &QPushButton::clicked, this, &ScanDialog::scan);
    connect(useButton_, &QPushButton::clicked, this, &ScanDialog::pick);
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { useButton_->setEnabled(!table_->selectedItems().isEmpty()); });
    // A double-click picks as well. pick() reads the table's current row, not the clicked cell's
    // arguments.
    connect(table_, &QTableWidget::cellDoubleClicked, this, &ScanDialog::pick);
}

void ScanDialog::scan() {
    const link::ScanRange range{from_->value(), to_->value()};
    scanButton_->setEnabled(false);
    table_->setRowCount(0);
    message_->clear();
    // Taking the larger of the two ends plus one keeps the bar's span non-zero. For example, from
    // 5 to 5 gives a range of 5 to 6.
    progress_->setRange(range.from, std::max(range.from, range.to) + 1);
    progress_->setValue(range.from);
    // The scan runs inside this call. The callback moves the bar to each address as it is asked.
    found_ = scanner_(range, [this](int address) { progress_->setValue(address); });
    // The bar is filled at the end, wherever the last progress call left it.
    progress_->setValue(progress_->maximum());
    for (const auto& a : found_) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        // The two release numbers are joined without a separator, so {1, 4} shows as "14". "-" is
        // shown when the amplifier gave no release.
        const QString release = a.release ? QString::number((*a.release)[0]) + QString::number((*a.release)[1]) : "-";
        const QStringList cells{QString::number(a.address), link::product_info(a.product).short_name, release,
                                QString::fromStdString(link::volume_text(a.volume)), "-"};
        for (int c = 0; c < cells.size(); ++c) table_->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    if (found_.empty()) message_->setText("no amplifier answered");
    scanButton_->setEnabled(true);
}

void ScanDialog::pick() {
    const int row = table_->currentRow();
    // Guards against no current row (-1) and against a row index beyond the found list.
    if (row < 0 || row >= static_cast<int>(found_.size())) return;
    picked_(found_[static_cast<std::size_t>(row)].address);
    accept();
}

}  // namespace zent::ui
