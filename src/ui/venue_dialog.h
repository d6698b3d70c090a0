// "Program Venue…": every amplifier of a venue file programmed in one run,
// with a row per amplifier (address, name, set-up file, product, frames,
// outcome, time) and one progress bar for the whole run. Each amplifier is
// identified first, designed at its own rate and downloaded; a failure never
// stops the others. The report is saved next to the venue file.
#pragma once

#include <QDialog>
#include <chrono>
#include <optional>
#include <vector>

#include "files/venue.h"
#include "files/venue_report.h"
#include "link/com_link.h"
#include "link/interfaces.h"
#include "model/module_values.h"
#include "model/settings.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zent::ui {

class VenueDialog : public QDialog {
    Q_OBJECT
public:
    // `mod` gives the port and speed; the addresses come from the venue.
    VenueDialog(link::ComLink& com, Settings& settings, const ModuleValues& mod, link::Prompter& prompter,
                std::chrono::milliseconds per_address, QWidget* parent = nullptr);

    // Reads and checks the whole venue; a refusal is shown and nothing is kept.
    bool openVenue(const QString& path);
    // Programs every amplifier of the open venue and saves the report.
    void program();

    [[nodiscard]] const std::vector<files::VenueRow>& rows() const { return rows_; }
    [[nodiscard]] QString summary() const;

private:
    void showRow(std::size_t i);
    files::VenueRow programOne(const files::VenueAmplifier& a, bool continue_on_error);

    link::ComLink& com_;
    Settings& settings_;
    const ModuleValues& mod_;
    link::Prompter& prompter_;
    std::chrono::milliseconds perAddress_;
    std::optional<files::Venue> venue_;
    std::vector<files::VenueRow> rows_;

    QLabel* venueLabel_ = nullptr;
    QTableWidget* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* summary_ = nullptr;
    QCheckBox* continue_ = nullptr;
    QPushButton* program_ = nullptr;
};

}  // namespace zent::ui
