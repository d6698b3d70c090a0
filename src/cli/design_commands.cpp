// section, voicing, crossover: one design printed as coefficient rows
// "b2 b1 b0 a2 a1".
#include <cmath>
#include <iostream>

#include "cli/cli_common.h"
#include "dsp/crossover.h"
#include "dsp/section.h"
#include "dsp/voicing.h"
#include "model/setup_record.h"

namespace zent::cli {

namespace {

// Prints the row in the order b2 b1 b0 a2 a1, which differs from the order of the index names; num
// keeps every value exact on a round trip.
void print_row(const CoefSet& s) {
    std::cout << num(s[kB2]) << ' ' << num(s[kB1]) << ' ' << num(s[kB0]) << ' ' << num(s[kA2]) << ' '
              << num(s[kA1]) << '\n';
}

struct SectionArgs {
    int type = 0;
    // The sample rate defaults to kFsDefault when --fs is not given.
    double freq = 0, gain = 0, q = 0, fs = kFsDefault;
};
struct VoicingArgs {
    int type = 0;
    double gain = 0, flow = 0, fhigh = 0, fs = kFsDefault;
};
struct CrossoverArgs {
    // freq is whole Hz here, unlike the section and voicing frequencies.
    int characteristic = 0, order_index = 0, type = 0, freq = 0;
    double fs = kFsDefault;
};

// The design routines answer values for which no filter exists (Q of 0, a
// frequency at or beyond half the sample rate) with a pass-through section,
// so that a bad set-up file cannot poison a table. Typed on the command line
// such values are a mistake to report, not a design to print.
void check_fs(double fs) {
    // Written as a negated test so that NaN, for which every comparison is false, is rejected too.
    if (!(std::isfinite(fs) && fs > 0)) throw UsageError("--fs must be a positive sample rate");
}

void check_freq(const char* name, double f, double fs) {
    // NaN also fails here. With --fs 48000 the frequency must lie strictly between 0 and 24000 Hz.
    if (!(f > 0 && f < fs / 2))
        throw UsageError(std::string(name) + " must be above 0 Hz and below half the sample rate (" + num(fs / 2) +
                         " Hz)");
}

}  // namespace

void add_design_commands(CLI::App& app) {
    auto* sec = app.add_subcommand("section", "Design one equalizer section; prints b2 b1 b0 a2 a1");
    auto sa = std::make_shared<SectionArgs>();
    sec->add_option("TYPE", sa->type, "Type code: 0 Bypass, 1 Parametric, 2 Low-shelf, 3 High-shelf, 4 Lowpass, 5 Highpass")
        ->required()
        ->check(CLI::Range(0, 5));
    sec->add_option("FREQ", sa->freq, "Centre or corner frequency in Hz")->required();
    sec->add_option("GAIN", sa->gain, "Gain in dB")->required();
    sec->add_option("Q", sa->q, "Q")->required();
    sec->add_option("--fs", sa->fs, "Sample rate in Hz")->capture_default_str();
    sec->callback([sa] {
        check_fs(sa->fs);
        check_freq("FREQ", sa->freq, sa->fs);
        if (!(std::isfinite(sa->q) && sa->q > 0)) throw UsageError("Q must be above 0");
        // The gain is checked together with the other parameters and the type, because the range
        // allowed for it depends on them.
        if (!dsp::section_params_valid(sa->gain, sa->freq, sa->q, sa->type, sa->fs))
            throw UsageError("GAIN is out of range");
        print_row(dsp::design_section(sa->type, sa->freq, sa->gain, sa->q, sa->fs));
    });

    auto* voi = app.add_subcommand("voicing", "Design the four voicing sections; prints rows 0..3 as b2 b1 b0 a2 a1");
    auto va = std::make_shared<VoicingArgs>();
    voi->add_option("TYPE", va->type, "Voicing type: 0 Bypass, 1 Soft Voicing, 2 Hard Voicing")
        ->required()
        ->check(CLI::Range(0, 2));
    voi->add_option("GAIN", va->gain, "Total treble gain in dB")->required();
    voi->add_option("FLOW", va->flow, "Low corner frequency in Hz")->required();
    voi->add_option("FHIGH", va->fhigh, "High corner frequency in Hz")->required();
    voi->add_option("--fs", va->fs, "Sample rate in Hz")->capture_default_str();
    voi->callback([va] {
        check_fs(va->fs);
        check_freq("FLOW", va->flow, va->fs);
        check_freq("FHIGH", va->fhigh, va->fs);
        // The gain limit is a fixed ±800 dB, regardless of type.
        if (!(std::isfinite(va->gain) && std::fabs(va->gain) <= 800)) throw UsageError("GAIN is out of range");
        // design_voicing gives the rows that are printed, rows 0 to 3 in order.
        for (const CoefSet& s : dsp::design_voicing(va->type, va->gain, va->flow, va->fhigh, va->fs)) print_row(s);
    });

    auto* cro = app.add_subcommand("crossover", "Design a crossover; prints sections 1..4 as b2 b1 b0 a2 a1");
    auto ca = std::make_shared<CrossoverArgs>();
    cro->add_option("CHAR", ca->characteristic, "Characteristic: 0 Linkwitz-Riley, 1 Butterworth, 2 Bypass")
        ->required()
        ->check(CLI::Range(0, 2));
    cro->add_option("ORDER_INDEX", ca->order_index,
                    "Position in the order list: 0..3 for Linkwitz-Riley (orders 2,4,6,8), 0..7 otherwise (orders 1..8)")
        ->required()
        ->check(CLI::Range(0, 7));
    cro->add_option("TYPE", ca->type, "0 highpass, 1 lowpass")->required()->check(CLI::Range(0, 1));
    cro->add_option("FREQ", ca->freq, "Corner frequency in whole Hz")->required();
    cro->add_option("--fs", ca->fs, "Sample rate in Hz")->capture_default_str();
    cro->callback([ca] {
        // The range check admits indices up to 7 for every characteristic, so Linkwitz-Riley's
        // shorter list of four orders is checked here.
        if (ca->characteristic == 0 && ca->order_index > 3)
            throw UsageError("ORDER_INDEX must be 0..3 for Linkwitz-Riley");
        check_fs(ca->fs);
        // The whole-Hz frequency is converted to double for the check, so, for example, 24000 is
        // refused at a 48000 Hz rate.
        check_freq("FREQ", ca->freq, ca->fs);
        for (const CoefSet& s :
             dsp::design_crossover(static_cast<std::uint8_t>(ca->characteristic), static_cast<std::uint8_t>(ca->order_index),
                                   static_cast<std::uint8_t>(ca->type), ca->freq, ca->fs))
            print_row(s);
    });
}

}  // namespace zent::cli
