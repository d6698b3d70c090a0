// zentdsp-cli plot: draws one of the tool's pictures from a set-up file and
// writes it as SVG or PNG.
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cli/cli_common.h"
#include "files/setup_file.h"
#include "graphs/graphs.h"
#include "graphs/qt/export.h"
#include "model/setup_record.h"

namespace zent::cli {

namespace {

// Filled by the parser and read by run_plot once parsing is done.
struct PlotOptions {
    std::string file;
    std::string picture;
    std::string out;
    std::string side = "left";
    // 0 keeps the record's rate; the --fs option itself only accepts positive numbers.
    double fs = 0;  // 0: the record's sample rate
};

using Drawer = std::function<graphs::Picture(const SetupRecord&)>;

// Built once on first use; std::map keeps the names sorted, so picture_names lists them
// alphabetically.
const std::map<std::string, Drawer>& drawers() {
    using namespace graphs;
    static const std::map<std::string, Drawer> table{
        {"total", [](const SetupRecord& r) { return draw_total_graph(r); }},
        {"main-total", [](const SetupRecord& r) { return DrawMainTotalMini(r); }},
        {"line-total", [](const SetupRecord& r) { return DrawLineTotalMini(r); }},
        {"voicing",
         [](const SetupRecord& r) { return draw_voicing_graph(r.Eq_mainvoice_v, kVoicingTop, r.Voicing_bot, r.Fs); }},
        {"global",
         [](const SetupRecord& r) {
             return draw_eq_graph(EqWindow::Global, r.Eq_glob_v, 0, kEqTop, r.GlobalEq_bot, r.Fs, measurement_of(r));
         }},
        {"main-driver",
         [](const SetupRecord& r) {
             // r.side chooses the right or left driver arrays; run_plot sets it from --side before
             // drawing.
             return draw_eq_graph(EqWindow::MainDriver, r.side ? r.Eq_main_right_v : r.Eq_main_left_v, 0, kEqTop,
                                  r.MainEq_bot, r.Fs, measurement_of(r));
         }},
        {"line-driver",
         [](const SetupRecord& r) {
             return draw_eq_graph(EqWindow::LineDriver, r.side ? r.Eq_line_right_v : r.Eq_line_left_v, 0, kEqTop,
                                  r.LineEq_bot, r.Fs, measurement_of(r));
         }},
        {"crossover",
         [](const SetupRecord& r) {
             return draw_crossover_graph(r.Cross_main_v, r.Cross_line_v, r.Check_Invert_Cross, kCrossoverTop,
                                         r.Cross_bot, r.Fs);
         }},
        {"global-mini", [](const SetupRecord& r) { return DrawGlobalMini(r); }},
        {"crossover-mini", [](const SetupRecord& r) { return DrawCrossoverMini(r); }},
        {"main-driver-mini", [](const SetupRecord& r) { return DrawMainDriverEqMini(r); }},
        {"line-driver-mini", [](const SetupRecord& r) { return DrawLineDriverEqMini(r); }},
        {"voicing-mini", [](const SetupRecord& r) { return DrawVoicingMini(r); }},
    };
    return table;
}

std::string picture_names() {
    std::string names;
    for (const auto& [name, draw] : drawers()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// The tail of s is lower-cased before comparing, so "GRAPH.PNG" matches ".png"; the suffix must be
// given in lower case.
bool ends_with(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

void run_plot(const PlotOptions& o) {
    const auto it = drawers().find(o.picture);
    // The picture name is checked before the set-up file is loaded, so a wrong name fails without
    // reading it.
    if (it == drawers().end()) throw UsageError("unknown picture \"" + o.picture + "\"; one of: " + picture_names());
    const bool png = ends_with(o.out, ".png");
    if (!png && !ends_with(o.out, ".svg")) throw UsageError("--out must name a .svg or .png file");

    SetupRecord rec = load_design(o.file);
    if (o.fs > 0) rec.Fs = o.fs;
    // Only "right" selects the right side; the option's check admits just "left" and "right".
    rec.side = o.side == "right";
    const graphs::Picture picture = it->second(rec);

    // The PNG's labels need a font, which needs a GUI application; it is
    // never shown, so the offscreen platform serves when none is chosen.
    std::unique_ptr<QGuiApplication> gui;
    // Only a PNG needs the application, and only one is created if none exists yet.
    if (png && !QGuiApplication::instance()) {
        // A command line has no session: the note about a missing runtime
        // folder is noise on stderr, every other message still shows.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& msg) {
            // Only the runtime-folder warning is dropped; every other message goes to stderr
            // formatted as usual.
            if (type == QtWarningMsg && msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
            std::fputs(qPrintable(qFormatLogMessage(type, context, msg) + QLatin1Char('\n')), stderr);
        });
        // The offscreen platform is set only when QT_QPA_PLATFORM is unset, so a platform the user
        // chose stands.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because QGuiApplication keeps references to argc and argv, which must outlive it.
        static int argc = 1;
        static char name[] = "zentdsp-cli";
        static char* argv[] = {name, nullptr};
        // gui is destroyed when run_plot returns, after the picture has been written.
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }
    QString error;
    // export_picture reports failure by returning false and filling error.
    if (!graphs::export_picture(picture, o.out, &error))
        throw Failure("cannot write " + o.out + ": " + error.toStdString());
}

}  // namespace

void add_plot_command(CLI::App& app) {
    auto opts = std::make_shared<PlotOptions>();
    CLI::App* cmd = app.add_subcommand("plot", "Draw one of the tool's pictures of a set-up file as SVG or PNG");
    cmd->add_option("file", opts->file, "Set-up file (*.dsp)")->required();
    cmd->add_option("--picture", opts->picture,
                    "Picture: total, main-total, line-total, global, crossover, main-driver, line-driver, voicing, "
                    "or an overview picture: global-mini, crossover-mini, main-driver-mini, line-driver-mini, "
                    "voicing-mini")
        ->required();
    cmd->add_option("--out", opts->out, "Output file; .svg or .png")->required();
    cmd->add_option("--side", opts->side, "Side of the driver equalizer graphs")
        ->check(CLI::IsMember({"left", "right"}))
        ->capture_default_str();
    cmd->add_option("--fs", opts->fs, "Sample rate in Hz (default: 103760)")->check(CLI::PositiveNumber);
    cmd->callback([opts] { run_plot(*opts); });
}

}  // namespace zent::cli
