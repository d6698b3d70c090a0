// The main window's amplifier operations against the amplifier simulator on
// a real pseudo-terminal: Connect, DSP Update, Preset Write, and what the
// window shows when the amplifier stops acknowledging.
// First: the fixture has a member named like Qt's "slots" keyword.
#include "support/ampsim_fixture.h"

namespace {
// The biquads in an amplifier's working memory (read before Qt's keywords
// take the name of the state's member).
std::map<std::string, std::vector<double>> working_biquads(const zent::test::AmpSimState& state) {
    std::map<std::string, std::vector<double>> out;
    // rfind with start position 0 can only match at the first character, so it works as a prefix
    // test. Only working-memory biquad entries are copied, keyed as in the simulator state. Every
    // other slot is skipped, and an empty state gives an empty map.
    for (const auto& [key, values] : state.slots)
        if (key.rfind("work bq", 0) == 0) out[key] = values;
    return out;
}
}  // namespace

#include <QAction>
#include <QProgressBar>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include <algorithm>

#include "dsp/coef_updates.h"
#include "files/setup_file.h"
#include "link/hex.h"
#include "ui/scan_dialog.h"
#include "ui/venue_dialog.h"
#include "link/serial_port.h"
#include "link/writes.h"
#include "model/settings.h"
#include "support/temp_dir.h"
#include "tests/ui/main_window_support.h"
#include "ui/com_form.h"

using zent::test::AmpSim;
using zent::test::TempDir;
using zent::test::WindowUnderTest;

// QTest::addColumn and QFETCH keep each cell in a QVariant, so the optional string used as a
// prompt answer in promptsThatSendNothing_data must be registered as a metatype first.
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// The write frames of a DSP Update of `rec`, as hex lines.
QStringList update_frames(const zent::SetupRecord& rec, const zent::ModuleValues& m) {
    // The frames come from the same dsp_update_plan the window uses, rendered by hex_line into the
    // text form the simulator records. They can then be compared as strings with recorded_frames.
    QStringList out;
    for (const auto& w : zent::link::dsp_update_plan(rec, m))
        out << QString::fromStdString(zent::link::hex_line(w.frame));
    return out;
}

// The simulator's recorded frames are hex strings; they are converted here so that contains_run
// can compare them element by element with update_frames.
QStringList recorded_frames(const AmpSim& sim) {
    QStringList out;
    for (const auto& f : sim.recorded()) out << QString::fromStdString(f);
    return out;
}

bool contains_run(const QStringList& recorded, const QStringList& run) {
    // std::search finds the run only as a contiguous, in-order block. For recorded {A, B, C, D},
    // the run {B, C} is found but {B, D} is not. An empty run counts as found.
    return std::search(recorded.begin(), recorded.end(), run.begin(), run.end()) != recorded.end();
}

// The window's record with every table designed independently from its
// parameters at `fs`: what the amplifier must be sent.
zent::SetupRecord designed_at(zent::SetupRecord rec, double fs) {
    // The record is taken by value, so only the copy is redesigned. The comparison rec ==
    // designed_at(rec, fs) therefore holds only if the window's own tables already equal an
    // independent design at fs.
    zent::dsp::design_tables_at(rec, fs);
    return rec;
}

// The path is built by string-literal concatenation with the ZENT_EXAMPLES_DIR macro, so the
// example file is read from the source tree.
const QString kEditedDsp = QStringLiteral(ZENT_EXAMPLES_DIR "/edited.dsp");

// An amplifier that answers the status request with a product code the tool
// does not know; the simulator only plays the known ones.
class UnknownProductPort : public zent::link::SerialPort {
public:
    // Opening always succeeds: the name and rate are ignored, a value-initialised OpenResult is
    // returned, and the port counts as open until close().
    zent::link::OpenResult open(const std::string&, std::int32_t) override {
        open_ = true;
        return {};
    }
    void close() override { open_ = false; }
    [[nodiscard]] bool is_open() const override { return open_; }
    bool write(std::span<const std::uint8_t> bytes) override {
        // Only a frame of at least four bytes whose fourth byte is 200 gets an answer. The status
        // request seen in the traffic test, 05 00 00 C8 CD, is one, since C8 is 200. The reply is
        // 25 bytes starting with its own length, like the 0x19 that starts the simulator's reply.
        // Byte 23 is 9 and every other byte is zero.
        if (bytes.size() >= 4 && bytes[3] == 200) {
            zent::link::Bytes reply(25, 0);
            reply[0] = 25;
            reply[23] = 9;
            pending_.insert(pending_.end(), reply.begin(), reply.end());
        }
        // Frames other than the status request are swallowed without a reply. A write reports
        // success only while the port is open.
        return open_;
    }
    [[nodiscard]] std::size_t bytes_available() override { return pending_.size(); }
    // std::exchange hands over every pending byte and leaves the buffer empty, so a second read
    // returns nothing until the next status request.
    zent::link::Bytes read_all() override { return std::exchange(pending_, {}); }
    void discard_input() override { pending_.clear(); }
    void discard_output() override {}
    // The deadline is ignored and the call never blocks. It answers Data if a reply is pending and
    // Timeout otherwise, so a request without a reply fails at once.
    zent::link::WaitResult wait_readable(zent::link::Clock::time_point, bool) override {
        return pending_.empty() ? zent::link::WaitResult::Timeout : zent::link::WaitResult::Data;
    }

private:
    bool open_ = false;
    zent::link::Bytes pending_;
};

// A fresh Settings object is opened on setup.ini in the temporary directory at each call, so the
// result is what the window wrote to disk. A missing section or key yields an empty string.
std::string iniValue(const TempDir& dir, const char* section, const char* key) {
    zent::Settings s(dir.file("setup.ini"));
    return s.ReadIniValue(section, key, "");
}

}  // namespace

// Each test builds its own simulator, temporary directory and window, so no state carries from one
// test to the next. The slots ending in _data supply the rows for the test of the same name.
class MainWindowAmplifier : public QObject {
    Q_OBJECT

private slots:
    void connectIdentifiesTheProduct_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("iniName");
        QTest::addColumn<bool>("ir");
        QTest::addColumn<QString>("ms");  // 2030 samples at the product's sample rate
        // The ms column is 2030 samples at the product's rate: 2030 / 103760 Hz = 19.564 ms for
        // product 2, and 2030 / 97656 Hz = 20.787 ms for products 3 and 5. Only product 2 enables
        // the infrared menu entry.
        QTest::newRow("2") << "2" << "Corv. mk III" << "Corvanne Mk.III" << true << "19.564";
        QTest::newRow("3") << "3" << "RQX 740" << "RQX740" << false << "20.787";
        QTest::newRow("5") << "5" << "RQXI 740" << "RQXI 740" << false << "20.787";
    }

    void connectIdentifiesTheProduct() {
        QFETCH(QString, product);
        QFETCH(QString, shown);
        QFETCH(QString, iniName);
        QFETCH(bool, ir);
        QFETCH(QString, ms);
        AmpSim sim({"--product", product.toStdString()});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        QVERIFY(t.get<QAction>("COM1")->isVisible());  // the probe found the port
        // The delay is set before Connect. Connect changes the sample rate, so the millisecond
        // text must be recomputed from the unchanged sample count of 2030, which the next two
        // checks confirm.
        t.bar("HScroll_main_right_delay")->setValue(2030);
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(t.edit("Txt_main_right_delay")->text(), ms);
        QCOMPARE(t.window->rec.main_right_delay, 2030);
        QCOMPARE(t.edit("Text_product")->text(), shown);
        QCOMPARE(t.edit("Text_serstat")->text(), QString("OK"));
        QVERIFY(t.statuses.contains(shown));
        QVERIFY(t.window->connected());
        QCOMPARE(t.window->mod.ProductCode, product.toInt());
        QVERIFY(t.button("Serial_load")->isEnabled());
        QVERIFY(t.check("Checkmute_line_left")->isEnabled());
        QCOMPARE(t.get<QAction>("IRcnt")->isEnabled(), ir);
        // Connect writes both the product code and the product's settings name into the "Kestrova
        // DSP" section of setup.ini.
        QCOMPARE(iniValue(dir, "Kestrova DSP", "Product"), product.toStdString());
        QCOMPARE(iniValue(dir, "Kestrova DSP", "DSP connected"), iniName.toStdString());
        QVERIFY(t.prompter.messages.isEmpty());
    }

    void communicationWindowShowsAndLogsTheTraffic() {
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        zent::ui::ComForm* com = t.window->comForm();
        // The communication window exists even while hidden. Its TX and RX lines are filled
        // whether or not it is shown, and logging starts only once its log box is ticked.
        QVERIFY(!com->isVisible());  // debug switch off
        QVERIFY(!com->logBox()->isChecked());
        com->logBox()->click();
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(com->txLine()->text(), QString("TX: 05 00 00 C8 CD "));
        QVERIFY(com->rxLine()->text().startsWith("RX: 19 "));
        const QString log = QString::fromStdString(zent::test::read_file(dir.file("Log.txt")));
        // The log opens with a separator line of 107 asterisks ended by CR LF. Each logged frame
        // follows on its own line, preceded by a space and ended by CR LF.
        QVERIFY(log.startsWith(QString(107, '*') + "\r\n"));
        QVERIFY(log.contains(" TX: 05 00 00 C8 CD \r\n"));
        QVERIFY(log.contains(" RX: 19 "));
    }

    void everydayCommandsReportInTheStatusField_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("power") << "BtnPower" << false << "" << "Power Off";  // the simulator starts switched on
        QTest::newRow("mute") << "BtnMute" << false << "" << "Mute";
        QTest::newRow("preset 3") << "BtnPreset_2" << false << "" << "Preset 3 selected";
        QTest::newRow("bypass") << "BtnPreset_7" << false << "" << "Preset 8 selected";
        // Rows with menu set are QActions triggered from the menu; the others are push buttons
        // clicked.
        QTest::newRow("show address") << "ShowAdr" << true << "" << "Address : 0";
        // The answer column is queued for the commands that prompt (setting the address and the
        // infrared control); an empty answer queues nothing.
        QTest::newRow("set address") << "SetAdr" << true << "0" << "Address Changed to : 0";
        QTest::newRow("master") << "Master" << true << "" << "Master mode selected";
        QTest::newRow("slave") << "Slave" << true << "" << "Slave mode selected";
        QTest::newRow("IR") << "IRcnt" << true << "1" << "IR settings changed";
    }

    void everydayCommandsReportInTheStatusField() {
        QFETCH(QString, control);
        QFETCH(bool, menu);
        QFETCH(QString, answer);
        QFETCH(QString, status);
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        QVERIFY(t.window->connected());
        if (!answer.isEmpty()) t.prompter.answers.push_back(answer.toStdString());
        if (menu)
            t.get<QAction>(qPrintable(control))->trigger();
        else
            t.button(qPrintable(control))->click();
        QCOMPARE(t.edit("Text_serstat")->text(), status);
        QVERIFY(t.prompter.messages.isEmpty());
    }

    void versionCheck() {
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        t.get<QAction>("VersChk")->trigger();
        // Only the start of the text is checked, as the release string comes from the simulator.
        QVERIFY(t.edit("Text_serstat")->text().startsWith("release : "));
    }

    void connectToAnUnknownProductStaysNotConnected() {
        TempDir dir;
        UnknownProductPort port;
        // The port is declared before the window, so it is destroyed after the window that holds a
        // pointer to it.
        WindowUnderTest t(dir, "/dev/unknown-amp", &port);
        // As after an earlier Connect to a product at the other rate.
        t.window->mod.ProductCode = 5;
        // The tables are designed at product 5's slower rate, so the test can show that Connect to
        // an unknown product redesigns every table back at the default rate.
        zent::dsp::design_all(t.window->rec, 5);
        t.button("Cmd_Get_Product")->click();
        // Product code 0 has the default rate, and every table follows it.
        QCOMPARE(t.window->rec.Fs, zent::kFsDefault);
        QVERIFY(t.window->rec == designed_at(t.window->rec, zent::kFsDefault));
        QCOMPARE(t.edit("Text_product")->text(), QString("Not known"));
        // The status exchange itself succeeded, so the status field says OK even though the
        // product is not known and the window stays unconnected.
        QCOMPARE(t.edit("Text_serstat")->text(), QString("OK"));
        QVERIFY(!t.window->connected());
        QCOMPARE(t.window->mod.ProductCode, 0);
        QVERIFY(!t.button("Serial_load")->isEnabled());
        QCOMPARE(iniValue(dir, "Kestrova DSP", "Product"), std::string("0"));
        QCOMPARE(iniValue(dir, "Kestrova DSP", "DSP connected"), std::string("None"));
    }

    void connectWithoutAnswerSaysSo() {
        // With --silent the simulator never answers, so Connect has to run out its time-out.
        AmpSim sim({"--silent"});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        // The time-out is cut to 1 so the wait for the missing answer stays short.
        t.window->rec.Time_out = 1;
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(t.edit("Text_serstat")->text(), QString("No legal response"));
        // "Timeout" appears in the status history, but the field ends on "No legal response".
        QVERIFY(t.statuses.contains("Timeout"));
        QVERIFY(!t.window->connected());
    }

    void aFailedConnectClearsTheProduct() {
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(t.edit("Text_product")->text(), QString("Corv. mk III"));
        // Stopping the simulator after a good Connect shows that a later failed Connect clears the
        // product shown, not just the status.
        sim.stop();
        t.window->rec.Time_out = 1;
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(t.edit("Text_serstat")->text(), QString("No legal response"));
        QCOMPARE(t.edit("Text_product")->text(), QString());
        QVERIFY(!t.window->connected());
    }

    void dspUpdateWritesEverything() {
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        QVERIFY(t.window->connected());
        // 256 samples of delay are sent as 256 / 128 = 2, the value checked in the simulator's
        // slot below.
        t.bar("HScroll_main_left_delay")->setValue(256);
        // The statuses are cleared so the order check sees only the download's messages, not those
        // of Connect.
        t.statuses.clear();
        auto* progress = t.get<QProgressBar>("DownloadProgress");
        int shown = -1;
        // Each progress value is recorded, so the final value proves the bar reached its maximum.
        // The click is attempted only strictly inside the download (0 < v < 112) and only while
        // the polarity is still off.
        QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) {
            shown = v;
            // A click while the download runs goes nowhere.
            if (v > 0 && v < 112 && !t.window->rec.main_left_pol) QTest::mouseClick(t.check("Check_main_left_pol"), Qt::LeftButton);
        });
        t.button("Serial_load")->click();
        QVERIFY(!t.check("Check_main_left_pol")->isChecked());
        QVERIFY(!t.window->rec.main_left_pol);
        QCOMPARE(progress->maximum(), 112);  // frames of a default download
        QCOMPARE(shown, 112);
        const QStringList order{"writing global Eq's", "writing crossovers", "writing Main driver Eq's",
                                "writing Line driver Eq's", "writing Main Voice Eq's", "writing Gain & delay",
                                "writing done", "Mute off"};
        qsizetype at = 0;
        for (const QString& s : order) {
            // Each search starts where the previous message was found, so the messages must appear
            // in this order, with others allowed between them.
            at = t.statuses.indexOf(s, at);
            QVERIFY2(at >= 0, qPrintable("missing or out of order: " + s));
        }
        QCOMPARE(t.statuses.last(), QString("Mute off"));
        QVERIFY(t.prompter.messages.isEmpty());
        // The delay reached the amplifier (samples / 128 on the wire).
        const auto delay = sim.state().slot("work", "delay", 0, 250);
        // The slot must hold exactly three values, and the first carries the delay in units of 128
        // samples.
        QCOMPARE(delay.size(), std::size_t(3));
        QCOMPARE(delay[0], 2.0);
        QTest::mouseClick(t.check("Check_main_left_pol"), Qt::LeftButton);  // the window takes input again
        QVERIFY(t.window->rec.main_left_pol);
    }

    // Straight after start-up and Connect to a product at 97656 Hz, a DSP
    // Update carries the crossover the window shows and every section
    // designed at that rate, not the pass-through tables of start-up or
    // tables designed at 103760 Hz.
    void dspUpdateCarriesTheDesignAtTheProductsRate_data() {
        // The start-up row checks the design made at start-up; the other loads a file saved at
        // 103760 Hz before Connect switches to product 5.
        QTest::addColumn<bool>("loadFile");
        QTest::newRow("start-up design") << false;
        QTest::newRow("file made at 103760 Hz") << true;
    }

    void dspUpdateCarriesTheDesignAtTheProductsRate() {
        QFETCH(bool, loadFile);
        AmpSim sim({"--product", "5"});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        QVERIFY(t.window->rec == designed_at(t.window->rec, zent::kFsDefault));  // designed from start-up on
        if (loadFile) QVERIFY(t.window->loadSetupFile(kEditedDsp));
        // These frames are what an update would send at the default rate, taken before Connect.
        // They must not appear as a block in what the amplifier received.
        const QStringList at_default_rate = update_frames(t.window->rec, t.window->mod);
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(t.window->mod.ProductCode, 5);
        QCOMPARE(t.window->rec.Fs, zent::kFsSlow);
        t.button("Serial_load")->click();
        QVERIFY(t.statuses.contains("writing done"));
        // The expected frames come from an independent design at the slow rate, not from the
        // window's tables, so a stale table in the window would make the run missing.
        const QStringList expected = update_frames(designed_at(t.window->rec, zent::kFsSlow), t.window->mod);
        const QStringList recorded = recorded_frames(sim);
        QVERIFY(contains_run(recorded, expected));
        QVERIFY(!contains_run(recorded, at_default_rate));
        // The crossover of the window is not full range.
        zent::SetupRecord pass = t.window->rec;
        // apply_table_defaults on a copy gives the pass-through tables of start-up. The window's
        // crossovers must differ from them, which shows the update did not send a full-range
        // crossover.
        pass.apply_table_defaults();
        QVERIFY(pass.Cross_main_v != t.window->rec.Cross_main_v);
        QVERIFY(pass.Cross_line_v != t.window->rec.Cross_line_v);
    }

    // The same file loaded before or after Connect gives the same frames.
    void aFileLoadedBeforeOrAfterConnectSendsTheSame() {
        // Index 0 holds the frames when the file is loaded before Connect, index 1 when it is
        // loaded after. Each pass has its own simulator and directory.
        QStringList frames[2];
        for (int after = 0; after < 2; ++after) {
            AmpSim sim({"--product", "5"});
            TempDir dir;
            WindowUnderTest t(dir, sim.port());
            if (!after) QVERIFY(t.window->loadSetupFile(kEditedDsp));
            t.button("Cmd_Get_Product")->click();
            if (after) QVERIFY(t.window->loadSetupFile(kEditedDsp));
            QCOMPARE(t.window->rec.Fs, zent::kFsSlow);
            t.button("Serial_load")->click();
            QVERIFY(t.statuses.contains("writing done"));
            // The frames are taken from the window's record after the update and must also appear,
            // as one block, among the frames the amplifier received.
            frames[after] = update_frames(t.window->rec, t.window->mod);
            QVERIFY(contains_run(recorded_frames(sim), frames[after]));
        }
        QCOMPARE(frames[0], frames[1]);
    }

    void presetWriteProgramsThePreset() {
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        t.statuses.clear();
        // The answer is queued before the click, since the preset prompt reads from the prompter's
        // queue.
        t.prompter.answers.push_back("3");
        t.button("Preset_load")->click();
        QCOMPARE(t.prompter.prompts, QStringList{"Enter Preset position to overwrite:"});
        QVERIFY(t.statuses.contains("writing done"));
        QVERIFY(t.statuses.contains("Preset 3 selected"));
        QCOMPARE(t.statuses.last(), QString("Mute off"));
        QCOMPARE(t.window->rec.preset, 3);
        // A non-empty preset3 slot shows the write reached preset position 3 in the amplifier, not
        // just the working memory.
        QVERIFY(!sim.state().slot("preset3", "delay", 1, 250).empty());
    }

    // Cancel, an empty answer, or a preset position that does not exist sends
    // nothing to the amplifier and says so.
    void promptsThatSendNothing_data() {
        QTest::addColumn<bool>("preset");
        // An empty optional stands for Cancel, and an empty string for OK with nothing typed.
        QTest::addColumn<std::optional<std::string>>("answer");
        QTest::addColumn<QString>("status");
        // Refused positions (0 and 9) also show one message box; cancels and empty answers show
        // none.
        QTest::addColumn<int>("messages");
        const QString presetCancel = "Preset Write cancelled - nothing written";
        const QString irCancel = "IR control cancelled - nothing sent";
        QTest::newRow("preset cancel") << true << std::optional<std::string>() << presetCancel << 0;
        QTest::newRow("preset empty") << true << std::optional<std::string>("") << presetCancel << 0;
        QTest::newRow("preset 9") << true << std::optional<std::string>("9") << "Preset Write refused - nothing written"
                                  << 1;
        QTest::newRow("preset 0") << true << std::optional<std::string>("0") << "Preset Write refused - nothing written"
                                  << 1;
        QTest::newRow("IR cancel") << false << std::optional<std::string>() << irCancel << 0;
        QTest::newRow("IR empty") << false << std::optional<std::string>("") << irCancel << 0;
    }

    void promptsThatSendNothing() {
        QFETCH(bool, preset);
        QFETCH(std::optional<std::string>, answer);
        QFETCH(QString, status);
        QFETCH(int, messages);
        AmpSim sim({"--product", "2"});  // the product with infrared inputs
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        QVERIFY(t.window->connected());
        // The count before the prompt lets the version request below prove that exactly one frame
        // was sent afterwards.
        const std::size_t before = sim.recorded().size();
        t.prompter.answers.push_back(answer);
        if (preset)
            t.button("Preset_load")->click();
        else
            t.get<QAction>("IRcnt")->trigger();
        QCOMPARE(t.edit("Text_serstat")->text(), status);
        QCOMPARE(t.prompter.messages.size(), messages);
        // A request after the prompt shows that nothing else reached the amplifier.
        t.get<QAction>("VersChk")->trigger();
        // The version request is the only new frame, so the cancelled or refused command sent
        // nothing.
        QCOMPARE(sim.recorded().size(), before + 1);
        // The preset stays at 1, the value before the prompt, since nothing was written.
        QCOMPARE(t.window->rec.preset, 1);
    }

    void downloadsAbortWhenTheAmplifierStopsAcknowledging_data() {
        QTest::addColumn<bool>("preset");
        QTest::newRow("DSP Update") << false;
        QTest::newRow("Preset Write") << true;
    }

    void downloadsAbortWhenTheAmplifierStopsAcknowledging() {
        QFETCH(bool, preset);
        // --no-ack-after makes the simulator stop acknowledging partway through, so the download
        // fails after it has started.
        AmpSim sim({"--no-ack-after", "5"});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        QVERIFY(t.window->connected());
        t.window->rec.Time_out = 1;  // the missing acknowledge is waited for this long
        t.statuses.clear();
        // Preset Write prompts for a position first, so "2" is queued; DSP Update does not prompt.
        if (preset) t.prompter.answers.push_back("2");
        t.button(preset ? "Preset_load" : "Serial_load")->click();
        QVERIFY(t.statuses.contains("Comm timeout"));
        QVERIFY(t.statuses.contains("Programming aborted"));
        QVERIFY(!t.statuses.contains("writing done"));
        // Only DSP Update is checked for ending on "Programming aborted"; for Preset Write, only
        // the presence of the message is checked.
        if (!preset) QCOMPARE(t.statuses.last(), QString("Programming aborted"));
        // The message says what the amplifier holds and offers the download again.
        QCOMPARE(t.asker.questions.size(), 1);
        QCOMPARE(t.asker.choices.first(), (QStringList{"Retry", "Cancel"}));
        // After the abort the download button is enabled again, so the user can retry.
        QVERIFY(t.button("Serial_load")->isEnabled());
    }

    // A gain, mute or volume change made while Connect or DSP Update is on
    // the line is sent once that operation ends. The simulator answers at a
    // slow line speed so the change lands inside the operation: a zero timer
    // fires at the first point where the operation lets events run.
    void changesMadeDuringAnOperationReachTheAmplifier_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("change");
        for (const char* change : {"mute", "gain", "volume"}) {
            // Connect runs at 600 baud and DSP Update at 9600, which keeps each operation on the
            // line long enough for the zero timer to fire inside it.
            QTest::newRow(qPrintable(QString("Connect, ") + change)) << "Cmd_Get_Product" << "600" << change;
            QTest::newRow(qPrintable(QString("DSP Update, ") + change)) << "Serial_load" << "9600" << change;
        }
    }

    void changesMadeDuringAnOperationReachTheAmplifier() {
        QFETCH(QString, operation);
        QFETCH(QString, baud);
        QFETCH(QString, change);
        AmpSim sim({"--baud", baud.toStdString()});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        QVERIFY(t.window->connected());
        const std::size_t before = sim.recorded().size();
        bool during = false;
        // A zero-time single shot runs at the first event-loop pass, which falls inside the
        // operation started by the click below.
        QTimer::singleShot(0, [&] {
            during = !t.button("Cmd_Get_Product")->isEnabled();  // an operation is on the line
            if (change == "mute") {
                t.check("Checkmute_main_left")->click();
            } else if (change == "gain") {
                t.bar("HScroll_main_left_gain")->setValue(-60);  // first a step ...
                t.bar("HScroll_main_left_gain")->setValue(-120);  // ... then the one that counts
            } else {
                t.bar("HScroll_Vol")->setValue(500);
                // As with gain, two volume values are set; only the latest, 640, may reach the
                // amplifier.
                t.bar("HScroll_Vol")->setValue(640);
            }
        });
        t.button(qPrintable(operation))->click();
        QVERIFY(during);
        QVERIFY(t.button("Cmd_Get_Product")->isEnabled());
        QVERIFY(t.button("Serial_load")->isEnabled());
        const auto frames = sim.recorded();
        const auto state = sim.state();
        // The frames after the operation's own: one update of the changed kind.
        const std::string last_own = operation == "Cmd_Get_Product" ? "05 00 00 C8 CD" : "06 00 00 74 00 7A";
        std::size_t end = frames.size();
        while (end > before && frames[end - 1] != last_own) --end;
        QVERIFY2(end > before, "the operation's last frame is missing");
        const std::vector<std::string> after(frames.begin() + static_cast<std::ptrdiff_t>(end), frames.end());
        if (change == "volume") {
            // Connect may first send back the volume it read (the slider moved
            // meanwhile); the user's latest value goes last, once.
            QVERIFY(!after.empty());
            QCOMPARE(after.back(), std::string("07 00 00 70 80 02 F9"));
            // The latest volume must be sent exactly once, even if Connect first sent back the
            // volume it had read.
            QCOMPARE(std::count(after.begin(), after.end(), after.back()), 1);
            QCOMPARE(state.setting("volume"), 640);
            // The bar value 640 is shown as 64.0, one tenth of the raw value, which the simulator
            // stores unchanged.
            QCOMPARE(t.edit("Text_Vol")->text(), QString("64.0"));
        } else {
            QCOMPARE(after.size(), std::size_t(6));  // the mixer writes of one update_gain
            // 0.251189 is 10^(-12/20), the linear gain of -12 dB, so the bar's -120 is read in
            // tenths of a dB. A mute sends 0.
            const double expected = change == "mute" ? 0.0 : 0.251189;
            QVERIFY(std::abs(state.slot("work", "mix", 0, 1).at(0) - expected) < 1e-6);
        }
    }

    // "Comm timeout" stays red until the text after it replaces it.
    void commTimeoutShowsRedBeforeTheNextText() {
        // --no-ack-after 0 makes the mute change below go unacknowledged.
        AmpSim sim({"--no-ack-after", "0"});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        // The time-out is set after Connect, so only the mute change waits the shortened time.
        t.window->rec.Time_out = 1;
        QStringList seen;
        auto* status = t.edit("Text_serstat");
        const QColor normal = status->palette().color(QPalette::Base);
        // The colour is read when each status text is emitted. "Comm timeout" is first shown red,
        // then shown again in the normal colour, before "No response" follows.
        QObject::connect(t.window.get(), &zent::ui::ZentMain::statusChanged, [&](const QString& text) {
            const bool red = status->palette().color(QPalette::Base) != normal;
            seen << text + (red ? " (red)" : "");
        });
        t.check("Checkmute_line_left")->click();
        const QStringList expected{"Comm timeout (red)", "Comm timeout", "No response"};
        // Only the statuses from the first red "Comm timeout" onwards are compared, so any earlier
        // messages do not matter.
        QCOMPARE(seen.mid(seen.indexOf("Comm timeout (red)")), expected);
    }

    void gainAndMuteAreSentWhileConnected() {
        AmpSim sim;
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.button("Cmd_Get_Product")->click();
        zent::test::typeInto(t.edit("txt_line_left_gain"), "-6");
        // Typing -6 sends 10^(-6/20) = 0.501187 as a single value in the mixer slot.
        auto slot = sim.state().slot("work", "mix", 0, 151);
        QCOMPARE(slot.size(), std::size_t(1));
        QVERIFY(std::abs(slot[0] - 0.501187) < 1e-6);
        t.check("Checkmute_line_left")->click();
        QCOMPARE(sim.state().slot("work", "mix", 0, 151).at(0), 0.0);
        t.bar("HScroll_Vol")->setValue(999);
        // 999 on the volume bar is shown as 99.9 and stored in the simulator as 999.
        QCOMPARE(t.edit("Text_Vol")->text(), QString("99.9"));
        QCOMPARE(sim.state().setting("volume"), 999);
    }

    // "Scan Amplifiers" lists the amplifiers of the range that answered;
    // picking one makes its address the one the window talks to.
    void scanListsTheAmplifiersAndPickingOneSetsTheAddress() {
        // Each entry is product:address. The third, 5:7, is product 5 at address 7, which is why
        // row 2 shows address 7 and RQXI 740.
        AmpSim sim({"--amplifiers", "3:1,3:2,5:7"});
        TempDir dir;
        WindowUnderTest t(dir, sim.port());
        t.get<QAction>("ScanAmps")->trigger();
        auto* dialog = t.window->findChild<zent::ui::ScanDialog*>("ScanDialog");
        QVERIFY(dialog);
        // The scan range is raised to 9 so that address 7 is included.
        dialog->findChild<QSpinBox*>("ScanTo")->setValue(9);
        dialog->findChild<QPushButton*>("ScanStart")->click();
        auto* list = dialog->findChild<QTableWidget*>("ScanList");
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->item(2, 0)->text(), QString("7"));
        QCOMPARE(list->item(2, 1)->text(), QString("RQXI 740"));
        list->selectRow(2);
        dialog->findChild<QPushButton*>("ScanUse")->click();
        // The chosen address is stored as a string and used by the next Connect, which now reaches
        // the product 5 amplifier.
        QCOMPARE(t.window->mod.DevAdr, std::string("7"));
        t.button("Cmd_Get_Product")->click();
        QCOMPARE(t.edit("Text_product")->text(), QString("RQXI 740"));

        // A range with nobody in it: an empty list and a message, no error.
        t.get<QAction>("ScanAmps")->trigger();
        // The last ScanDialog found is the new one; the first may still be a child of the window.
        auto* again = t.window->findChildren<zent::ui::ScanDialog*>("ScanDialog").last();
        again->findChild<QSpinBox*>("ScanFrom")->setValue(10);
        again->findChild<QSpinBox*>("ScanTo")->setValue(12);
        again->findChild<QPushButton*>("ScanStart")->click();
        QCOMPARE(again->findChild<QTableWidget*>("ScanList")->rowCount(), 0);
        QCOMPARE(again->findChild<QLabel*>("ScanMessage")->text(), QString("no amplifier answered"));
        QVERIFY(t.prompter.messages.isEmpty());
    }

    void programVenueProgramsEachAmplifierAtItsRateAndReportsTheAbsentOne() {
        // Address 1 holds product 2, which runs at 103760 Hz, and address 7 holds product 3, which
        // runs at 97656 Hz. The same design must therefore be sent with different coefficients.
        AmpSim sim({"--amplifiers", "2:1,3:7"});
        TempDir dir;
        // The venue names its setup only as design.dsp, so a copy is placed next to venue.json.
        std::filesystem::copy_file(ZENT_EXAMPLES_DIR "/edited.dsp", dir.file("design.dsp"));
        const std::string venue = dir.file("venue.json");
        // Address 9 has no amplifier, and only the first entry names its product.
        zent::test::write_file(venue, R"({"amplifiers": [
            {"address": 1, "name": "Left", "setup": "design.dsp", "product": 2},
            {"address": 7, "name": "Right", "setup": "design.dsp"},
            {"address": 9, "name": "Absent", "setup": "design.dsp"}]})");
        WindowUnderTest t(dir, sim.port());
        std::vector<zent::files::VenueRow> rows;
        // The hook drives the dialog in place of the user. A missing venue file must fail to open
        // without stopping the test before the real one is opened and programmed.
        t.window->setVenueHook([&](zent::ui::VenueDialog& d) {
            QVERIFY(!d.openVenue(QString::fromStdString(dir.file("none.json"))));
            QVERIFY(d.openVenue(QString::fromStdString(venue)));
            d.program();
            rows = d.rows();
        });
        t.get<QAction>("ProgramVenue")->trigger();
        QCOMPARE(rows.size(), std::size_t{3});
        QCOMPARE(rows[0].outcome, std::string("done"));
        QCOMPARE(rows[1].outcome, std::string("done"));
        QCOMPARE(rows[2].outcome, std::string("not found"));
        QVERIFY(rows[0].frames > 0);
        // Both amplifiers receive the same number of frames; only the coefficient values differ.
        QCOMPARE(rows[0].frames, rows[1].frames);
        QVERIFY(std::filesystem::exists(zent::files::venue_report_path(venue, "json")));

        // The same design at two rates: the two amplifiers hold different
        // coefficients in the same slots, and each holds what it was sent.
        const auto first = working_biquads(sim.state(1)), second = working_biquads(sim.state(7));
        QVERIFY(!first.empty());
        int differing = 0;
        for (const auto& [key, values] : first) {
            const auto it = second.find(key);
            // Every biquad slot written to the first amplifier must also exist in the second; only
            // their values may differ.
            QVERIFY(it != second.end());
            if (it->second != values) ++differing;
        }
        QVERIFY(differing > 0);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowAmplifier)
#include "main_window_amp_test.moc"
