// Mapping imported filters onto a block's sections, and writing blocks and
// whole designs in the interchange formats.
#include "files/filter_interchange.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/section.h"

namespace zent::files {

namespace {

// Limits for imported sections; clamp_noted clamps values outside them and reports each one.
constexpr double kFreqMin = 20, kFreqMax = 20000;
constexpr double kGainMin = -12, kGainMax = 12;
constexpr double kQMin = 0.1, kQMax = 10;
// An imported filter whose response differs from our section by more than this anywhere from 20 Hz
// to 20 kHz gets a report line.
constexpr double kMatch_dB = 0.1;
constexpr double kPi = 3.14159265358979323846;

// Shortest text that reads back to the same double, in the C locale.
std::string exact(double x) {
    char buf[64];
    // to_chars without a precision gives the shortest round-trip form, and 64 characters hold any
    // double.
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
}

// Seven significant digits: enough for every value the editors set and for
// the converted peaking Q to stay well inside 0.1 dB.
std::string fmt(double x) {
    char buf[64];
    // For example, 1000.0 gives "1000" and 0.70710678 gives "0.7071068".
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 7);
    return std::string(buf, res.ptr);
}

std::string fmt1(double x) {
    char buf[64];
    // Fixed with one decimal, for the difference in report text: 0.34 gives "0.3".
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    return std::string(buf, res.ptr);
}

// Left and right outputs of a pair share one block kind; right_side tells which side's arrays to
// use.
dsp::EqBlock eq_block(FilterBlock b) {
    switch (b) {
        case FilterBlock::Global: return dsp::EqBlock::Global;
        case FilterBlock::MainLeft:
        case FilterBlock::MainRight: return dsp::EqBlock::MainDriver;
        case FilterBlock::LineLeft:
        case FilterBlock::LineRight: return dsp::EqBlock::LineDriver;
    }
    // Reached only for a value outside the named cases.
    return dsp::EqBlock::Global;
}
bool right_side(FilterBlock b) { return b == FilterBlock::MainRight || b == FilterBlock::LineRight; }

// The textbook (cookbook) biquad of a source filter at rate fs, normalised to a0 = 1.
CoefSet textbook_section(SourceKind kind, double f, double gain_dB, double Q, double fs) {
    // w0 is the centre as an angle per sample, alpha sets the bandwidth from Q, and A is the
    // square root of the linear gain (dB / 40): +6 dB gives A ≈ 1.41.
    const double w0 = 2 * kPi * f / fs, c = std::cos(w0), alpha = std::sin(w0) / (2 * Q);
    const double A = std::pow(10.0, gain_dB / 40.0), sA = std::sqrt(A);
    // SourceKind::Other keeps these starting values, so it gives the pass-through section.
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (kind) {
        case SourceKind::Peaking:
            b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A;
            a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
            break;
        case SourceKind::LowShelf:
            b0 = A * ((A + 1) - (A - 1) * c + 2 * sA * alpha), b1 = 2 * A * ((A - 1) - (A + 1) * c);
            b2 = A * ((A + 1) - (A - 1) * c - 2 * sA * alpha);
            a0 = (A + 1) + (A - 1) * c + 2 * sA * alpha, a1 = -2 * ((A - 1) + (A + 1) * c);
            a2 = (A + 1) + (A - 1) * c - 2 * sA * alpha;
            break;
        case SourceKind::HighShelf:
            b0 = A * ((A + 1) + (A - 1) * c + 2 * sA * alpha), b1 = -2 * A * ((A - 1) + (A + 1) * c);
            b2 = A * ((A + 1) + (A - 1) * c - 2 * sA * alpha);
            a0 = (A + 1) - (A - 1) * c + 2 * sA * alpha, a1 = 2 * ((A - 1) - (A + 1) * c);
            a2 = (A + 1) - (A - 1) * c - 2 * sA * alpha;
            break;
        case SourceKind::Lowpass:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case SourceKind::Highpass:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case SourceKind::Other: break;
    }
    CoefSet s{};
    // Dividing by a0 leaves a set that assumes a0 = 1, the form biquad_header describes.
    s[kB0] = b0 / a0, s[kB1] = b1 / a0, s[kB2] = b2 / a0, s[kA1] = a1 / a0, s[kA2] = a2 / a0;
    return s;
}

// Largest level difference between two sections over 20 Hz..20 kHz (1/48 octave).
double max_difference_dB(const CoefSet& a, const CoefSet& b, double fs) {
    double worst = 0;
    // Steps of 2^(1/48) from 20 Hz. The 1.0001 factor lets rounding in the repeated product still
    // reach 20 kHz, and the loop stops at the first point at or above half the rate.
    for (double f = kFreqMin; f <= kFreqMax * 1.0001; f *= std::pow(2.0, 1.0 / 48.0)) {
        if (f >= fs / 2) break;
        worst = std::max(worst, std::fabs(dsp::section_level_dB(a, f, fs) - dsp::section_level_dB(b, f, fs)));
    }
    return worst;
}

bool has_gain(SourceKind k) {
    return k == SourceKind::Peaking || k == SourceKind::LowShelf || k == SourceKind::HighShelf;
}

std::string describe(const SourceFilter& f) {
    std::string s = f.type_text;
    // A frequency of 0 or less is left out of the text.
    if (f.freq_Hz > 0) s += " " + fmt(f.freq_Hz) + " Hz";
    if (has_gain(f.kind)) s += " " + fmt(f.gain_dB) + " dB";
    // A shelf given by slope is described by its slope rather than its Q.
    if (f.slope_dB) s += " slope " + fmt(*f.slope_dB) + " dB";
    else if (f.kind != SourceKind::Other) s += " Q " + fmt(f.Q);
    return s;
}

std::string describe(const SectionParams& p) {
    // Codes 1 to 3 (peaking and the two shelves) carry a gain; the code also indexes kEqTypeNames.
    const int t = static_cast<int>(p.type);
    std::string s = std::string(dsp::kEqTypeNames[t]) + " " + fmt(p.freq_Hz) + " Hz";
    if (t >= 1 && t <= 3) s += " " + fmt(p.gain_dB) + " dB";
    return s + " Q " + fmt(p.Q);
}

double clamp_noted(double v, double lo, double hi, const std::string& what, const std::string& unit,
                   std::vector<std::string>& problems) {
    // A value in range comes back unchanged and adds no problem.
    if (v >= lo && v <= hi) return v;
    // A value written at a limit by a tool with fewer digits (our own exports
    // of a converted Q) may land a hair outside it: that is the limit.
    const double tolerance = 1e-6 * std::max({std::fabs(lo), std::fabs(hi), 1.0});
    if (v >= lo - tolerance && v <= hi + tolerance) return std::clamp(v, lo, hi);
    // Anything further out is clamped all the same but reported, e.g. "frequency 25000 Hz is
    // outside 20 to 20000 Hz".
    problems.push_back(what + " " + fmt(v) + unit + " is outside " + fmt(lo) + " to " + fmt(hi) + unit);
    return std::clamp(v, lo, hi);
}

// The Q of a textbook shelf with slope S (1 = 12 dB/octave) at gain A.
std::optional<double> shelf_Q_from_slope(double slope_dB, double gain_dB) {
    // S = 1 means 12 dB/octave. At S = 1, x = 2 for any gain, so Q = 1/√2 ≈ 0.7071.
    const double S = slope_dB / 12.0, A = std::pow(10.0, gain_dB / 40.0);
    // The negated test also turns away a NaN slope.
    if (!(S > 0)) return std::nullopt;
    const double x = (A + 1 / A) * (1 / S - 1) + 2;
    // x falls to zero or below when the slope is too steep for the gain: at +12 dB this happens
    // once the slope passes about 60 dB/octave.
    if (!(x > 0)) return std::nullopt;
    return 1 / std::sqrt(x);
}

}  // namespace

int filter_block_sections(FilterBlock block) {
    switch (block) {
        case FilterBlock::Global: return kGlobalSections;
        case FilterBlock::MainLeft:
        case FilterBlock::MainRight: return kMainDriverSections;
        case FilterBlock::LineLeft:
        case FilterBlock::LineRight: return kLineDriverSections;
    }
    // Reached only for a value outside the named cases.
    return 0;
}

// Multiplies by 10^(gain/40): Q 1 at +6 dB becomes about 1.41. The reverse divides by the same
// factor, so a round trip returns the Q up to rounding.
double textbook_peak_Q_to_section(double Q, double gain_dB) { return Q * std::pow(10.0, gain_dB / 40.0); }
double section_peak_Q_to_textbook(double Q, double gain_dB) { return Q / std::pow(10.0, gain_dB / 40.0); }

FilterImport map_filters(const ParsedFilters& parsed, FilterBlock block, double fs) {
    FilterImport imp;
    imp.block = block;
    // Each section starts as a default SectionParams; sections no filter reaches keep that value.
    const int n = filter_block_sections(block);
    imp.sections.assign(static_cast<std::size_t>(n), SectionParams{});
    // The parser's notes are kept and later sorted together with this function's lines by source
    // line.
    imp.report = parsed.notes;
    // Index of the next free section; enabled, usable filters fill sections in source order.
    int next = 0;
    for (const SourceFilter& f : parsed.filters) {
        const std::string what = describe(f);
        if (!f.enabled) {
            imp.report.push_back({f.line, what + ": switched off; not imported"});
            continue;
        }
        if (f.kind == SourceKind::Other) {
            imp.report.push_back({f.line, what + ": no section of this type here; left out"});
            continue;
        }
        // The negated comparisons also turn away a NaN frequency or Q.
        if (!(f.freq_Hz > 0) || !(f.Q > 0) || !std::isfinite(f.gain_dB)) {
            imp.report.push_back({f.line, what + ": no defined response; left out"});
            continue;
        }
        if (next >= n) {
            imp.report.push_back({f.line, what + ": no section left (the block has " + std::to_string(n) +
                                              "); left out"});
            continue;
        }
        std::vector<std::string> problems;
        SectionParams p;
        // Codes 1 peaking, 2 low shelf, 3 high shelf, 4 lowpass, 5 highpass. Other was skipped
        // above, so the last branch means Highpass.
        p.type = f.kind == SourceKind::Peaking     ? 1
                 : f.kind == SourceKind::LowShelf  ? 2
                 : f.kind == SourceKind::HighShelf ? 3
                 : f.kind == SourceKind::Lowpass   ? 4
                                                   : 5;
        p.freq_Hz = clamp_noted(f.freq_Hz, kFreqMin, kFreqMax, "frequency", " Hz", problems);
        // Filters without a gain get 0 dB whatever the source says.
        p.gain_dB = has_gain(f.kind) ? clamp_noted(f.gain_dB, kGainMin, kGainMax, "gain", " dB", problems) : 0.0;
        double source_Q = f.Q;
        if (f.slope_dB) {
            const auto q = shelf_Q_from_slope(*f.slope_dB, f.gain_dB);
            // A slope too steep for its gain falls back to Q 10 (kQMax), and the report says so.
            source_Q = q.value_or(kQMax);
            problems.push_back("shelf given by slope " + fmt(*f.slope_dB) + " dB/octave" +
                               (q ? ", the same as Q " + fmt(*q) : " is too steep for its gain"));
        }
        double q = source_Q;
        // The conversion uses the clamped gain: a +15 dB peak at Q 1 is converted as +12 dB,
        // giving Q ≈ 1.995.
        if (f.kind == SourceKind::Peaking) q = textbook_peak_Q_to_section(source_Q, p.gain_dB);
        p.Q = clamp_noted(q, kQMin, kQMax, f.kind == SourceKind::Peaking ? "Q (in our peaking form)" : "Q", "",
                          problems);
        // After this line, next is the 1-based number of the section just filled, which the report
        // text below uses.
        imp.sections[static_cast<std::size_t>(next++)] = p;

        std::string differs;
        // textbook_section is given the source's unclamped frequency and gain, so the measured
        // difference shows what the clamping changed.
        if (f.freq_Hz < fs / 2) {
            const CoefSet source = textbook_section(f.kind, f.freq_Hz, f.gain_dB, source_Q, fs);
            const CoefSet ours = dsp::design_section(p.type, p.freq_Hz, p.gain_dB, p.Q, fs);
            const double d = max_difference_dB(source, ours, fs);
            if (d > kMatch_dB) differs = " (differs by up to " + fmt1(d) + " dB between 20 Hz and 20 kHz)";
        } else {
            problems.push_back("frequency at or above half the sample rate");
        }
        // A filter that needed no clamping and matches within 0.1 dB adds no report line.
        if (problems.empty() && differs.empty()) continue;
        std::string text = what + ": ";
        for (std::size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
        if (problems.empty()) text += "response differs";
        // The report ends with the section's number and its values, and adds the largest
        // difference when it is above 0.1 dB.
        text += "; nearest: section " + std::to_string(next) + " " + describe(p) + differs;
        imp.report.push_back({f.line, text});
    }
    // stable_sort keeps lines that share a source line in the order they were added, so parser
    // notes come before this function's lines. Lines numbered 0 sort first.
    std::stable_sort(imp.report.begin(), imp.report.end(),
                     [](const ReportLine& a, const ReportLine& b) { return a.line < b.line; });
    return imp;
}

FilterImport import_filters(std::string_view text, FilterFormat format, FilterBlock block, double fs) {
    const ParsedFilters parsed = parse_filters(text, format);
    FilterImport imp;
    imp.block = block;
    if (!parsed.error.empty()) {
        imp.error = parsed.error;
        return imp;
    }
    // Only files with no enabled filter are refused; everything else goes through map_filters.
    const bool any_on = std::any_of(parsed.filters.begin(), parsed.filters.end(),
                                    [](const SourceFilter& f) { return f.enabled; });
    if (!any_on) {
        // The parser's notes are kept, so the user still sees why lines were skipped.
        imp.error = parsed.filters.empty() ? "it holds no filter" : "it holds no filter that is switched on";
        imp.report = parsed.notes;
        return imp;
    }
    return map_filters(parsed, block, fs);
}

std::string report_text(const FilterImport& imp) {
    std::string out;
    for (const ReportLine& r : imp.report)
        out += (r.line > 0 ? "line " + std::to_string(r.line) + ": " : std::string()) + r.text + "\n";
    return out;
}

void apply_filter_import(SetupRecord& rec, const FilterImport& imp) {
    // eq_arrays points into rec's own arrays, so the writes below land directly in the record.
    const dsp::EqArrays a = dsp::eq_arrays(rec, eq_block(imp.block), right_side(imp.block));
    // Bounded by both counts, so an import with more or fewer sections than the block never writes
    // past either.
    for (int s = 0; s < a.sections && s < static_cast<int>(imp.sections.size()); ++s) {
        const SectionParams& p = imp.sections[static_cast<std::size_t>(s)];
        (*a.type)[s] = p.type;
        (*a.freq)[s] = p.freq_Hz;
        (*a.gain)[s] = p.gain_dB;
        (*a.Q)[s] = p.Q;
        // The table is designed at the record's own rate rec.Fs, not at the rate used to check the
        // import.
        a.table->set_section(s, dsp::design_section(p.type, p.freq_Hz, p.gain_dB, p.Q, rec.Fs));
    }
}

std::string linked_note(const SetupRecord& rec, FilterBlock block) {
    // Only a right-hand block of a linked pair gets the note.
    if ((block == FilterBlock::MainRight && rec.main_link) || (block == FilterBlock::LineRight && rec.line_link))
        return std::string(block == FilterBlock::MainRight ? "Main" : "Line") +
               " left and right are linked: the right outputs play the left equalizer until the link is switched off\n";
    return {};
}

std::vector<SectionParams> block_sections(const SetupRecord& rec, FilterBlock block) {
    // The loop below only reads through the arrays.
    const dsp::EqArrays a = dsp::eq_arrays(const_cast<SetupRecord&>(rec), eq_block(block), right_side(block));
    std::vector<SectionParams> out;
    for (int s = 0; s < a.sections; ++s) out.push_back({(*a.type)[s], (*a.freq)[s], (*a.gain)[s], (*a.Q)[s]});
    return out;
}

// ---------- export ----------

namespace {

// A section in the textbook terms the other tools use. Type codes without a
// name design as parametric sections, and are written as such.
struct TextbookFilter {
    dsp::EqType type;
    double freq, gain, Q;
};
TextbookFilter to_textbook(const SectionParams& p) {
    // The code is compared as a double. Only 0, 2, 3, 4 and 5 keep their own EqType; every other
    // code, 1 included, becomes Parametric.
    const double t = p.type;
    dsp::EqType type = dsp::EqType::Parametric;
    for (int i : {0, 2, 3, 4, 5})
        if (t == i) type = static_cast<dsp::EqType>(i);
    TextbookFilter f{type, p.freq_Hz, p.gain_dB, p.Q};
    // Puts the Q back into textbook form: section Q 1.41 at +6 dB gives about 1.0.
    if (type == dsp::EqType::Parametric) f.Q = section_peak_Q_to_textbook(p.Q, p.gain_dB);
    // Pass filters are written without gain.
    if (type == dsp::EqType::Lowpass || type == dsp::EqType::Highpass) f.gain = 0;
    return f;
}

std::string header_title(FilterBlock block) { return kFilterBlockTitles[static_cast<int>(block)]; }

std::string rew_block(const SetupRecord& rec, FilterBlock block) {
    // ZENT_VERSION is joined to the neighbouring string literals at compile time.
    std::string out = "Filter Settings file\n\nZent DSP " ZENT_VERSION "\n\nNotes: " + header_title(block) +
                      "; peaking filters in the textbook form\n\nEqualiser: Generic\n" + header_title(block) + "\n";
    int n = 0;
    for (const SectionParams& p : block_sections(rec, block)) {
        const TextbookFilter f = to_textbook(p);
        std::string num = std::to_string(++n);
        // A space pads numbers below 10, so "Filter  1:" lines up with "Filter 10:".
        std::string line = "Filter " + std::string(num.size() < 2 ? " " : "") + num + ": ";
        switch (f.type) {
            // Bypassed sections are still written, as None, so REW filter numbers match section
            // numbers.
            case dsp::EqType::Bypass: line += "ON  None"; break;
            case dsp::EqType::Parametric:
            case dsp::EqType::LowShelf:
            case dsp::EqType::HighShelf:
                line += std::string("ON  ") + (f.type == dsp::EqType::Parametric ? "PK " : f.type == dsp::EqType::LowShelf ? "LSQ" : "HSQ") +
                        "  Fc " + fmt(f.freq) + " Hz  Gain " + fmt(f.gain) + " dB  Q " + fmt(f.Q);
                break;
            case dsp::EqType::Lowpass:
            case dsp::EqType::Highpass:
                line += std::string("ON  ") + (f.type == dsp::EqType::Lowpass ? "LPQ" : "HPQ") + "  Fc " +
                        fmt(f.freq) + " Hz  Q " + fmt(f.Q);
                break;
        }
        out += line + "\n";
    }
    return out;
}

std::string apo_block(const SetupRecord& rec, FilterBlock block) {
    std::string out = "# Zent DSP " ZENT_VERSION ": " + header_title(block) + "\n";
    int n = 0;
    for (const SectionParams& p : block_sections(rec, block)) {
        const TextbookFilter f = to_textbook(p);
        // Unlike the REW form, bypassed sections are skipped and the written filters are numbered
        // 1, 2, 3 ... with no gaps.
        if (f.type == dsp::EqType::Bypass) continue;
        out += "Filter " + std::to_string(++n) + ": ON ";
        switch (f.type) {
            case dsp::EqType::Parametric:
            case dsp::EqType::LowShelf:
            case dsp::EqType::HighShelf:
                // This form writes shelves as LSC and HSC, where rew_block writes LSQ and HSQ.
                out += std::string(f.type == dsp::EqType::Parametric ? "PK" : f.type == dsp::EqType::LowShelf ? "LSC" : "HSC") +
                       " Fc " + fmt(f.freq) + " Hz Gain " + fmt(f.gain) + " dB Q " + fmt(f.Q) + "\n";
                break;
            // Covers Lowpass and Highpass, since Bypass was skipped above.
            default:
                out += std::string(f.type == dsp::EqType::Lowpass ? "LPQ" : "HPQ") + " Fc " + fmt(f.freq) + " Hz Q " +
                       fmt(f.Q) + "\n";
                break;
        }
    }
    return out;
}

// CamillaDSP Biquad filters of one block under `prefix`_1, _2, ...; returns their names.
std::vector<std::string> camilla_filters(const std::vector<SectionParams>& sections, const std::string& prefix,
                                         std::string& out) {
    std::vector<std::string> names;
    int n = 0;
    for (const SectionParams& p : sections) {
        // n also counts bypassed sections, so names keep the section number: main_left_3 stays
        // main_left_3 when section 2 is bypassed.
        ++n;
        const TextbookFilter f = to_textbook(p);
        if (f.type == dsp::EqType::Bypass) continue;
        const std::string name = prefix + "_" + std::to_string(n);
        names.push_back(name);
        // Indexed by the EqType value; slot 0 is never used because Bypass was skipped.
        static constexpr const char* kTypes[] = {"", "Peaking", "Lowshelf", "Highshelf", "Lowpass", "Highpass"};
        out += "  " + name + ":\n    type: Biquad\n    parameters:\n      type: " +
               kTypes[static_cast<int>(f.type)] + "\n      freq: " + fmt(f.freq) + "\n";
        if (f.type != dsp::EqType::Lowpass && f.type != dsp::EqType::Highpass) out += "      gain: " + fmt(f.gain) + "\n";
        out += "      q: " + fmt(f.Q) + "\n";
    }
    return names;
}

const char* block_prefix(FilterBlock b) {
    static constexpr const char* kPrefixes[] = {"global", "main_left", "main_right", "line_left", "line_right"};
    // Indexed by the FilterBlock value, in the order Global, MainLeft, MainRight, LineLeft,
    // LineRight.
    return kPrefixes[static_cast<int>(b)];
}

std::string biquad_header(double fs) {
    // exact() so the rate in the header reads back to the same double.
    return "# Zent DSP " ZENT_VERSION ": second-order sections at " + exact(fs) +
           " Hz, in cascade.\n# H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2): a0 = 1 is left out and "
           "a1, a2 carry the sign of the denominator (processors that add the feedback terms need -a1, -a2).\n";
}

std::string biquad_line(int n, const CoefSet& s) {
    return "biquad" + std::to_string(n) + ", b0=" + exact(s[kB0]) + ", b1=" + exact(s[kB1]) + ", b2=" +
           exact(s[kB2]) + ", a1=" + exact(s[kA1]) + ", a2=" + exact(s[kA2]) + "\n";
}

// Every table of the record designed again at rate fs.
SetupRecord designed_at(const SetupRecord& rec, double fs) {
    SetupRecord r = rec;
    // Works on a copy, so the caller's tables stay designed at their own rate.
    dsp::design_tables_at(r, fs);
    return r;
}

constexpr dsp::Output kOutputs[] = {dsp::Output::MainLeft, dsp::Output::MainRight, dsp::Output::LineLeft,
                                    dsp::Output::LineRight};
constexpr const char* kOutputTitles[] = {"Main left", "Main right", "Line left", "Line right"};
constexpr const char* kOutputNames[] = {"main_left", "main_right", "line_left", "line_right"};

// A table's rows as Free biquads, pass-through rows left out.
std::vector<std::string> camilla_free(const CoefTable& t, int first, int last, const std::string& prefix,
                                      std::string& out) {
    std::vector<std::string> names;
    for (int row = first; row <= last; ++row) {
        const CoefSet s = t.section(row);
        // Pass-through rows are skipped, and names count from the first row of the range: row
        // kCrossFirst becomes _1.
        if (s == kPassThrough) continue;
        const std::string name = prefix + "_" + std::to_string(row - first + 1);
        names.push_back(name);
        out += "  " + name + ":\n    type: Biquad\n    parameters:\n      type: Free\n      b0: " + exact(s[kB0]) +
               "\n      b1: " + exact(s[kB1]) + "\n      b2: " + exact(s[kB2]) + "\n      a1: " + exact(s[kA1]) +
               "\n      a2: " + exact(s[kA2]) + "\n";
    }
    return names;
}

std::string name_list(const std::vector<std::string>& names) {
    // {"a", "b"} gives "[a, b]"; an empty list gives "[]".
    std::string s = "[";
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
    return s + "]";
}

// The sections are taken from the copy redesigned at fs, while delays below use the record's own
// rate.
std::string camilla_design(const SetupRecord& rec, double fs) {
    const SetupRecord r = designed_at(rec, fs);
    std::string out = "# Zent DSP " ZENT_VERSION ": the whole two-way design as a CamillaDSP configuration.\n"
                      "# Outputs: 0 Main left, 1 Main right, 2 Line left, 3 Line right. Equalizers are textbook\n"
                      "# Biquads; crossovers and voicing are Free biquads designed at the sample rate below.\n"
                      "devices:\n  samplerate: " + exact(std::round(fs)) +
                      "\n  chunksize: 1024\n  capture:\n    type: Stdin\n    channels: 2\n    format: S32LE\n"
                      "  playback:\n    type: Stdout\n    channels: 4\n    format: S32LE\n";
    // Which input feeds the left and the right outputs.
    const int left_in = r.mono_mode == MonoMode::DualRight ? 1 : 0;
    // DualRight feeds both sides from input 1 and DualLeft both from input 0; any other mode is
    // stereo. Even outputs (0, 2) take the left input, odd ones the right.
    const int right_in = r.mono_mode == MonoMode::DualLeft ? 0 : 1;
    out += "mixers:\n  two_way:\n    channels:\n      in: 2\n      out: 4\n    mapping:\n";
    for (int o = 0; o < 4; ++o)
        out += "      - dest: " + std::to_string(o) + "\n        sources:\n          - channel: " +
               std::to_string(o % 2 == 0 ? left_in : right_in) + "\n            gain: 0\n            inverted: false\n";

    out += "filters:\n";
    const auto global = camilla_filters(block_sections(r, FilterBlock::Global), "global", out);
    const auto main_x = camilla_free(r.Cross_main_v, kCrossFirst, kCrossLast, "main_crossover", out);
    const auto line_x = camilla_free(r.Cross_line_v, kCrossFirst, kCrossLast, "line_crossover", out);
    const auto voicing = camilla_free(r.Eq_mainvoice_v, 0, kVoicingSections - 1, "voicing", out);
    std::vector<std::string> driver[4];
    driver[0] = camilla_filters(block_sections(r, FilterBlock::MainLeft), block_prefix(FilterBlock::MainLeft), out);
    // A linked right side reuses the left names, so no right filters are written and the right
    // output runs the left equalizer.
    driver[1] = r.main_link ? driver[0]
                            : camilla_filters(block_sections(r, FilterBlock::MainRight),
                                              block_prefix(FilterBlock::MainRight), out);
    driver[2] = camilla_filters(block_sections(r, FilterBlock::LineLeft), block_prefix(FilterBlock::LineLeft), out);
    driver[3] = r.line_link ? driver[2]
                            : camilla_filters(block_sections(r, FilterBlock::LineRight),
                                              block_prefix(FilterBlock::LineRight), out);
    const double gains[] = {r.main_left_gain, r.main_right_gain, r.line_left_gain, r.line_right_gain};
    const int delays[] = {r.main_left_delay, r.main_right_delay, r.line_left_delay, r.line_right_delay};
    const bool pols[] = {r.main_left_pol, r.main_right_pol, r.line_left_pol, r.line_right_pol};
    for (int o = 0; o < 4; ++o) {
        out += "  " + std::string(kOutputNames[o]) + "_gain:\n    type: Gain\n    parameters:\n      gain: " +
               fmt(gains[o]) + "\n      inverted: " + (pols[o] ? "true" : "false") + "\n";
        // Delays are whole samples of the amplifier's own rate.
        out += "  " + std::string(kOutputNames[o]) + "_delay:\n    type: Delay\n    parameters:\n      delay: " +
               exact(delays[o] * 1000.0 / rec.Fs) + "\n      unit: ms\n";
    }

    out += "pipeline:\n";
    // Global filters run on both inputs before the mixer. The step is left out when every global
    // section is bypassed.
    if (!global.empty()) out += "  - type: Filter\n    channels: [0, 1]\n    names: " + name_list(global) + "\n";
    out += "  - type: Mixer\n    name: two_way\n";
    for (int o = 0; o < 4; ++o) {
        // Each output runs, in order, its crossover, its driver equalizer, the voicing (main
        // outputs only), its gain and its delay.
        std::vector<std::string> names = o < 2 ? main_x : line_x;
        names.insert(names.end(), driver[o].begin(), driver[o].end());
        if (o < 2) names.insert(names.end(), voicing.begin(), voicing.end());
        names.push_back(std::string(kOutputNames[o]) + "_gain");
        names.push_back(std::string(kOutputNames[o]) + "_delay");
        out += "  - type: Filter\n    channels: [" + std::to_string(o) + "]\n    names: " + name_list(names) + "\n";
    }
    return out;
}

}  // namespace

std::string export_block(const SetupRecord& rec, FilterBlock block, FilterFormat format, double fs) {
    switch (format) {
        case FilterFormat::Rew: return rew_block(rec, block);
        case FilterFormat::Apo: return apo_block(rec, block);
        case FilterFormat::Camilla: {
            std::string out = "# Zent DSP " ZENT_VERSION ": " + header_title(block) +
                              " as CamillaDSP Biquad filters (peaking filters in the textbook form).\nfilters:\n";
            const std::string before = out;
            camilla_filters(block_sections(rec, block), block_prefix(block), out);
            // When every section is bypassed, an empty map is written so the filters key still
            // holds valid YAML.
            if (out == before) out += "  {}\n";
            return out;
        }
        case FilterFormat::Biquads: {
            std::string out = biquad_header(fs) + "# " + header_title(block) + "\n";
            int n = 0;
            for (const SectionParams& p : block_sections(rec, block))
                out += biquad_line(++n, dsp::design_section(p.type, p.freq_Hz, p.gain_dB, p.Q, fs));
            return out;
        }
    }
    return {};
}

std::string export_design(const SetupRecord& rec, FilterFormat format, double fs) {
    if (format == FilterFormat::Camilla) return camilla_design(rec, fs);
    // REW and APO have no whole-design form here, so they get an empty string.
    if (format != FilterFormat::Biquads) return {};
    const SetupRecord r = designed_at(rec, fs);
    std::string out = biquad_header(fs);
    for (int o = 0; o < 4; ++o) {
        out += "# " + std::string(kOutputTitles[o]) + "\n";
        int n = 0;
        // Rows of every block in each output's chain, numbered from 1 again for each output.
        for (const dsp::ChainBlock& b : dsp::output_chain(r, kOutputs[o]))
            for (int row = b.first; row <= b.last; ++row) out += biquad_line(++n, b.table->section(row));
    }
    return out;
}

}  // namespace zent::files
