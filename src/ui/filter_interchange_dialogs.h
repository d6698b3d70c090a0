// "Import filters…" and "Export filters…": the dialogs between the file
// dialogs and the filter interchange functions. The import dialog shows the
// report for the chosen block before anything changes; the record is changed
// only when the dialog is accepted.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "files/filter_interchange.h"
#include "model/setup_record.h"

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace zent::ui {

// File dialog filters, one per format; the chosen filter names the format.
[[nodiscard]] QStringList filterImportDialogFilters();
[[nodiscard]] QStringList filterExportDialogFilters();
[[nodiscard]] std::optional<files::FilterFormat> formatFromDialogFilter(const QString& filter);

class FilterImportDialog : public QDialog {
    Q_OBJECT
public:
    // `text` is the whole file; `format` as chosen in the file dialog.
    FilterImportDialog(const SetupRecord& rec, std::string text, files::FilterFormat format, const QString& fileName,
                       QWidget* parent = nullptr);

    void setBlock(files::FilterBlock block);
    [[nodiscard]] const files::FilterImport& result() const { return import_; }
    [[nodiscard]] QString reportText() const;
    [[nodiscard]] QDialogButtonBox* buttons() const { return buttons_; }

private:
    void rebuild();

    const SetupRecord& rec_;
    std::string text_;
    files::FilterFormat format_;
    files::FilterImport import_;
    QComboBox* block_;
    QLabel* summary_;
    QPlainTextEdit* report_;
    QDialogButtonBox* buttons_;
};

class FilterExportDialog : public QDialog {
    Q_OBJECT
public:
    FilterExportDialog(files::FilterFormat format, double fs, QWidget* parent = nullptr);

    // Empty for the whole design.
    [[nodiscard]] std::optional<files::FilterBlock> block() const;
    void setBlock(std::optional<files::FilterBlock> block);
    [[nodiscard]] double sampleRate() const;
    [[nodiscard]] QDialogButtonBox* buttons() const { return buttons_; }

private:
    QComboBox* block_;
    QDoubleSpinBox* fs_;
    QDialogButtonBox* buttons_;
};

// The text an export dialog asks for: one block, or the whole design.
[[nodiscard]] std::string exportFiltersText(const SetupRecord& rec, files::FilterFormat format,
                                            std::optional<files::FilterBlock> block, double fs);

// Reports for a message box.
using FilterMessage = std::function<void(const std::string&)>;

// Reads the file, shows the import dialog and, when it is accepted, writes
// the sections into `rec`. True when `rec` changed. Without a format it is
// told from the file.
bool importFiltersFromFile(QWidget* parent, SetupRecord& rec, const QString& path,
                           std::optional<files::FilterFormat> format, const FilterMessage& message);
// The File menu entries: the file dialog first (its filter names the format).
bool importFiltersWithDialogs(QWidget* parent, SetupRecord& rec, const FilterMessage& message);
void exportFiltersWithDialogs(QWidget* parent, const SetupRecord& rec, const FilterMessage& message);

}  // namespace zent::ui
