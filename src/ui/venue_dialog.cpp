/*
 * Loads a venue file into venue_ and a parallel rows_ table, with one row for each amplifier.
 * program() then walks the amplifiers in order, replacing each row with programOne's result and
 * redrawing that table row. programOne scans the single address and checks the product. It then
 * designs a private copy of the entry's record at the product's rate and downloads it through a
 * new AmpController, counting written frames with a RunStatus. Once the run is over, a report is
 * written beside the venue file and the summary counts the amplifiers programmed.
 */
#include "ui/venue_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dsp/coef_updates.h"
#include "link/amp_controller.h"
#include "link/scan.h"

namespace zent::ui {

namespace {

// The writes of the download under way, for the frames column and the bar.
class RunStatus : public link::StatusSink {
public:
    // Ignores status texts. It only keeps the latest progress count and forwards it to the
    // optional callback.
    explicit RunStatus(std::function<void(int, int)> on_progress) : onProgress_(std::move(on_progress)) {}
    void set_status(const std::string&, std::optional<link::StatusColor>) override {}
    void progress(int done, int total) override {
        written = done;
        if (onProgress_) onProgress_(done, total);
    }
    // The done count from the last progress call, or 0 when none came.
    int written = 0;

private:
    std::function<void(int, int)> onProgress_;
};

// The order matches the header labels. kColumns is the column count, 7.
enum Column { kAddress, kName, kFile, kProduct, kFrames, kOutcome, kTime, kColumns };

}  // namespace

VenueDialog::VenueDialog(link::ComLink& com, Settings& settings, const ModuleValues& mod, link::Prompter& prompter,
                         std::chrono::milliseconds per_address, QWidget* parent)
    : QDialog(parent), com_(com), settings_(settings), mod_(mod), prompter_(prompter), perAddress_(per_address) {
    setWindowTitle("Program Venue");
    setModal(true);
    venueLabel_ = new QLabel("No venue file open", this);
    venueLabel_->setObjectName("Label_Venue");
    auto* open = new QPushButton("Open venue...", this);
    open->setObjectName("Cmd_OpenVenue");
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Venue", QString(), "Venue files (*.json);;All files (*)");
        if (!path.isEmpty()) openVenue(path);
    });
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName("Table_Venue");
    table_->setHorizontalHeaderLabels({"Address", "Name", "Set-up file", "Product", "Frames", "Outcome", "Time (s)"});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(640, 220);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress_Venue");
    summary_ = new QLabel(this);
    summary_->setObjectName("Label_VenueSummary");
    continue_ = new QCheckBox("Program a different product too", this);
    continue_->setObjectName("Check_ContinueOnError");
    continue_->setToolTip("Without it, an amplifier whose product differs from its entry's product is left alone");
    program_ = new QPushButton("Program", this);
    program_->setObjectName("Cmd_Program");
    program_->setAutoDefault(false);
    // Program stays disabled until a venue is loaded.
    program_->setEnabled(false);
    connect(program_, &QPushButton::clicked, this, &VenueDialog::program);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("Cmd_Close");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(venueLabel_, 1);
    top->addWidget(open);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(continue_);
    bottom->addStretch(1);
    bottom->addWidget(program_);
    bottom->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(table_, 1);
    column->addWidget(progress_);
    column->addWidget(summary_);
    column->addLayout(bottom);
}

bool VenueDialog::openVenue(const QString& path) {
    files::VenueLoad load = files::load_venue(path.toStdString());
    // The old venue is cleared first, so a failed load leaves an empty table and a disabled
    // Program button.
    venue_.reset();
    rows_.clear();
    table_->setRowCount(0);
    program_->setEnabled(false);
    if (!load.venue) {
        venueLabel_->setText("No venue file open");
        summary_->setText(QString::fromStdString(load.error));
        return false;
    }
    venue_ = std::move(load.venue);
    venueLabel_->setText(path);
    for (const files::VenueAmplifier& a : venue_->amplifiers)
        rows_.push_back({a.address, a.name, a.setup, "", 0, "", 0.0});
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) showRow(i);
    summary_->setText(QString("%1 amplifiers; nothing sent yet").arg(rows_.size()));
    program_->setEnabled(true);
    return true;
}

void VenueDialog::showRow(std::size_t i) {
    const files::VenueRow& r = rows_[i];
    const int row = static_cast<int>(i);
    const auto set = [&](int column, const QString& text) { table_->setItem(row, column, new QTableWidgetItem(text)); };
    set(kAddress, QString::number(r.address));
    set(kName, QString::fromStdString(r.name));
    set(kFile, QString::fromStdString(r.file));
    set(kProduct, QString::fromStdString(r.product));
    set(kFrames, r.outcome.empty() ? QString() : QString::number(r.frames));
    set(kOutcome, QString::fromStdString(r.outcome));
    set(kTime, r.outcome.empty() ? QString() : QString::number(r.seconds, 'f', 2));
}

// One amplifier: identified by a one-address scan (nothing else goes to an
// address that does not answer), checked against the product its design was
// made for, designed at its own rate and downloaded, on a record of its own.
files::VenueRow VenueDialog::programOne(const files::VenueAmplifier& a, bool continue_on_error) {
    const auto start = std::chrono::steady_clock::now();
    // The outcome starts as not found and stays so when the scan gets no answer. The time is still
    // measured.
    files::VenueRow row{a.address, a.name, a.setup, "", 0, files::kVenueNotFound, 0.0};
    // A copy of the module values with this entry's address, so the dialog's own mod_ is never
    // changed.
    ModuleValues m = mod_;
    m.DevAdr = std::to_string(a.address);
    // From and to are the same address, so only this one amplifier is asked.
    const auto found = link::scan_line(com_, m, {a.address, a.address}, perAddress_);
    if (!found.empty()) {
        const link::ProductInfo info = link::product_info(found.front().product);
        row.product = info.short_name;
        // An unknown product is refused whatever the box says. A mismatch is refused only when the
        // entry names a product and the box is not ticked.
        if (!info.known) {
            row.outcome = files::kVenueUnknownProduct;
        } else if (a.product && *a.product != info.code && !continue_on_error) {
            row.outcome = files::kVenueWrongProduct;
        } else {
            // Works on a copy, so designing at this amplifier's rate leaves the venue's design
            // unchanged for a later run.
            SetupRecord rec = a.design;
            SetProductCode(m, info.code);
            dsp::design_tables_at(rec, sample_rate_for_product(info.code));
            // No callback is given. Only the written count is read afterwards.
            RunStatus status(nullptr);
            link::AmpView view;
            link::AmpController amp(rec, m, settings_, com_, status, prompter_, view);
            // An entry with a preset loads that preset. Otherwise the full DSP update is sent.
            const link::Result r = a.preset ? amp.downloads.Preset_load_eprom(static_cast<std::uint8_t>(*a.preset))
                                            : amp.downloads.DSPUpdate();
            row.frames = status.written;
            // Any result that did not succeed is recorded as aborted. The frames written so far
            // are still kept.
            row.outcome = r.succeeded() ? files::kVenueDone : files::kVenueAborted;
        }
    }
    row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return row;
}

void VenueDialog::program() {
    if (!venue_) return;
    program_->setEnabled(false);
    // The bar counts the amplifiers of the whole run.
    progress_->setRange(0, static_cast<int>(venue_->amplifiers.size()));
    progress_->setValue(0);
    int done = 0;
    for (std::size_t i = 0; i < venue_->amplifiers.size(); ++i) {
        // rows_ has one row per amplifier, built in openVenue, so the same index addresses both.
        rows_[i] = programOne(venue_->amplifiers[i], continue_->isChecked());
        // Only completed downloads count towards the final total.
        if (rows_[i].outcome == files::kVenueDone) ++done;
        showRow(i);
        progress_->setValue(static_cast<int>(i + 1));
        // The running summary counts amplifiers attempted, not amplifiers programmed.
        summary_->setText(QString("%1 of %2 amplifiers done").arg(i + 1).arg(rows_.size()));
    }
    // The report is written after every run, whatever the outcomes. An empty error string means it
    // was saved.
    const std::string error = files::write_venue_report(venue_->path, rows_);
    QString text = QString("%1 of %2 amplifiers programmed").arg(done).arg(rows_.size());
    text += error.empty() ? QString("; report saved as %1").arg(QString::fromStdString(
                                files::venue_report_path(venue_->path, "txt")))
                          : QString("; the report could not be saved: %1").arg(QString::fromStdString(error));
    summary_->setText(text);
    // Program is enabled again, so the run can be repeated. That overwrites every row.
    program_->setEnabled(true);
}

QString VenueDialog::summary() const { return summary_->text(); }

}  // namespace zent::ui
