// "Import filters…" and "Export filters…": the report is shown before
// anything changes, a cancelled import leaves the design alone, an accepted
// one changes only the chosen block.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "files/filter_interchange.h"
#include "support/temp_dir.h"
#include "ui/filter_interchange_dialogs.h"

using namespace zent;
using namespace zent::ui;

namespace {

// ZENT_EXAMPLES_DIR is joined with "/" as string literals, and the file name is appended to that.
QString example(const char* name) { return QString(ZENT_EXAMPLES_DIR "/") + name; }

// Runs `act` on the import dialog once it is shown, then presses `button`.
void answerImportDialog(QDialogButtonBox::StandardButton button, const std::function<void(FilterImportDialog&)>& act) {
    // A zero-delay timer runs once the event loop spins, which happens inside the modal dialog
    // that the import opens. It must therefore be queued before the import call. A failed QVERIFY
    // here leaves only the lambda.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<FilterImportDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        act(*dialog);
        dialog->buttons()->button(button)->click();
    });
}

}  // namespace

class FilterInterchangeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // A cancelled import returns false, writes no message and leaves the record equal to what it
    // was.
    void reportIsShownAndCancelChangesNothing() {
        SetupRecord rec = SetupRecord::defaults();
        const SetupRecord before = rec;
        QString report;
        std::vector<std::string> messages;
        answerImportDialog(QDialogButtonBox::Cancel, [&](FilterImportDialog& d) { report = d.reportText(); });
        QVERIFY(!importFiltersFromFile(nullptr, rec, example("filters-apo.txt"), files::FilterFormat::Apo,
                                       [&](const std::string& m) { messages.push_back(m); }));
        // The report quotes line numbers and text from the example file before anything is
        // applied.
        QVERIFY(report.contains("line 2: \"Preamp: -6 dB\""));
        QVERIFY(report.contains("line 8: NO 3000 Hz"));
        QVERIFY(rec == before);
        QVERIFY(messages.empty());
    }

    void acceptedImportChangesOnlyTheChosenBlock() {
        SetupRecord rec = SetupRecord::defaults();
        // The main sides are unlinked so that an import into the right side is checked to leave
        // the left alone.
        rec.main_link = false;
        const SetupRecord before = rec;
        answerImportDialog(QDialogButtonBox::Ok, [](FilterImportDialog& d) {
            d.setBlock(files::FilterBlock::MainRight);
            QCOMPARE(d.result().block, files::FilterBlock::MainRight);
        });
        // With nullopt the format is not given, yet the REW example is read.
        QVERIFY(importFiltersFromFile(nullptr, rec, example("filters-rew.txt"), std::nullopt, [](const std::string&) {}));
        QCOMPARE(rec.Eq_main_right_type_v[0], 1.0);
        QCOMPARE(rec.Eq_main_right_freq_v[0], 48.5);
        QVERIFY(rec.Eq_main_right_v != before.Eq_main_right_v);
        QVERIFY(rec.Eq_glob_v == before.Eq_glob_v);
        QVERIFY(rec.Eq_main_left_v == before.Eq_main_left_v);
        // The global block is compared both as a table and as the sections that block_sections
        // reads.
        QCOMPARE(files::block_sections(rec, files::FilterBlock::Global), files::block_sections(before, files::FilterBlock::Global));
    }

    void linkedRightSideIsNamedInTheReport() {
        SetupRecord rec = SetupRecord::defaults();
        // A single clean APO line into the default block gives an empty report.
        FilterImportDialog d(rec, "Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\n", files::FilterFormat::Apo, "x.txt");
        QVERIFY(d.reportText().isEmpty());
        d.setBlock(files::FilterBlock::LineRight);
        // The default record links the line sides, so choosing the right line side adds that note.
        QVERIFY(d.reportText().contains("Line left and right are linked"));
    }

    // A file holding only a comment is refused with one message. No answerer is queued, since no
    // dialog opens.
    void refusedFileGivesAMessageAndNoDialog() {
        test::TempDir dir;
        test::write_file(dir.file("none.txt"), "# nothing\n");
        SetupRecord rec = SetupRecord::defaults();
        std::vector<std::string> messages;
        QVERIFY(!importFiltersFromFile(nullptr, rec, QString::fromStdString(dir.file("none.txt")), files::FilterFormat::Apo,
                                       [&](const std::string& m) { messages.push_back(m); }));
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(messages[0]), QString("The file is refused: it holds no filter."));
    }

    void exportDialogOffersTheWholeDesignOnlyWhereTheFormatHoldsIt() {
        // Filters 2 and 3 can hold the whole design. For them "Whole design" is the first block
        // entry, and block() gives no value.
        for (const auto& [filter, whole] : {std::pair{0, false}, std::pair{1, false}, std::pair{2, true}, std::pair{3, true}}) {
            const auto format = formatFromDialogFilter(filterExportDialogFilters()[filter]);
            QVERIFY(format.has_value());
            FilterExportDialog d(*format, kFsDefault);
            auto* box = d.findChild<QComboBox*>("block");
            QCOMPARE(box->itemText(0) == "Whole design", whole);
            QCOMPARE(d.block().has_value(), !whole);
        }
        const SetupRecord rec = SetupRecord::defaults();
        FilterExportDialog d(files::FilterFormat::Biquads, 48000);
        // Export with the dialog's block and sample rate matches export_design at 48000.
        QCOMPARE(exportFiltersText(rec, files::FilterFormat::Biquads, d.block(), d.sampleRate()),
                 files::export_design(rec, files::FilterFormat::Biquads, 48000));
    }
};

QTEST_MAIN(FilterInterchangeDialogsTest)
#include "filter_interchange_dialogs_test.moc"
