// predict: the acoustic sum of one side from its two driver measurements and
// the set-up file's whole chain, and with --align the Line delay and polarity
// that give the flattest sum around the crossover.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "dsp/prediction.h"
#include "files/measurement.h"
#include "graphs/graphs.h"
#include "graphs/qt/export.h"

namespace zent::cli {

namespace {

// Filled by the parser; view defaults to magnitude and side to left.
struct PredictArgs {
    std::string path, main_path, line_path, side = "left", out, view = "magnitude";
    bool align = false, json = false;
};

// A file that cannot be parsed stops the command with its path in front of the parser's message.
dsp::DriverMeasurement read_driver(const std::string& path) {
    const files::MeasurementParse p = files::read_measurement_file(path);
    if (!p.ok) throw Failure(path + ": " + p.message);
    return files::driver_measurement(p.points);
}

// One row per sweep point as [frequency, dB, degrees].
nlohmann::json curve_json(const dsp::SidePrediction& p) {
    const auto db = dsp::level_dB(p.sum);
    const auto deg = dsp::phase_deg(p.sum);
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t i = 0; i < p.freq.size(); ++i) rows.push_back({p.freq[i], db[i], deg[i]});
    return rows;
}

// The same three columns as curve_json, space-separated, one line per point.
std::string curve_text(const dsp::SidePrediction& p) {
    const auto db = dsp::level_dB(p.sum);
    const auto deg = dsp::phase_deg(p.sum);
    std::string out;
    for (std::size_t i = 0; i < p.freq.size(); ++i) out += num(p.freq[i]) + ' ' + num(db[i]) + ' ' + num(deg[i]) + '\n';
    return out;
}

void run(const PredictArgs& a) {
    const SetupRecord rec = load_design(a.path);
    const dsp::DriverMeasurement main = read_driver(a.main_path);
    const dsp::DriverMeasurement line = read_driver(a.line_path);
    const stage::Side side = a.side == "right" ? stage::Side::Right : stage::Side::Left;
    // The prediction is computed before any output, so the picture, JSON and text all show the
    // same sum.
    const dsp::SidePrediction p = dsp::predict_side(rec, side, &main, &line);
    std::optional<dsp::AlignmentProposal> al;
    // Without --align al stays empty, and every alignment part below is skipped.
    if (a.align) al = dsp::propose_alignment(rec, side, &main, &line);
    if (!a.out.empty()) {
        std::size_t v = 0;
        while (a.view != graphs::kPredictionViewNames[v]) ++v;  // checked by the option
        const auto picture = graphs::draw_prediction_graph(p, static_cast<graphs::PredictionView>(v), rec.total_bot,
                                                           al ? &al->after : nullptr);
        QString error;
        if (!graphs::export_picture(picture, QString::fromStdString(a.out), &error))
            throw Failure(a.out + ": " + error.toStdString());
    }

    // The picture is already written by now; JSON then replaces the text output entirely.
    if (a.json) {
        nlohmann::json j;
        j["side"] = a.side;
        j["fs_Hz"] = rec.Fs;
        j["minimum_phase"] = {{"main", p.main_minimum_phase}, {"line", p.line_minimum_phase}};
        j["sum"] = curve_json(p);
        if (al)
            j["alignment"] = {{"line_delay_samples", al->line_delay},
                              {"line_inverted", al->line_inverted},
                              {"crossover_Hz", al->centre_Hz},
                              {"spread_before_dB", al->before_spread_dB},
                              {"spread_after_dB", al->after_spread_dB},
                              {"sum_after", curve_json(al->after)}};
        std::cout << j.dump(2) << '\n';
        return;
    }
    // Text output is the curve rows, then one "align" line per alignment value.
    std::string out = curve_text(p);
    if (al) {
        out += "align line_delay_samples " + std::to_string(al->line_delay) + '\n';
        out += std::string("align line_polarity ") + (al->line_inverted ? "inverted" : "normal") + '\n';
        out += "align crossover_Hz " + num(al->centre_Hz) + '\n';
        out += "align spread_before_dB " + num(al->before_spread_dB) + '\n';
        out += "align spread_after_dB " + num(al->after_spread_dB) + '\n';
    }
    std::cout << out;
}

}  // namespace

void add_predict_command(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "predict", "Print the predicted acoustic sum of one side over the sweep: frequency, dB, degrees");
    auto a = std::make_shared<PredictArgs>();
    cmd->add_option("FILE", a->path, "Set-up file (.dsp)")->required();
    cmd->add_option("--main", a->main_path, "Main driver measurement (frequency, dB, optional degrees)")->required();
    cmd->add_option("--line", a->line_path, "Line driver measurement (frequency, dB, optional degrees)")->required();
    cmd->add_option("--side", a->side, "left or right")->check(CLI::IsMember({"left", "right"}))->capture_default_str();
    cmd->add_flag("--align", a->align, "Also propose the Line delay and polarity for the flattest sum");
    cmd->add_flag("--json", a->json, "Print JSON instead of text");
    cmd->add_option("--out", a->out, "Also draw the prediction picture into FILE (.svg or .png)");
    cmd->add_option("--view", a->view, "What --out draws: magnitude, phase or delay")
        ->check(CLI::IsMember({"magnitude", "phase", "delay"}))
        ->capture_default_str();
    cmd->callback([a] { run(*a); });
}

}  // namespace zent::cli
