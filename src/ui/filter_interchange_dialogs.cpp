/*
 * Connects the file dialogs for filter files to the filter interchange functions. Dialog filter
 * strings stand for formats and are mapped back by exact text match. The import path reads the
 * file, guesses a format when none was chosen, and builds FilterImportDialog, which reruns
 * import_filters for each chosen block and shows its report; only an accepted dialog leads to
 * apply_filter_import. The export path picks a file, asks for block and sample rate, builds the
 * text and writes it, reporting failures through the message callback.
 */
#include "ui/filter_interchange_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/atomic_write.h"

namespace zent::ui {

namespace {

// These texts are shown in the file dialogs and compared with the chosen filter, so one edit
// changes both; REW and APO share the *.txt pattern, so only the text tells them apart.
constexpr const char* kRewFilter = "REW Filter Settings (*.txt)";
constexpr const char* kApoFilter = "Equalizer APO (*.txt)";
constexpr const char* kCamillaFilter = "CamillaDSP (*.yml *.yaml)";
constexpr const char* kBiquadFilter = "Biquad list (*.txt)";

// Each item's data is its index in kFilterBlockTitles, later cast to FilterBlock, so the titles
// have to stay in the enum's order.
void addBlocks(QComboBox* box) {
    for (std::size_t i = 0; i < std::size(files::kFilterBlockTitles); ++i)
        box->addItem(files::kFilterBlockTitles[i], static_cast<int>(i));
}

}  // namespace

// Import offers three formats; the biquad list is offered only for export.
QStringList filterImportDialogFilters() { return {kRewFilter, kApoFilter, kCamillaFilter}; }
QStringList filterExportDialogFilters() { return {kRewFilter, kApoFilter, kCamillaFilter, kBiquadFilter}; }

// Any other text yields nullopt; importFiltersFromFile then guesses the format from the file, and
// the export path falls back to Equalizer APO.
std::optional<files::FilterFormat> formatFromDialogFilter(const QString& filter) {
    if (filter == kRewFilter) return files::FilterFormat::Rew;
    if (filter == kApoFilter) return files::FilterFormat::Apo;
    if (filter == kCamillaFilter) return files::FilterFormat::Camilla;
    if (filter == kBiquadFilter) return files::FilterFormat::Biquads;
    return std::nullopt;
}

FilterImportDialog::FilterImportDialog(const SetupRecord& rec, std::string text, files::FilterFormat format,
                                       const QString& fileName, QWidget* parent)
    : QDialog(parent), rec_(rec), text_(std::move(text)), format_(format) {
    setObjectName("FilterImportDialog");
    setWindowTitle("Import filters");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("File", new QLabel(fileName));
    block_ = new QComboBox;
    block_->setObjectName("block");
    addBlocks(block_);
    form->addRow("Into", block_);
    layout->addLayout(form);
    summary_ = new QLabel;
    summary_->setObjectName("summary");
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    report_ = new QPlainTextEdit;
    report_->setObjectName("report");
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::NoWrap);
    report_->setMinimumSize(640, 200);
    layout->addWidget(report_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->button(QDialogButtonBox::Ok)->setText("Import");
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changing the block reruns the whole import, so the report, summary and Import button follow
    // the chosen block.
    connect(block_, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    // The first run happens in the constructor, so result() is filled before exec();
    // importFiltersFromFile uses this to refuse a file without showing the dialog.
    rebuild();
}

void FilterImportDialog::setBlock(files::FilterBlock block) { block_->setCurrentIndex(static_cast<int>(block)); }

QString FilterImportDialog::reportText() const { return report_->toPlainText(); }

void FilterImportDialog::rebuild() {
    // currentData holds the index addBlocks stored, which is the block number.
    const auto block = static_cast<files::FilterBlock>(block_->currentData().toInt());
    import_ = files::import_filters(text_, format_, block, rec_.Fs);
    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    // A refused file disables Import but still shows its report.
    if (!import_.error.empty()) {
        summary_->setText(QString::fromStdString("The file is refused: " + import_.error + "."));
        report_->setPlainText(QString::fromStdString(files::report_text(import_)));
        ok->setEnabled(false);
        return;
    }
    ok->setEnabled(true);
    // The linked note counts as report text, so a non-empty note alone selects the "Not everything
    // maps" summary.
    const std::string report = files::report_text(import_) + files::linked_note(rec_, block);
    summary_->setText(report.empty() ? "Every filter maps onto a section. Nothing changes until you import."
                                     : "Not everything maps as it stands; the lines below say what is used "
                                       "instead. Nothing changes until you import.");
    report_->setPlainText(QString::fromStdString(report));
}

FilterExportDialog::FilterExportDialog(files::FilterFormat format, double fs, QWidget* parent) : QDialog(parent) {
    setObjectName("FilterExportDialog");
    setWindowTitle("Export filters");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    block_ = new QComboBox;
    block_->setObjectName("block");
    // REW and Equalizer APO files hold one block; the others the whole design too.
    if (format == files::FilterFormat::Camilla || format == files::FilterFormat::Biquads)
        block_->addItem("Whole design", -1);
    // When "Whole design" was added just above, its data -1 entry sits first and is preselected;
    // otherwise the first block title is.
    addBlocks(block_);
    form->addRow("Export", block_);
    fs_ = new QDoubleSpinBox;
    fs_->setObjectName("fs");
    // The spin box clamps the record's rate into 8000..768000 and rounds it to whole hertz, e.g.
    // 44100.4 shows as 44100.
    fs_->setRange(8000, 768000);
    fs_->setDecimals(0);
    fs_->setSuffix(" Hz");
    fs_->setValue(fs);
    // The rate can be changed only for CamillaDSP and biquad lists; for REW and APO it stays at
    // the record's rate and is still passed to the export.
    fs_->setEnabled(format == files::FilterFormat::Camilla || format == files::FilterFormat::Biquads);
    form->addRow("Sample rate", fs_);
    layout->addLayout(form);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<files::FilterBlock> FilterExportDialog::block() const {
    const int b = block_->currentData().toInt();
    // Data -1 is the "Whole design" entry, which the caller receives as nullopt.
    if (b < 0) return std::nullopt;
    return static_cast<files::FilterBlock>(b);
}

void FilterExportDialog::setBlock(std::optional<files::FilterBlock> block) {
    // A choice the list does not hold, such as the whole design for an APO export, leaves the
    // selection unchanged.
    const int i = block_->findData(block ? static_cast<int>(*block) : -1);
    if (i >= 0) block_->setCurrentIndex(i);
}

double FilterExportDialog::sampleRate() const { return fs_->value(); }

std::string exportFiltersText(const SetupRecord& rec, files::FilterFormat format,
                              std::optional<files::FilterBlock> block, double fs) {
    // nullopt exports the whole design, otherwise only the named block.
    return block ? files::export_block(rec, *block, format, fs) : files::export_design(rec, format, fs);
}

bool importFiltersFromFile(QWidget* parent, SetupRecord& rec, const QString& path,
                           std::optional<files::FilterFormat> format, const FilterMessage& message) {
    // The read is capped at kMaxFilterFileBytes; a failed read ends here without any dialog.
    const files::FileBytes text = files::read_input_file(path.toStdString(), files::kMaxFilterFileBytes);
    if (!text.bytes) {
        message("The file could not be read: " + text.error + ".");
        return false;
    }
    // Without a format from the file dialog, one is guessed from the text and the path.
    if (!format) format = files::guess_filter_format(*text.bytes, path.toStdString());
    FilterImportDialog dialog(rec, *text.bytes, *format, QFileInfo(path).fileName(), parent);
    // The constructor already ran the import for the first block in the list; a file refused for
    // that block is reported by message and the dialog is never shown.
    if (!dialog.result().error.empty()) {
        message("The file is refused: " + dialog.result().error + ".");
        return false;
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    // The applied import is the one for the block last chosen, since rebuild() replaced result()
    // on each change.
    files::apply_filter_import(rec, dialog.result());
    return true;
}

bool importFiltersWithDialogs(QWidget* parent, SetupRecord& rec, const FilterMessage& message) {
    QString chosen;
    const QString path = QFileDialog::getOpenFileName(parent, "Import filters", QString(),
                                                      filterImportDialogFilters().join(";;"), &chosen);
    // An empty path means the file dialog was cancelled; the record is left alone.
    if (path.isEmpty()) return false;
    return importFiltersFromFile(parent, rec, path, formatFromDialogFilter(chosen), message);
}

void exportFiltersWithDialogs(QWidget* parent, const SetupRecord& rec, const FilterMessage& message) {
    QString chosen;
    const QString path = QFileDialog::getSaveFileName(parent, "Export filters", QString(),
                                                      filterExportDialogFilters().join(";;"), &chosen);
    if (path.isEmpty()) return;
    // A filter the mapping does not know falls back to Equalizer APO.
    const files::FilterFormat format = formatFromDialogFilter(chosen).value_or(files::FilterFormat::Apo);
    FilterExportDialog dialog(format, rec.Fs, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string text = exportFiltersText(rec, format, dialog.block(), dialog.sampleRate());
    // write_file_atomically returns an error text; an empty one counts as success and shows no
    // message.
    if (const std::string error = files::write_file_atomically(path.toStdString(), text); !error.empty())
        message("The filters could not be written: " + error);
}

}  // namespace zent::ui
