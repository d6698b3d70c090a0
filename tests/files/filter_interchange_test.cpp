// Filter interchange: each example file imported and compared with the
// textbook response its format describes, computed here from the analog
// prototypes at the bilinear-warped frequency; round trips through every
// format; the report; refused files; whole-design exports evaluated from the
// written text alone.
#include <cmath>
#include <complex>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/section.h"
#include "files/filter_interchange.h"
#include "files/setup_file.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

using files::FilterBlock;
using files::FilterFormat;
using cd = std::complex<double>;

// Pi to double precision, used for the frequency warping and the z-plane angles.
constexpr double kPi = 3.14159265358979323846;
// Tests run at the default rate unless a case chooses another.
constexpr double kFs = kFsDefault;

// The five filter shapes the textbook formulas below cover.
enum class Kind { Peak, LowShelf, HighShelf, Lowpass, Highpass };

// A filter as a textbook states it. slope > 0: a shelf given by its slope in dB/octave.
struct Textbook {
    Kind kind;
    // gain is ignored by Lowpass and Highpass. slope stays 0 unless the shelf is given by its
    // slope; in that case Q is derived from it.
    double f0, gain, Q, slope = 0;
};

// Level in dB of the textbook analog prototype, taken through a bilinear
// transform pre-warped at f0 (which is what a digital cookbook filter is).
double textbook_dB(const Textbook& t, double f, double fs) {
    // A = 10^(gain/40), so that A squared is the linear gain. Example: 6 dB gives A ≈ 1.413.
    const double A = std::pow(10.0, t.gain / 40.0), sA = std::sqrt(A);
    double Q = t.Q;
    // This converts a shelf slope in dB/octave to Q. Example: slope 12 gives 12/12 - 1 = 0, so Q =
    // 1/sqrt(2) ≈ 0.7071 for any gain. Slope 6 with 0 dB gain gives A = 1 and Q = 1/sqrt(4) = 0.5.
    if (t.slope > 0) Q = 1.0 / std::sqrt((A + 1.0 / A) * (12.0 / t.slope - 1.0) + 2.0);
    // Bilinear frequency warping, scaled so that s = j exactly at f = f0. Example: with f = f0 the
    // two tangents cancel.
    const cd s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * t.f0 / fs));
    cd h;
    switch (t.kind) {
        // At s = j the peak gives (jA/Q) / (j/(AQ)) = A², that is, exactly the stated gain at f0.
        case Kind::Peak: h = (s * s + s * (A / Q) + 1.0) / (s * s + s / (A * Q) + 1.0); break;
        case Kind::LowShelf: h = A * (s * s + s * (sA / Q) + A) / (A * s * s + s * (sA / Q) + 1.0); break;
        case Kind::HighShelf: h = A * (A * s * s + s * (sA / Q) + 1.0) / (s * s + s * (sA / Q) + A); break;
        case Kind::Lowpass: h = 1.0 / (s * s + s / Q + 1.0); break;
        case Kind::Highpass: h = s * s / (s * s + s / Q + 1.0); break;
    }
    return 20.0 * std::log10(std::abs(h));
}

// Level of raw coefficients, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
double biquad_dB(double b0, double b1, double b2, double a1, double a2, double f, double fs) {
    // z^-1 on the unit circle at angle -2πf/fs. Evaluating the transfer function there gives the
    // frequency response.
    const cd z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    return 20.0 * std::log10(std::abs((b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1)));
}

std::vector<double> audio_band() {
    std::vector<double> fs;
    // Steps through 24 points per octave from 20 Hz while at or below 20 kHz. That gives 240
    // points, and 20000 is then appended so the top edge is always checked.
    for (double f = 20.0; f <= 20000.0; f *= std::pow(2.0, 1.0 / 24.0)) fs.push_back(f);
    fs.push_back(20000.0);
    return fs;
}

double block_dB(SetupRecord& rec, FilterBlock block, double f) {
    // Maps the interchange block to the dsp block. Global maps to Global, and both main blocks map
    // to MainDriver. Both line blocks map to LineDriver. The right flag is true only for MainRight
    // and LineRight.
    const auto a = dsp::eq_arrays(rec, block == FilterBlock::Global                                          ? dsp::EqBlock::Global
                                       : block == FilterBlock::MainLeft || block == FilterBlock::MainRight ? dsp::EqBlock::MainDriver
                                                                                                           : dsp::EqBlock::LineDriver,
                                  block == FilterBlock::MainRight || block == FilterBlock::LineRight);
    // Sums every section of the block at the record's own rate, rec.Fs, not at kFs.
    return dsp::cascade_level_dB(*a.table, 0, a.sections - 1, f, rec.Fs);
}

std::string example(const std::string& name) { return test::read_file(std::string(ZENT_EXAMPLES_DIR) + "/" + name); }

// True when some report entry sits on the given line and contains the given text.
bool reports(const files::FilterImport& imp, int line, const std::string& says) {
    for (const auto& r : imp.report)
        if (r.line == line && r.text.find(says) != std::string::npos) return true;
    return false;
}

struct ExampleCase {
    const char* file;
    FilterFormat format;
    // The expected response is the sum of these filters' levels. Entries past them in the import
    // must contribute nothing.
    std::vector<Textbook> filters;  // every switched-on filter that maps, in file order
    std::vector<std::pair<int, std::string>> report;  // every line the report must hold
    // The exact size of the report, so that any unexpected entry also fails the test.
    std::size_t report_lines;
};

// The filters written in the example files, read off by hand.
const std::vector<ExampleCase> kExamples = {
    {"filters-rew.txt",
     FilterFormat::Rew,
     {{Kind::Peak, 48.5, -8.0, 4.2},
      {Kind::Peak, 209, -4.5, 3.943},
      {Kind::LowShelf, 80, 3.0, 0.707},
      {Kind::HighShelf, 8000, -2.5, 1 / std::sqrt(2.0)},
      {Kind::Peak, 1250, 2.5, 1.8}},
     {{13, "switched off; not imported"}},
     1},
    {"filters-apo.txt",
     FilterFormat::Apo,
     {{Kind::Peak, 50, -3.0, 10.0},
      {Kind::LowShelf, 105, -6.6, 0.7},
      {Kind::HighShelf, 6000, 2.0, 0, 6.0},
      {Kind::Peak, 2400, 4.0, std::sqrt(std::sqrt(2.0)) / (std::sqrt(2.0) - 1)},
      {Kind::Highpass, 30, 0, 0.5}},
     {{2, "\"Preamp: -6 dB\" is a gain"}, {5, "shelf given by slope 6 dB/octave"}, {8, "NO 3000 Hz: no section"}},
     3},
    {"filters-camilladsp.yml",
     FilterFormat::Camilla,
     {{Kind::Peak, 42, -7.5, 5.0},
      {Kind::LowShelf, 120, 4.0, 0, 6.0},
      {Kind::Peak, 3150, 2.0, 1.2},
      {Kind::HighShelf, 10000, -3.0, 0.8},
      {Kind::Highpass, 25, 0, 0.707}},
     {{22, "shelf given by slope 6 dB/octave"}, {48, "filter \"volume\" of type Gain is not an equalizer filter"}},
     2},
};

TEST(FilterImport, EachExampleInTheGlobalEqualizerPlaysWhatItsFormatDescribes) {
    for (const ExampleCase& c : kExamples) {
        SCOPED_TRACE(c.file);
        const std::string text = example(c.file);
        // Each example must be recognised from its text and file name, without a format being
        // given.
        EXPECT_EQ(files::guess_filter_format(text, c.file), c.format);
        const files::FilterImport imp = files::import_filters(text, c.format, FilterBlock::Global, kFs);
        ASSERT_EQ(imp.error, "");
        // The report must match the expected size exactly, not just contain the lines listed.
        EXPECT_EQ(imp.report.size(), c.report_lines) << files::report_text(imp);
        for (const auto& [line, says] : c.report) EXPECT_TRUE(reports(imp, line, says)) << line << " " << says << "\n" << files::report_text(imp);

        SetupRecord rec = SetupRecord::defaults();
        files::apply_filter_import(rec, imp);
        // Sections past the mapped filters must be type 0. The expected sum below leaves them out,
        // so they must add nothing.
        for (std::size_t s = c.filters.size(); s < imp.sections.size(); ++s) EXPECT_EQ(imp.sections[s].type, 0.0);
        double worst = 0;
        for (double f : audio_band()) {
            double expected = 0;
            // Levels in dB add along a cascade, so the expected curve is the sum of the textbook
            // levels.
            for (const Textbook& t : c.filters) expected += textbook_dB(t, f, kFs);
            worst = std::max(worst, std::fabs(block_dB(rec, FilterBlock::Global, f) - expected));
        }
        // The worst error over the whole audio band must stay under 0.1 dB.
        EXPECT_LT(worst, 0.1);
    }
}

// A textbook cut copied by its numbers into our peaking section would be
// narrower; the converted Q gives the same curve, at any rate.
TEST(FilterImport, TextbookPeaksAreConvertedNotCopied) {
    // kFsSlow is one of the three rates, so the Q conversion is checked at more than one sample
    // rate.
    for (double fs : {48000.0, kFsDefault, kFsSlow}) {
        for (const Textbook t : {Textbook{Kind::Peak, 100, -9, 2}, Textbook{Kind::Peak, 5000, 6, 0.7}}) {
            // to_string writes six decimals, so the line carries the textbook numbers to that
            // precision.
            const std::string line = "Filter 1: ON PK Fc " + std::to_string(t.f0) + " Hz Gain " + std::to_string(t.gain) +
                                     " dB Q " + std::to_string(t.Q) + "\n";
            // A lone textbook peak maps cleanly, so the report must stay empty.
            const auto imp = files::import_filters(line, FilterFormat::Apo, FilterBlock::LineRight, fs);
            ASSERT_EQ(imp.error, "");
            EXPECT_TRUE(imp.report.empty()) << files::report_text(imp);
            const auto& p = imp.sections[0];
            double converted = 0, copied = 0;
            for (double f : audio_band()) {
                if (f >= fs / 2) break;
                const double want = textbook_dB(t, f, fs);
                // converted designs the section from the imported parameters. copied uses the
                // textbook numbers directly, without converting Q.
                converted = std::max(converted, std::fabs(dsp::section_level_dB(dsp::design_section(1, p.freq_Hz, p.gain_dB, p.Q, fs), f, fs) - want));
                copied = std::max(copied, std::fabs(dsp::section_level_dB(dsp::design_section(1, t.f0, t.gain, t.Q, fs), f, fs) - want));
            }
            // Only the converted section matches the textbook curve (within 0.01 dB). The copied
            // one misses it by more than 0.5 dB somewhere in the band.
            EXPECT_LT(converted, 0.01) << fs;
            EXPECT_GT(copied, 0.5) << fs;
        }
    }
}

// Designs with every section type and both signs of gain, all blocks.
SetupRecord varied_design() {
    SetupRecord rec = SetupRecord::defaults();
    // Section types 0 to 5 appear, with gains of both signs. The last three entries sit at the
    // edges of the gain, Q and frequency ranges.
    const files::SectionParams kinds[] = {{1, 63, -9.5, 6.3}, {2, 120, 4, 0.6},  {3, 9000, -3.5, 1.2}, {0, 1000, 0, 1},
                                          {4, 18000, 0, 0.8}, {5, 35, 0, 0.55}, {1, 2500, 7.25, 0.4}, {1, 800, -12, 10},
                                          {1, 20000, 12, 0.1}};  // limits whose converted Q is not exact in 7 digits
    // k keeps counting across blocks, so each block starts its cycle at a different entry.
    int k = 0;
    for (FilterBlock b : {FilterBlock::Global, FilterBlock::MainLeft, FilterBlock::MainRight, FilterBlock::LineLeft,
                          FilterBlock::LineRight}) {
        files::FilterImport imp;
        imp.block = b;
        // Each block is filled up to its own section count, taking entries from the list in turn.
        for (int s = 0; s < files::filter_block_sections(b); ++s) imp.sections.push_back(kinds[(k++) % std::size(kinds)]);
        files::apply_filter_import(rec, imp);
    }
    // Unlinking keeps the right-side equalizers independent of the left ones, so each block
    // round-trips on its own.
    rec.main_link = rec.line_link = false;
    return rec;
}

TEST(FilterExport, EveryBlockRoundTripsThroughEachFormatWithin0_1dB) {
    const SetupRecord design = varied_design();
    for (FilterFormat format : {FilterFormat::Rew, FilterFormat::Apo, FilterFormat::Camilla}) {
        for (FilterBlock b : {FilterBlock::Global, FilterBlock::MainLeft, FilterBlock::MainRight, FilterBlock::LineLeft,
                              FilterBlock::LineRight}) {
            SCOPED_TRACE(std::string(files::kFilterFormatNames[static_cast<int>(format)]) + " " +
                         files::kFilterBlockNames[static_cast<int>(b)]);
            const std::string text = files::export_block(design, b, format, kFs);
            // Each export must be recognised as its own format, even under a neutral .txt name.
            EXPECT_EQ(files::guess_filter_format(text, "x.txt"), format == FilterFormat::Apo ? FilterFormat::Apo : format);
            const auto imp = files::import_filters(text, format, b, kFs);
            ASSERT_EQ(imp.error, "") << text;
            // A design built from values inside the ranges must re-import with no report at all.
            EXPECT_TRUE(imp.report.empty()) << files::report_text(imp) << text;
            SetupRecord back = SetupRecord::defaults();
            files::apply_filter_import(back, imp);
            // A copy is needed because block_dB takes a non-const record.
            SetupRecord original = design;
            double worst = 0;
            for (double f : audio_band())
                worst = std::max(worst, std::fabs(block_dB(back, b, f) - block_dB(original, b, f)));
            EXPECT_LT(worst, 0.1);
        }
    }
}

struct ReportCase {
    const char* name;
    FilterFormat format;
    std::string text;
    FilterBlock block;
    int line;
    std::string says;
};

TEST(FilterImport, TheReportNamesEveryFilterThatDidNotMapWithItsNearestMapping) {
    const std::string seven_peaks = [] {
        std::string s;
        for (int i = 1; i <= 7; ++i) s += "Filter " + std::to_string(i) + ": ON PK Fc " + std::to_string(100 * i) + " Hz Gain -2 dB Q 1\n";
        return s;
    }();
    // Each case gives the line number and the text its report entry must contain. Values outside a
    // range are clamped to the nearest limit. Example: Q 8 at 12 dB becomes 15.9621 in peaking
    // form, so it is clamped to 10.
    const std::vector<ReportCase> cases = {
        {"more filters than sections", FilterFormat::Apo, seven_peaks, FilterBlock::Global, 7,
         "PK 700 Hz -2 dB Q 1: no section left (the block has 6); left out"},
        {"gain beyond the editors' range", FilterFormat::Rew, "Filter  1: ON  PK       Fc     209 Hz  Gain -33.9 dB  Q 3.943\n",
         FilterBlock::Global, 1, "gain -33.9 dB is outside -12 to 12 dB; nearest: section 1 Parametric 209 Hz -12 dB Q 1.976181 (differs by up to"},
        {"Q beyond range once converted", FilterFormat::Apo, "Filter 1: ON PK Fc 1000 Hz Gain 12 dB Q 8\n",
         FilterBlock::MainLeft, 1, "Q (in our peaking form) 15.9621 is outside 0.1 to 10; nearest: section 1 Parametric 1000 Hz 12 dB Q 10 (differs by up to"},
        {"frequency below 20 Hz", FilterFormat::Apo, "Filter 1: ON HPQ Fc 10 Hz Q 0.7\n", FilterBlock::Global, 1,
         "frequency 10 Hz is outside 20 to 20000 Hz; nearest: section 1 Highpass 20 Hz Q 0.7 (differs by up to"},
        {"a type we have not", FilterFormat::Rew, "Filter  1: ON  AP       Fc     500 Hz\nFilter  2: ON  PK Fc 100 Hz Gain 1 dB Q 1\n",
         FilterBlock::Global, 1, "AP 500 Hz: no section of this type here; left out"},
        {"an unknown type", FilterFormat::Apo, "Filter 1: ON XQ Fc 500 Hz\nFilter 2: ON PK Fc 100 Hz Gain 1 dB Q 1\n",
         FilterBlock::Global, 1, "unknown filter type \"XQ\""},
        {"an unknown line", FilterFormat::Apo, "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n\nLoudness: on\n",
         FilterBlock::Global, 3, "not understood: \"Loudness: on\""},
        {"an unknown field", FilterFormat::Apo, "Filter 1: ON PK Fc 100 Hz Gain 1 dB Width 3\nFilter 2: ON PK Fc 1 Hz Gain 1 dB Q 1\n",
         FilterBlock::Global, 1, "unknown field \"Width\""},
        {"a shelf by slope", FilterFormat::Apo, "Filter: ON LSC 12 dB Fc 300 Hz Gain 5 dB\n", FilterBlock::Global, 1,
         "shelf given by slope 12 dB/octave, the same as Q 0.7071068; nearest: section 1 Low-shelf 300 Hz 5 dB Q 0.7071068"},
        {"a free biquad", FilterFormat::Camilla,
         "filters:\n  a:\n    type: Biquad\n    parameters:\n      type: Free\n      b0: 1\n  b:\n    type: Biquad\n"
         "    parameters: {type: Peaking, freq: 100, gain: 2, q: 1}\n",
         FilterBlock::Global, 3, "Free: no section of this type here"},
        {"a biquad without its gain", FilterFormat::Camilla,
         "filters:\n  a:\n    type: Biquad\n    parameters: {type: Peaking, freq: 100, q: 1}\n  b:\n    type: Biquad\n"
         "    parameters: {type: Peaking, freq: 100, gain: 2, q: 1}\n",
         FilterBlock::Global, 3, "filter \"a\" (Peaking) lacks gain; not read"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // None of these inputs is refused as a whole; each one only adds report entries.
        const auto imp = files::import_filters(c.text, c.format, c.block, kFs);
        ASSERT_EQ(imp.error, "");
        EXPECT_TRUE(reports(imp, c.line, c.says)) << files::report_text(imp);
    }
}

TEST(FilterImport, DecimalCommasAreRead) {
    // Commas are read as decimal points, and "kHz" scales the frequency. "2,5 kHz" must become
    // 2500 Hz.
    const auto imp = files::import_filters("Filter 1: ON PK Fc 1234,5 Hz Gain -3,5 dB Q 1,25\nFilter 2: ON LSC Fc 2,5 kHz Gain 1 dB Q 0,5\n",
                                           FilterFormat::Apo, FilterBlock::Global, kFs);
    ASSERT_EQ(imp.error, "");
    EXPECT_DOUBLE_EQ(imp.sections[0].freq_Hz, 1234.5);
    EXPECT_DOUBLE_EQ(imp.sections[0].gain_dB, -3.5);
    // The peak's Q goes through the textbook-to-section conversion at its own gain of -3.5 dB.
    EXPECT_NEAR(imp.sections[0].Q, files::textbook_peak_Q_to_section(1.25, -3.5), 1e-12);
    EXPECT_DOUBLE_EQ(imp.sections[1].freq_Hz, 2500);
    // The low shelf's Q of 0.5 is kept as given.
    EXPECT_DOUBLE_EQ(imp.sections[1].Q, 0.5);
}

TEST(FilterImport, FilesWithoutFiltersAndHugeFilesAreRefused) {
    // Each case must refuse the whole file. Only the start of the error is compared with the
    // expected text.
    const struct {
        const char* name;
        FilterFormat format;
        std::string text;
        std::string says;
    } cases[] = {
        {"empty", FilterFormat::Apo, "", "it holds no filter"},
        {"comments only", FilterFormat::Apo, "# nothing\n\n# here\n", "it holds no filter"},
        {"REW header and None lines", FilterFormat::Rew, "Filter Settings file\n\nNotes:\n\nFilter  1: ON  None\nFilter  2: ON  None\n",
         "it holds no filter"},
        {"every filter off", FilterFormat::Rew, "Filter Settings file\nFilter  1: OFF PK Fc 100 Hz Gain 2 dB Q 1\n",
         "it holds no filter that is switched on"},
        {"preamp only", FilterFormat::Apo, "Preamp: -3 dB\n", "it holds no filter"},
        {"too large", FilterFormat::Apo, std::string(files::kMaxFilterFileBytes + 1, '#'), "it is larger than 1 MB"},
        {"YAML that does not parse", FilterFormat::Camilla, "filters:\n  a: [1, 2\n", "not a valid YAML file (line"},
        {"YAML without filters", FilterFormat::Camilla, "devices:\n  samplerate: 48000\n", "it has no \"filters\" section"},
        {"YAML with only a gain", FilterFormat::Camilla, "filters:\n  g:\n    type: Gain\n    parameters: {gain: 1}\n",
         "it holds no filter"},
        {"not a list at all", FilterFormat::Camilla, "just words\n", "it has no \"filters\" section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto imp = files::import_filters(c.text, c.format, FilterBlock::Global, kFs);
        // A prefix comparison, so details that follow, such as a YAML line number, may vary.
        EXPECT_EQ(imp.error.substr(0, c.says.size()), c.says) << imp.error;
    }
}

// ---------- whole designs, evaluated from the written text alone ----------

double camilla_filter_dB(const YAML::Node& filter, double f, double fs, double& gain_dB) {
    // Returns the level of one CamillaDSP filter at f. A Gain filter adds its dB to gain_dB and
    // returns 0, and a Delay returns 0. A Free biquad is evaluated from its coefficients, and any
    // other biquad from the textbook formula.
    const std::string type = filter["type"].as<std::string>();
    const YAML::Node p = filter["parameters"];
    if (type == "Gain") {
        gain_dB += p["gain"].as<double>();
        return 0;
    }
    if (type == "Delay") return 0;
    EXPECT_EQ(type, "Biquad");
    const std::string kind = p["type"].as<std::string>();
    if (kind == "Free")
        return biquad_dB(p["b0"].as<double>(), p["b1"].as<double>(), p["b2"].as<double>(), p["a1"].as<double>(),
                         p["a2"].as<double>(), f, fs);
    const std::map<std::string, Kind> kinds = {{"Peaking", Kind::Peak},    {"Lowshelf", Kind::LowShelf},
                                               {"Highshelf", Kind::HighShelf}, {"Lowpass", Kind::Lowpass},
                                               {"Highpass", Kind::Highpass}};
    // A missing gain is taken as 0 dB, which suits the lowpass and highpass entries.
    return textbook_dB({kinds.at(kind), p["freq"].as<double>(), p["gain"] ? p["gain"].as<double>() : 0.0,
                        p["q"].as<double>()},
                       f, fs);
}

TEST(FilterExport, WholeDesignAsCamillaPipelinePlaysEveryOutputAsTheToolShowsIt) {
    SetupRecord rec = varied_design();
    rec.main_link = true;  // the right main output plays the left equalizer
    rec.Cross_char_main = 0, rec.Cross_ord_main = 1, rec.Cross_type_main = 0, rec.Cross_freq_main = 1800;
    rec.Cross_char_line = 1, rec.Cross_ord_line = 2, rec.Cross_type_line = 1, rec.Cross_freq_line = 1800;
    rec.Eq_mainvoice_type_v[0] = 1, rec.Eq_mainvoice_gain_v[0] = -4;
    rec.main_left_gain = -2.5, rec.line_right_gain = 3;
    // The delay is given in samples at the default rate. It must be exported in milliseconds as
    // 519 × 1000 / kFsDefault at both export rates.
    rec.main_right_delay = 519, rec.line_left_pol = true;
    rec.mono_mode = MonoMode::DualLeft;
    dsp::design_all(rec, 0);

    for (double fs : {kFsDefault, 96000.0}) {
        SCOPED_TRACE(fs);
        const YAML::Node root = YAML::Load(files::export_design(rec, FilterFormat::Camilla, fs));
        // The exported sample rate is the requested rate rounded to a whole number.
        EXPECT_EQ(root["devices"]["samplerate"].as<double>(), std::round(fs));
        const YAML::Node filters = root["filters"], pipeline = root["pipeline"];
        const YAML::Node mapping = root["mixers"]["two_way"]["mapping"];
        // In Dual Left mode, all four mixer outputs take input channel 0.
        for (int o = 0; o < 4; ++o) EXPECT_EQ(mapping[o]["sources"][0]["channel"].as<int>(), 0);  // Dual Left

        SetupRecord at = rec;
        // The tables are redesigned at the export rate, so the tool's levels are compared with the
        // export at the same rate.
        dsp::design_tables_at(at, fs);

        // The expected gain steps per output, taken from the settings above: main left -2.5 dB and
        // line right 3 dB.
        const double gains[] = {-2.5, 0, 0, 3};
        double worst = 0;
        for (double f : audio_band()) {
            double global = 0, unused = 0;
            std::vector<double> out(4, 0.0), gain(4, 0.0);
            for (const YAML::Node& step : pipeline) {
                if (step["type"].as<std::string>() != "Filter") continue;
                const auto channels = step["channels"].as<std::vector<int>>();
                for (const auto& name : step["names"].as<std::vector<std::string>>()) {
                    // A step on two channels is counted as the global equalizer and applied to
                    // every output. A one-channel step belongs to that output alone, and its Gain
                    // filters add to that output's gain.
                    if (channels.size() == 2) global += camilla_filter_dB(filters[name], f, fs, unused);
                    else out[static_cast<std::size_t>(channels[0])] += camilla_filter_dB(filters[name], f, fs, gain[static_cast<std::size_t>(channels[0])]);
                }
            }
            for (int o = 0; o < 4; ++o) {
                EXPECT_DOUBLE_EQ(gain[static_cast<std::size_t>(o)], gains[o]);
                const double tool = dsp::channel_total_dB(at, static_cast<dsp::Output>(o), f);
                // Gain filters return 0 dB in this sum, so only filter levels are compared with
                // the tool. The gains are checked separately above.
                worst = std::max(worst, std::fabs(global + out[static_cast<std::size_t>(o)] - tool));
            }
        }
        EXPECT_LT(worst, 0.1);
        // The delay is checked against the default rate even when the export rate is 96000.
        EXPECT_NEAR(filters["main_right_delay"]["parameters"]["delay"].as<double>(), 519 * 1000.0 / kFsDefault, 1e-9);
        EXPECT_EQ(filters["main_right_delay"]["parameters"]["unit"].as<std::string>(), "ms");
        EXPECT_TRUE(filters["line_left_gain"]["parameters"]["inverted"].as<bool>());
        EXPECT_FALSE(filters["main_left_gain"]["parameters"]["inverted"].as<bool>());
    }
}

TEST(FilterExport, BiquadListsCarryEveryOutputExactlyWithTheirSignConventionNamed) {
    SetupRecord rec = varied_design();
    // An order-4 main crossover at 2200 Hz adds more biquads to the main outputs.
    rec.Cross_char_main = 1, rec.Cross_ord_main = 4, rec.Cross_freq_main = 2200;
    dsp::design_all(rec, 0);
    const std::string text = files::export_design(rec, FilterFormat::Biquads, kFsDefault);
    // The text must state that the coefficients are normalised to a0 = 1, with the a-terms added
    // in the denominator.
    EXPECT_NE(text.find("(1 + a1 z^-1 + a2 z^-2)"), std::string::npos);
    EXPECT_NE(text.find("a0 = 1"), std::string::npos);

    std::map<std::string, std::vector<std::array<double, 5>>> outputs;
    std::string current;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A "# " heading with no ':' or '=' starts a new output group. Comment lines carrying
        // settings do not start a group.
        if (line.rfind("# ", 0) == 0 && line.find(':') == std::string::npos && line.find('=') == std::string::npos) current = line.substr(2);
        if (line.rfind("biquad", 0) != 0) continue;
        std::array<double, 5> c{};
        // All five coefficients must parse. %*d skips the biquad's index.
        ASSERT_EQ(std::sscanf(line.c_str(), "biquad%*d, b0=%lf, b1=%lf, b2=%lf, a1=%lf, a2=%lf", &c[0], &c[1], &c[2], &c[3], &c[4]), 5) << line;
        outputs[current].push_back(c);
    }
    const char* titles[] = {"Main left", "Main right", "Line left", "Line right"};
    for (int o = 0; o < 4; ++o) {
        ASSERT_TRUE(outputs.count(titles[o])) << text.substr(0, 400);
        for (double f : {30.0, 440.0, 2200.0, 15000.0}) {
            double sum = 0;
            for (const auto& c : outputs[titles[o]]) sum += biquad_dB(c[0], c[1], c[2], c[3], c[4], f, kFsDefault);
            // 1e-6 dB: the written coefficients must reproduce the tool's totals almost exactly,
            // not just within a tolerance.
            EXPECT_NEAR(sum, dsp::channel_total_dB(rec, static_cast<dsp::Output>(o), f), 1e-6) << titles[o] << " " << f;
        }
    }
    // One block at another rate: its sections designed at that rate.
    const std::string block = files::export_block(rec, FilterBlock::Global, FilterFormat::Biquads, 48000);
    EXPECT_NE(block.find("at 48000 Hz"), std::string::npos);
    // One line per global section plus three other lines.
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n') - 3, kGlobalSections);
}

}  // namespace
}  // namespace zent
