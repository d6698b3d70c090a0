// export, import, response: set-up files as JSON and as response curves.
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/cli_common.h"
#include "dsp/check.h"
#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/sweep.h"
#include "model/atomic_write.h"
#include "files/setup_file.h"
#include "files/setup_json.h"
#include "model/setup_record.h"

namespace zent::cli {

namespace {

// The argument structs live in shared_ptrs because the parser writes into the bound fields during
// parse, after registration has returned; each callback's copy of the pointer keeps that storage
// alive.
struct ImportArgs {
    std::string json_path, out_path;
};
struct CheckArgs {
    std::string path;
    int product = 0;
    bool json = false;
    bool as_stored = false;
};
struct ResponseArgs {
    std::string path;
    double fs = kFsDefault;
};

}  // namespace

void add_file_commands(CLI::App& app) {
    auto* exp = app.add_subcommand("export", "Print a set-up file's design as JSON");
    // The option writes into this string at parse time and the callback reads it later, so both
    // hold the same shared_ptr.
    auto export_path = std::make_shared<std::string>();
    exp->add_option("FILE", *export_path, "Set-up file (.dsp)")->required();
    exp->callback([export_path] { std::cout << files::setup_to_json(load_design(*export_path)); });

    auto* imp = app.add_subcommand("import", "Write a set-up file from JSON, designing every coefficient table");
    auto ia = std::make_shared<ImportArgs>();
    imp->add_option("FILE", ia->json_path, "Design as JSON (as export prints it)")->required();
    imp->add_option("-o,--output", ia->out_path, "Set-up file to write (.dsp)")->required();
    imp->callback([ia] {
        // 16u << 20 is 16 × 1,048,576 = 16,777,216 bytes, the size limit handed to
        // read_input_file.
        constexpr std::size_t kMaxJson = 16u << 20;
        const FileBytes text = read_input_file(ia->json_path, kMaxJson);
        if (!text.bytes) throw Failure(ia->json_path + ": cannot be read: " + text.error + ".");
        // Parameters left out of the JSON keep the start-up defaults.
        SetupRecord rec = SetupRecord::defaults();
        const files::LoadResult r = files::setup_from_json(*text.bytes, rec);
        if (!r.ok) throw Failure(ia->json_path + ": " + r.message);
        // Coefficient tables are designed from the imported parameters before saving, so the
        // written file carries tables that match them.
        dsp::design_all(rec, 0);
        // An empty string means the save worked; any other text is the message of the failure.
        if (const std::string error = files::save_setup_file(ia->out_path, rec); !error.empty()) throw Failure(error);
    });

    auto* chk = app.add_subcommand(
        "check", "Check what the amplifier will really play: exit 0 green, 3 amber, 4 red");
    auto ca = std::make_shared<CheckArgs>();
    chk->add_option("FILE", ca->path, "Set-up file (.dsp)")->required();
    // The range 0 to 255 keeps the value within std::uint8_t for the cast in the callback.
    chk->add_option("--product", ca->product, "Product code (sets the sample rate)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    chk->add_flag("--json", ca->json, "Print the report as JSON");
    add_as_stored_flag(chk, ca->as_stored);
    chk->callback([ca] {
        // The tables as a download would send them.
        SetupRecord rec = load_design(ca->path);
        design_for_product(rec, static_cast<std::uint8_t>(ca->product), ca->as_stored);
        const dsp::CheckReport report = dsp::check_setup(rec);
        std::cout << (ca->json ? dsp::check_report_json(report) : dsp::check_report_text(report)) << std::flush;
        // Green returns normally and so exits 0; Amber and Red leave through ExitStatus with 3 and
        // 4.
        if (report.level == dsp::CheckLevel::Amber) throw ExitStatus{3};
        if (report.level == dsp::CheckLevel::Red) throw ExitStatus{4};
    });

    auto* resp = app.add_subcommand(
        "response", "Print the total level of each output over the sweep: frequency, Main L, Main R, Line L, Line R (dB)");
    auto ra = std::make_shared<ResponseArgs>();
    resp->add_option("FILE", ra->path, "Set-up file (.dsp)")->required();
    resp->add_option("--fs", ra->fs, "Sample rate in Hz")->capture_default_str();
    resp->callback([ra] {
        // Written as a negation so that NaN is refused too, since every comparison with NaN is
        // false.
        if (!(std::isfinite(ra->fs) && ra->fs > 0)) throw UsageError("--fs must be a positive sample rate");
        SetupRecord rec = load_design(ra->path);
        // The given rate replaces the file's own, so the sweep and all four level curves use it.
        rec.Fs = ra->fs;
        const dsp::Sweep& sweep = dsp::Sweep::standard(rec.Fs);
        // One level vector per output, in the column order of the help text, each indexed by sweep
        // point.
        std::vector<std::vector<double>> totals;
        for (dsp::Output o :
             {dsp::Output::MainLeft, dsp::Output::MainRight, dsp::Output::LineLeft, dsp::Output::LineRight})
            totals.push_back(dsp::channel_total_levels(rec, o, sweep));
        std::string out;
        // Each row is the frequency followed by the four levels, separated by single spaces.
        for (std::size_t i = 0; i < sweep.size(); ++i) {
            out += num(sweep.freqs()[i]);
            for (const auto& levels : totals) out += ' ' + num(levels[i]);
            out += '\n';
        }
        std::cout << out;
    });
}

}  // namespace zent::cli
