/*
 * Builds the pre-download report for a setup record. Every non-pass-through section of the blocks
 * in use is rounded by realise, then checked for representability and pole radius. Its level is
 * also compared with its unrounded design over the check sweep. The per-section results are ranked
 * into one green, amber or red verdict with a single reason line. Separately, each of the four
 * outputs is swept through its whole chain with channel_total_levels to find its peak and the
 * input level that clips it. The report is rendered as text or as ordered JSON.
 */
#include "dsp/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "dsp/fixed_format.h"
#include "dsp/sweep.h"

namespace zent::dsp {

namespace {

// A coefficient table and the inclusive row range of it that the check reads; row first is the one
// reported as section 1.
struct Block {
    const char* name;
    const CoefTable* table;
    int first, last;
};

// Gives the blocks in report order. While a link flag is set the right driver block is left out,
// so its sections are neither checked nor reported; the headroom part still covers all four
// outputs.
std::vector<Block> used_blocks(const SetupRecord& r) {
    std::vector<Block> b{{"Crossover main", &r.Cross_main_v, kCrossFirst, kCrossLast},
                         {"Crossover line", &r.Cross_line_v, kCrossFirst, kCrossLast},
                         {"Global Eq", &r.Eq_glob_v, 0, kGlobalSections - 1},
                         {"Main driver Eq left", &r.Eq_main_left_v, 0, kMainDriverSections - 1}};
    if (!r.main_link) b.push_back({"Main driver Eq right", &r.Eq_main_right_v, 0, kMainDriverSections - 1});
    b.push_back({"Line driver Eq left", &r.Eq_line_left_v, 0, kLineDriverSections - 1});
    if (!r.line_link) b.push_back({"Line driver Eq right", &r.Eq_line_right_v, 0, kLineDriverSections - 1});
    b.push_back({"Voicing", &r.Eq_mainvoice_v, 0, kVoicingSections - 1});
    return b;
}

// The points of the standard sweep within 10 Hz .. 20 kHz.
Sweep check_sweep(double fs) {
    std::vector<double> f;
    for (double x : sweep_frequencies())
        if (x >= kCheckLowHz && x <= kCheckHighHz) f.push_back(x);
    return Sweep(std::move(f), fs);
}

// With decimals 2, x = -0.004 is below 0.005, is set to 0 and prints as 0.00.
std::string fixed(double x, int decimals) {
    // No "-0.000" for a difference that rounds to nothing.
    if (std::fabs(x) < 0.5 * std::pow(10.0, -decimals)) x = 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

std::string section_name(const SectionCheck& s) { return s.block + " section " + std::to_string(s.section); }

// Output gain in dB, added to the chain peak; the trailing return covers a value outside the four
// enumerators.
double output_gain(const SetupRecord& r, Output o) {
    switch (o) {
        case Output::MainLeft: return r.main_left_gain;
        case Output::MainRight: return r.main_right_gain;
        case Output::LineLeft: return r.line_left_gain;
        case Output::LineRight: return r.line_right_gain;
    }
    return 0;
}

const char* output_name(Output o) {
    switch (o) {
        case Output::MainLeft: return "Main Left";
        case Output::MainRight: return "Main Right";
        case Output::LineLeft: return "Line Left";
        case Output::LineRight: return "Line Right";
    }
    return "";
}

}  // namespace

double pole_radius(double a1, double a2) {
    const double disc = a1 * a1 - 4.0 * a2;
    // A complex pair has conjugate roots whose product is a2, so each has magnitude sqrt(a2); a1 =
    // 0, a2 = 0.25 gives 0.5.
    if (disc < 0) return std::sqrt(a2);
    const double root = std::sqrt(disc);
    // Real roots are (-a1 ± root)/2 and the larger magnitude is returned; a1 = -1.8, a2 = 0.81
    // gives disc 0 and radius 0.9.
    return std::max(std::fabs(-a1 + root), std::fabs(-a1 - root)) / 2.0;
}

CheckReport check_setup(const SetupRecord& rec) {
    CheckReport rep;
    const Sweep sweep = check_sweep(rec.Fs);
    std::vector<double> designed(sweep.size()), realised(sweep.size());
    for (const Block& b : used_blocks(rec)) {
        for (int s = b.first; s <= b.last; ++s) {
            // Rows the table does not cover count as pass-through and, like stored pass-through
            // sets, add no entry.
            const CoefSet c = b.table->covers(s, s) ? b.table->section(s) : kPassThrough;
            if (c == kPassThrough) continue;
            const RealisedSet r = realise(c);
            SectionCheck sc;
            sc.block = b.name;
            // Rebased so the block's first row is numbered 1, whatever row the block starts at.
            sc.section = s - b.first + 1;
            sc.representable = r.representable;
            sc.pole_radius = pole_radius(r.set[kA1], r.set[kA2]);
            sc.stable = sc.pole_radius < 1.0;
            // Each section is swept alone, so the difference belongs to this section rather than
            // to the cascade.
            cascade_levels(sweep, std::span(&c, 1), designed);
            cascade_levels(sweep, std::span(&r.set, 1), realised);
            for (std::size_t i = 0; i < sweep.size(); ++i) {
                const double d = realised[i] - designed[i];
                // max_diff_dB starts at 0 and keeps its sign; a section whose two levels never
                // differ keeps at_Hz at 0.
                if (std::fabs(d) > std::fabs(sc.max_diff_dB)) {
                    sc.max_diff_dB = d;
                    sc.at_Hz = sweep.freqs()[i];
                }
            }
            rep.sections.push_back(sc);
        }
    }

    // Red findings first, then the largest realised difference.
    const SectionCheck* worst = nullptr;
    // A non-representable section ends the scan and its reason replaces any earlier instability
    // reason; of several unstable sections only the first is named. worst is used only when
    // nothing is red, so stopping early loses nothing.
    for (const SectionCheck& s : rep.sections) {
        if (!s.representable) {
            rep.level = CheckLevel::Red;
            rep.reason = section_name(s) + ": a coefficient does not fit the amplifier's number format";
            break;
        }
        if (!s.stable && rep.level != CheckLevel::Red) {
            rep.level = CheckLevel::Red;
            rep.reason = section_name(s) + ": the realised section is unstable (pole radius " + fixed(s.pole_radius, 6) + ")";
        }
        if (!worst || std::fabs(s.max_diff_dB) > std::fabs(worst->max_diff_dB)) worst = &s;
    }
    if (rep.level != CheckLevel::Red) {
        // Inclusive: a worst difference of exactly 0.1 dB is amber. With no sections worst stays
        // null and the report stays green.
        if (worst && std::fabs(worst->max_diff_dB) >= kRealisedToleranceDb) {
            rep.level = CheckLevel::Amber;
            rep.reason = section_name(*worst) + ": realised " + fixed(worst->max_diff_dB, 2) + " dB from its design at " +
                         fixed(worst->at_Hz, 1) + " Hz";
        } else {
            rep.reason = "All sections realised within 0.1 dB";
        }
    }

    const Sweep& full = Sweep::standard(rec.Fs);
    for (Output o : {Output::MainLeft, Output::MainRight, Output::LineLeft, Output::LineRight}) {
        const std::vector<double> levels = channel_total_levels(rec, o, full);
        const auto peak = std::max_element(levels.begin(), levels.end());
        OutputHeadroom h{o, output_name(o), *peak + output_gain(rec, o),
                         full.freqs()[static_cast<std::size_t>(peak - levels.begin())], 0};
        // The output clips when input plus peak reaches 0 dBFS, so a peak of 3.5 dB gives -3.5
        // dBFS.
        h.clip_input_dB = -h.peak_dB;
        if (h.peak_dB > 0)
            rep.warnings.push_back(h.name + " boosts " + fixed(h.peak_dB, 2) + " dB at " + fixed(h.at_Hz, 1) +
                                   " Hz: a global gain change of " + fixed(-h.peak_dB, 2) + " dB removes it");
        rep.headroom.push_back(h);
    }
    return rep;
}

const char* check_level_name(CheckLevel level) {
    switch (level) {
        case CheckLevel::Green: return "green";
        case CheckLevel::Amber: return "amber";
        case CheckLevel::Red: return "red";
    }
    return "";
}

std::string check_report_text(const CheckReport& rep) {
    std::string t = std::string(check_level_name(rep.level)) + ": " + rep.reason + "\n\n";
    t += "Sections (realised in 23 fractional bits; difference over 10 Hz .. 20 kHz)\n";
    for (const SectionCheck& s : rep.sections) {
        t += "  " + section_name(s) + ": ";
        if (!s.representable) t += "NOT REPRESENTABLE, ";
        t += std::string(s.stable ? "stable" : "UNSTABLE") + ", pole radius " + fixed(s.pole_radius, 6) +
             " (margin " + fixed(1.0 - s.pole_radius, 6) + "), largest difference " + fixed(s.max_diff_dB, 3) +
             " dB at " + fixed(s.at_Hz, 1) + " Hz\n";
    }
    t += "\nHeadroom (whole chain with output gain)\n";
    for (const OutputHeadroom& h : rep.headroom)
        t += "  " + h.name + ": peak " + fixed(h.peak_dB, 2) + " dB at " + fixed(h.at_Hz, 1) + " Hz, clips at input " +
             fixed(h.clip_input_dB, 2) + " dBFS\n";
    for (const std::string& w : rep.warnings) t += "Warning: " + w + "\n";
    return t;
}

std::string check_report_json(const CheckReport& rep) {
    nlohmann::ordered_json j;
    j["level"] = check_level_name(rep.level);
    j["reason"] = rep.reason;
    // Set to an empty array first so a report without sections yields [] rather than null.
    j["sections"] = nlohmann::ordered_json::array();
    for (const SectionCheck& s : rep.sections)
        j["sections"].push_back({{"block", s.block},
                                 {"section", s.section},
                                 {"representable", s.representable},
                                 {"stable", s.stable},
                                 {"pole_radius", s.pole_radius},
                                 {"max_diff_dB", s.max_diff_dB},
                                 {"at_Hz", s.at_Hz}});
    j["headroom"] = nlohmann::ordered_json::array();
    for (const OutputHeadroom& h : rep.headroom)
        j["headroom"].push_back({{"output", h.name},
                                 {"peak_dB", h.peak_dB},
                                 {"at_Hz", h.at_Hz},
                                 {"clip_input_dB", h.clip_input_dB}});
    j["warnings"] = rep.warnings;
    return j.dump(2) + "\n";
}

}  // namespace zent::dsp
