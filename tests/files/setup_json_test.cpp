/*
 * Checks the conversion of a SetupRecord to JSON text and back. setup_to_json nests values under
 * outputs, links, crossovers and equalizer lists, and writes coded fields such as mono input,
 * crossover characteristic and type, and section types as names. setup_from_json updates a
 * caller's record and returns ok with a message. The tests export an edited record and read the
 * parsed JSON, import an export and compare whole records, and feed bad or hostile texts. Each bad
 * text must be refused with a short printable message, and the target record must stay equal to a
 * copy taken before the call.
 */
#include <algorithm>
#include "files/setup_json.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace zent {
namespace {

using Json = nlohmann::ordered_json;

// Starts from the defaults and changes at least one field in each group the exporter writes. The
// order fields hold indices, not orders: for Butterworth the index is the order minus one (4 is
// order 5), and for Linkwitz-Riley it is half the order minus one (3 is order 8), as the export
// test below reads back.
SetupRecord edited() {
    SetupRecord r = SetupRecord::defaults();
    r.main_left_gain = -2.5;
    r.line_right_gain = -20;
    r.main_right_delay = 100;
    r.line_left_delay = 2030;
    r.line_left_pol = true;
    r.main_link = false;
    r.mono_mode = MonoMode::DualLeft;
    r.Cross_char_main = 1;
    r.Cross_ord_main = 4;  // Butterworth order 5
    r.Cross_type_main = 1;
    r.Cross_freq_main = 2500;
    r.Cross_ord_line = 3;  // Linkwitz-Riley order 8
    r.Eq_glob_type_v[0] = 1;
    r.Eq_glob_freq_v[0] = 1000;
    r.Eq_glob_gain_v[0] = 3;
    r.Eq_glob_Q_v[0] = 2.5;
    r.Eq_main_right_type_v[7] = 5;
    r.Eq_line_left_type_v[5] = 2;
    // All voicing sections get the same type, gain and low frequency, because the export reads one
    // voicing type and one low_Hz for them all; differing sections could not survive the round
    // trip.
    for (int s = 0; s < kVoicingSections; ++s) {
        r.Eq_mainvoice_type_v[s] = 1;
        r.Eq_mainvoice_gain_v[s] = -4;
        r.Eq_mainvoice_freqlow_v[s] = 300;
    }
    return r;
}

// The export uses the filter order rather than the stored index, numbers equalizer sections from 1
// in lists with named types, and gives global_eq 6 sections and each main output 8.
TEST(SetupJson, ExportNamesOutputsTypesAndSections) {
    const Json j = Json::parse(files::setup_to_json(edited()));
    EXPECT_EQ(j["format"], "Zent DSP set-up");
    EXPECT_EQ(j["outputs"]["main_left"]["gain_dB"], -2.5);
    EXPECT_EQ(j["outputs"]["line_left"]["delay_samples"], 2030);
    EXPECT_EQ(j["links"]["main"], false);
    EXPECT_EQ(j["mono_input"], "Dual Left");
    EXPECT_EQ(j["crossovers"]["main"]["characteristic"], "Butterworth");
    EXPECT_EQ(j["crossovers"]["main"]["order"], 5);
    EXPECT_EQ(j["crossovers"]["main"]["type"], "Lowpass");
    EXPECT_EQ(j["crossovers"]["line"]["order"], 8);
    ASSERT_EQ(j["global_eq"].size(), 6u);
    EXPECT_EQ(j["global_eq"][0]["section"], 1);
    EXPECT_EQ(j["global_eq"][0]["type"], "Parametric");
    EXPECT_EQ(j["main_eq"]["right"].size(), 8u);
    EXPECT_EQ(j["main_eq"]["right"][7]["type"], "Highpass");
    EXPECT_EQ(j["line_eq"]["left"][5]["type"], "Low-shelf");
    EXPECT_EQ(j["voicing"]["type"], "Soft Voicing");
    EXPECT_EQ(j["voicing"]["low_Hz"], 300);
}

// Whole records are compared with ==, so any field the import skipped or changed shows up. The
// target starts from the defaults, and edited() moves every group away from them.
TEST(SetupJson, ImportOfAnExportGivesTheSameParameters) {
    const SetupRecord src = edited();
    SetupRecord r = SetupRecord::defaults();
    const auto res = files::setup_from_json(files::setup_to_json(src), r);
    ASSERT_TRUE(res.ok) << res.message;
    EXPECT_TRUE(r == src);
}

// Values outside the named codes still export, as plain numbers: a fractional type 1.5 and a
// characteristic 9. A crossover whose characteristic has no name gives its stored index as
// order_index, here the default 0, instead of an order.
TEST(SetupJson, OddCodesFromOldFilesAreShownAsNumbers) {
    SetupRecord r = SetupRecord::defaults();
    r.Eq_glob_type_v[1] = 1.5;
    r.Cross_char_line = 9;
    const Json j = Json::parse(files::setup_to_json(r));
    EXPECT_EQ(j["global_eq"][1]["type"], 1.5);
    EXPECT_EQ(j["crossovers"]["line"]["characteristic"], 9);
    EXPECT_EQ(j["crossovers"]["line"]["order_index"], 0);
}

// Import is a partial update. Keys left out keep the target's values, names match regardless of
// case ("butterworth"), and a number may stand for a coded value: mono_input 2 is DualRight.
TEST(SetupJson, KeysLeftOutKeepTheirValuesAndNamesIgnoreCase) {
    SetupRecord r = SetupRecord::defaults();
    const auto res = files::setup_from_json(
        R"({"crossovers": {"main": {"characteristic": "butterworth", "order": 3}},
            "mono_input": 2, "voicing": {"gain_dB": 6}})",
        r);
    ASSERT_TRUE(res.ok) << res.message;
    EXPECT_EQ(r.Cross_char_main, 1);
    // Butterworth order 3 is stored as index 2.
    EXPECT_EQ(r.Cross_ord_main, 2);
    // Neither key is in the text, so the defaults of 100 Hz and 10000 Hz remain.
    EXPECT_EQ(r.Cross_freq_main, 100);
    EXPECT_EQ(r.mono_mode, MonoMode::DualRight);
    // The single voicing gain reaches section 3, not only the first section.
    EXPECT_EQ(r.Eq_mainvoice_gain_v[3], 6);
    EXPECT_EQ(r.Eq_mainvoice_freqhigh_v[0], 10000);
}

// A refused input paired with a fragment its error message must contain.
struct Bad {
    const char* json;
    const char* says;
};

TEST(SetupJson, RefusesWhatTheEditorsWouldNotAllowAndChangesNothing) {
    // Limits seen here: main gains -12 to 12 dB and line gains -24 to 12. Delays are whole samples
    // 0 to 2030, and the main and line delays of one side together may not reach 2031 (1500 +
    // 531). Crossover frequencies are whole numbers from 20 to 20000 Hz. Q runs from 0.1 to 10,
    // and a global_eq section number must match its place in the list.
    const std::vector<Bad> cases = {
        {R"({"outputs": {)", "not valid JSON"},
        {R"([1, 2])", "must be an object"},
        {R"({"format": "something else"})", "\"format\""},
        {R"({"global_eq": 1})", "list of sections"},
        {R"({"global_eq": [{}, {}]})", "must list 6 sections"},
        {R"({"outputs": {"main_left": {"gain_db": 1}}})", "unknown key \"gain_db\""},
        {R"({"outputs": {"main_centre": {}}})", "unknown key \"main_centre\""},
        {R"({"outputs": {"main_left": {"gain_dB": 12.5}}})", "12.5 is outside -12 to 12"},
        {R"({"outputs": {"line_left": {"gain_dB": -24.5}}})", "outside -24 to 12"},
        {R"({"outputs": {"main_left": {"gain_dB": "3"}}})", "must be a number"},
        {R"({"outputs": {"main_left": {"delay_samples": 10.5}}})", "whole number"},
        {R"({"outputs": {"main_left": {"delay_samples": 1500}, "line_left": {"delay_samples": 531}}})", "add up to 2031"},
        {R"({"outputs": {"main_left": {"polarity_inverted": 1}}})", "true or false"},
        {R"({"mono_input": "Mono"})", "\"Stereo\", \"Dual Left\", \"Dual Right\""},
        {R"({"crossovers": {"main": {"order": 3}}})", "2, 4, 6 or 8"},
        {R"({"crossovers": {"line": {"characteristic": "Bessel"}}})", "\"Linkwitz-Riley\""},
        {R"({"crossovers": {"main": {"frequency_Hz": 19.5}}})", "outside 20 to 20000"},
        {R"({"crossovers": {"main": {"frequency_Hz": 150.5}}})", "whole number"},
        {R"({"crossovers": {"main": {"order": 2, "order_index": 0}}})", "not both"},
        {R"({"main_eq": {"left": [{}, {}, {}, {}, {}, {}, {}, {"type": "Notch"}]}})", "main_eq.left section 8"},
        {R"({"line_eq": {"right": [{}, {}, {}, {}, {}, {"Q": 0.05}]}})", "outside 0.1 to 10"},
        {R"({"global_eq": [{"section": 2}, {}, {}, {}, {}, {}]})", "must be 1"},
        {R"({"global_eq": [{"frequency_Hz": 25000}, {}, {}, {}, {}, {}]})", "outside 20 to 20000"},
        {R"({"voicing": {"type": 3}})", "\"Hard Voicing\""},
        // A type code names one type: only the list's whole codes.
        {R"({"global_eq": [{"type": 7}, {}, {}, {}, {}, {}]})", "global_eq section 1, \"type\": 7 is not one of"},
        {R"({"global_eq": [{}, {"type": 2.5}, {}, {}, {}, {}]})", "global_eq section 2, \"type\": 2.5 is not one of"},
        {R"({"line_eq": {"left": [{"type": -1}, {}, {}, {}, {}, {}]}})", "\"type\": -1 is not one of"},
        {R"({"voicing": {"type": 1.5}})", "\"type\": 1.5 is not one of"},
        {R"({"mono_input": 3})", "\"mono_input\": 3 is not one of"},
        {R"({"crossovers": {"main": {"type": 2}}})", "\"type\": 2 is not one of \"Highpass\", \"Lowpass\""},
        {R"({"crossovers": {"main": {"characteristic": 0, "order_index": 4}}})", "outside 0 to 3"},
        {R"({"outputs": {"main_right": {"delay_samples": -100}}})", "-100 is outside 0 to 2030"},
        {R"({"outputs": {"main_left": {"gain_dB": 40}}})", "40 is outside -12 to 12"},
    };
    // Each case gets a fresh default record. Comparing against before proves that a text refused
    // late did not write the keys it had already read.
    for (const Bad& c : cases) {
        SetupRecord r = SetupRecord::defaults();
        const SetupRecord before = r;
        const auto res = files::setup_from_json(c.json, r);
        EXPECT_FALSE(res.ok) << c.json;
        EXPECT_NE(res.message.find(c.says), std::string::npos) << c.json << " -> " << res.message;
        EXPECT_TRUE(r == before) << c.json;
    }
}


// Messages stay one short, printable line whatever the text holds.
TEST(SetupJson, RefusalsOfHostileTextAreOneShortPrintableLine) {
    // A key of 10 MiB (10u << 20 bytes) and a 5000-digit number with exponent 400 test size and
    // number limits; the message must still stay within 300 characters.
    const std::string long_key(10u << 20, 'k');
    const std::string long_number = std::string(5000, '9') + "e400";
    struct Hostile {
        std::string json;
        const char* says;
    };
    // Numbers beyond double range must be reported as overflow, and a key repeated within one
    // object is refused by name. Control bytes in a key appear as \x escapes, so the message stays
    // printable. Control bytes in values and the leading bytes 0xFF 0xFE are refused as not valid
    // JSON.
    const std::vector<Hostile> cases = {
        {R"({"voicing": {"gain_dB": 1e400}})", "number overflow"},
        {"[" + long_number + "]", "number overflow"},
        {R"({"voicing": {"gain_dB": -1e999}})", "number overflow"},
        {R"({"voicing": {"gain_dB": 1, "gain_dB": 2}})", "the key \"gain_dB\" is given twice"},
        {R"({"outputs": {}, "links": {}, "outputs": {}})", "the key \"outputs\" is given twice"},
        // The same key in two different objects is fine as far as the parser goes.
        {R"({"outputs": {"main_left": {"gain_dB": 40}, "main_right": {"gain_dB": 1}}})", "outside -12 to 12"},
        {"{\"" + long_key + "\": 1}", "unknown key \"kkkkkkkk"},
        {"{\"a\\u0001\\u001b[31m\": 1}", "unknown key \"a\\x01\\x1B[31m\""},
        {"{\"outputs\": \x01}", "not valid JSON"},
        {"{\"outputs\": \"" + std::string(1u << 20, 'x') + "\x02\"}", "not valid JSON"},
        {"\xFF\xFE{", "not valid JSON"},
    };
    for (const Hostile& c : cases) {
        SetupRecord r = SetupRecord::defaults();
        const SetupRecord before = r;
        files::LoadResult res;
        // A throw would fail the test rather than escape the loop. Only the first 60 characters
        // are traced, since some inputs are megabytes long.
        ASSERT_NO_THROW(res = files::setup_from_json(c.json, r)) << c.json.substr(0, 60);
        EXPECT_FALSE(res.ok);
        EXPECT_NE(res.message.find(c.says), std::string::npos) << res.message;
        EXPECT_LE(res.message.size(), 300u) << res.message.substr(0, 300);
        // Only bytes 0x20 to 0x7E may appear, so no newline, escape or non-ASCII byte from the
        // input reaches the message.
        EXPECT_TRUE(std::all_of(res.message.begin(), res.message.end(),
                                [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            << res.message;
        EXPECT_TRUE(r == before);
    }
    // The one that is valid apart from its range must not be refused for its keys.
    SetupRecord r = SetupRecord::defaults();
    // The same key in two sibling objects must pass, so the duplicate check works per object and
    // not per key name across the whole text.
    EXPECT_TRUE(files::setup_from_json(R"({"outputs": {"main_left": {"gain_dB": 1}, "main_right": {"gain_dB": 1}}})", r).ok);
}

}  // namespace
}  // namespace zent
