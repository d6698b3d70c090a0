// export, import, response: set-up files as JSON and as response curves.
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/cli_common.h"
#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "model/atomic_write.h"
#include "files/setup_file.h"
#include "files/setup_json.h"
#include "model/setup_record.h"

namespace zent::cli {

namespace {

struct ImportArgs {
    std::string json_path, out_path;
};
struct ResponseArgs {
    std::string path;
    double fs = kFsDefault;
};

}  // namespace

void add_file_commands(CLI::App& app) {
    auto* exp = app.add_subcommand("export", "Print a set-up file's design as JSON");
    auto export_path = std::make_shared<std::string>();
    exp->add_option("FILE", *export_path, "Set-up file (.dsp)")->required();
    exp->callback([export_path] { std::cout << files::setup_to_json(load_design(*export_path)); });

    auto* imp = app.add_subcommand("import", "Write a set-up file from JSON, designing every coefficient table");
    auto ia = std::make_shared<ImportArgs>();
    imp->add_option("FILE", ia->json_path, "Design as JSON (as export prints it)")->required();
    imp->add_option("-o,--output", ia->out_path, "Set-up file to write (.dsp)")->required();
    imp->callback([ia] {
        constexpr std::size_t kMaxJson = 16u << 20;
        const FileBytes text = read_input_file(ia->json_path, kMaxJson);
        if (!text.bytes) throw Failure(ia->json_path + ": cannot be read: " + text.error + ".");
        // Parameters left out of the JSON keep the start-up defaults.
        SetupRecord rec = SetupRecord::defaults();
        const files::LoadResult r = files::setup_from_json(*text.bytes, rec);
        if (!r.ok) throw Failure(ia->json_path + ": " + r.message);
        dsp::design_all(rec, 0);
        if (const std::string error = files::save_setup_file(ia->out_path, rec); !error.empty()) throw Failure(error);
    });

    auto* resp = app.add_subcommand(
        "response", "Print the total level of each output over the sweep: frequency, Main L, Main R, Line L, Line R (dB)");
    auto ra = std::make_shared<ResponseArgs>();
    resp->add_option("FILE", ra->path, "Set-up file (.dsp)")->required();
    resp->add_option("--fs", ra->fs, "Sample rate in Hz")->capture_default_str();
    resp->callback([ra] {
        if (!(std::isfinite(ra->fs) && ra->fs > 0)) throw UsageError("--fs must be a positive sample rate");
        SetupRecord rec = load_design(ra->path);
        rec.Fs = ra->fs;
        std::string out;
        for (double f : dsp::sweep_frequencies()) {
            out += num(f);
            for (dsp::Output o : {dsp::Output::MainLeft, dsp::Output::MainRight, dsp::Output::LineLeft,
                                  dsp::Output::LineRight})
                out += ' ' + num(dsp::channel_total_dB(rec, o, f));
            out += '\n';
        }
        std::cout << out;
    });
}

}  // namespace zent::cli
