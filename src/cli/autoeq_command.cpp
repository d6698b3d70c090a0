// autoeq: fits one equalizer block of a set-up file to a measurement and
// writes the fitted design; prints the block's sections and the errors.
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/cli_common.h"
#include "dsp/autoeq.h"
#include "dsp/section.h"
#include "files/measurement.h"
#include "files/setup_file.h"
#include "model/numbers.h"

namespace zent::cli {

namespace {

struct AutoEqArgs {
    // range defaults to the full 20 Hz to 20 kHz band; out is required by the -o option.
    std::string design, measurement, block, target, range = "20:20000", out;
    double max_boost = 6.0;
    double tilt = 0.0;
    bool cut_only = false;
    // -1 means every section of the block; the callback rejects 0 and anything below -1.
    int sections = -1;
    // 0 by default; the callback turns it into the sample rate the fit and the written block use.
    int product = 0;
};

dsp::Curve read_curve(const std::string& path, const char* what) {
    // A measurement is read with at most kMaxMeasPoints points; what names which input failed in
    // the message.
    const files::MeasurementParse parsed = files::read_measurement_file(path, kMaxMeasPoints);
    if (!parsed.ok) throw Failure(path + ": " + what + ": " + parsed.message);
    return {parsed.points.freq, parsed.points.level};
}

std::pair<double, double> parse_range(const std::string& text) {
    // The text is split at the first colon: "20:20000" gives 20 and 20000. A missing colon or a
    // side that is not a number is a usage error.
    const auto colon = text.find(':');
    if (colon != std::string::npos) {
        const auto lo = files::file_number(text.substr(0, colon));
        const auto hi = files::file_number(text.substr(colon + 1));
        if (lo && hi) return {*lo, *hi};
    }
    throw UsageError("--range must be LOW:HIGH in Hz, such as 20:20000");
}

void print_sections(const std::vector<dsp::FitSection>& secs) {
    for (std::size_t i = 0; i < secs.size(); ++i) {
        const dsp::FitSection& s = secs[i];
        // One line per section: its index, the type name looked up from the type's integer value,
        // then the frequency, gain and Q.
        std::cout << i << ' ' << dsp::kEqTypeNames[static_cast<int>(s.type)] << ' ' << number_text(s.freq) << ' '
                  << number_text(s.gain) << ' ' << number_text(s.Q) << '\n';
    }
}

}  // namespace

void add_autoeq_command(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "autoeq", "Fit one equalizer block to a measurement; prints 'index type freq gain Q' and the errors");
    auto a = std::make_shared<AutoEqArgs>();
    cmd->add_option("FILE", a->design, "Set-up file (.dsp)")->required();
    cmd->add_option("--measurement", a->measurement, "Measured response of the output, taken with the block flat")
        ->required();
    cmd->add_option("--block", a->block, "global, main-left, main-right, line-left or line-right")
        ->required()
        ->check(CLI::IsMember({"global", "main-left", "main-right", "line-left", "line-right"}));
    cmd->add_option("--target", a->target, "Target response in a measurement format (default flat)");
    cmd->add_option("--tilt", a->tilt, "Target tilt in dB per octave about 1 kHz")->capture_default_str();
    cmd->add_option("--range", a->range, "Frequency range LOW:HIGH in Hz, within 10:20000")->capture_default_str();
    cmd->add_option("--max-boost", a->max_boost, "Largest boost of a section in dB (0 to 12)")->capture_default_str();
    cmd->add_flag("--cut-only", a->cut_only, "Only cuts");
    cmd->add_option("--sections", a->sections, "Number of sections to use (default all of the block)");
    cmd->add_option("--product", a->product, "Product code whose sample rate the design is for")
        ->capture_default_str()
        ->check(CLI::Range(0, 255));
    cmd->add_option("-o,--output", a->out, "Set-up file to write (.dsp)")->required();
    cmd->callback([a] {
        // The result is dereferenced without a check; the option's IsMember check limits --block
        // to the five names.
        const auto block = dsp::fit_block_named(a->block);
        dsp::FitOptions o;
        std::tie(o.f_low, o.f_high) = parse_range(a->range);
        o.max_boost_dB = a->max_boost;
        o.cut_only = a->cut_only;
        o.sections = a->sections;
        // The check comes after o.sections is set, but it throws before o is used.
        if (a->sections == 0 || a->sections < -1) throw UsageError("--sections must be at least 1");
        // NaN fails the isfinite test, so the tilt must be a real number between -6 and 6.
        if (!std::isfinite(a->tilt) || std::fabs(a->tilt) > 6.0) throw UsageError("--tilt must be -6 to 6 dB per octave");
        const auto product = static_cast<std::uint8_t>(a->product);
        o.fs = sample_rate_for_product(product);

        SetupRecord rec = load_design(a->design);
        const dsp::Curve meas = read_curve(a->measurement, "measurement");
        dsp::FitTarget target;
        target.tilt_dB_per_octave = a->tilt;
        // With no --target the target has no curve, which the help calls flat, shaped only by the
        // tilt.
        if (!a->target.empty()) target.curve = read_curve(a->target, "target");
        // The block's present sections are both checked against the options and used as the fit's
        // starting point.
        const std::vector<dsp::FitSection> current = dsp::read_block(rec, *block);
        if (const std::string why = dsp::check_fit_inputs(meas, current, o); !why.empty())
            throw UsageError("cannot fit: " + why);
        // A target file that reads correctly can still have too few points for a curve; this is a
        // Failure rather than a usage error.
        if (target.curve && (target.curve->freq.size() < 2))
            throw Failure(a->target + ": the target has fewer than 2 points");

        const dsp::FitResult r = dsp::fit_block(meas, target, current, o);
        // The fitted sections are written for the product's rate, and the file is saved before
        // anything is printed, so the printed results only appear for a saved design.
        dsp::write_block(rec, *block, r.sections, product);
        if (const std::string error = files::save_setup_file(a->out, rec); !error.empty()) throw Failure(error);
        print_sections(r.sections);
        // Errors are rounded to three decimals before printing, so 0.12345 prints as 0.123.
        std::cout << "error_before " << number_text(std::round(r.error_before * 1000) / 1000) << '\n'
                  << "error_greedy " << number_text(std::round(r.error_greedy * 1000) / 1000) << '\n'
                  << "error_after " << number_text(std::round(r.error_after * 1000) / 1000) << '\n';
    });
}

}  // namespace zent::cli
