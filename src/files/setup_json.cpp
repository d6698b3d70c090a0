/*
 * Converts a SetupRecord to and from JSON text of named parameters. Export walks fixed tables of
 * member pointers for the outputs and equalizer banks, and writes each code as its name where the
 * code has one. Import parses with a callback that refuses repeated keys. It then walks the same
 * tables through Obj, which refuses unknown keys, wrong types and out-of-range values and names
 * the place of each fault. Every fault is thrown as Bad and turned into a LoadResult in
 * setup_from_json, which reads into a copy so the caller's record changes only after the whole
 * text has been read.
 */
#include "files/setup_json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "dsp/crossover.h"
#include "dsp/section.h"
#include "dsp/voicing.h"
#include "model/limits.h"
#include "model/numbers.h"
#include "model/output_stage.h"

namespace zent::files {

namespace {

using Json = nlohmann::ordered_json;

// The position in this list is the mono mode code: name i is written for code i and read back as
// code i.
constexpr const char* kMonoNames[] = {"Stereo", "Dual Left", "Dual Right"};

// Limits of the editors and the main window.
using limits::kEqGainMax, limits::kEqGainMin, limits::kFreqMax, limits::kFreqMin, limits::kQMax, limits::kQMin;
// Main and Line have their own lowest gain but share the highest; each row of kOutputs carries the
// pair for its channel.
constexpr double kMainGainMin = stage::gain_min(stage::Channel::Main), kMainGainMax = stage::kGainMax;
constexpr double kLineGainMin = stage::gain_min(stage::Channel::Line), kLineGainMax = stage::kGainMax;
// This limit applies to a single delay and also to the Main plus Line sum of one side, which
// read_all checks.
constexpr int kMaxDelay = stage::kMaxDelaySum;

// Describes one output by member pointers, so export and import loop over kOutputs instead of
// naming each field. key is both the JSON key and part of the place named in messages.
struct OutputRef {
    const char* key;
    double SetupRecord::*gain;
    std::int16_t SetupRecord::*delay;
    bool SetupRecord::*pol;
    double gain_min;
    double gain_max;
};
// The order of these rows is the order of the keys written under "outputs", since the ordered JSON
// type keeps insertion order.
const OutputRef kOutputs[] = {
    {"main_left", &SetupRecord::main_left_gain, &SetupRecord::main_left_delay, &SetupRecord::main_left_pol, kMainGainMin, kMainGainMax},
    {"main_right", &SetupRecord::main_right_gain, &SetupRecord::main_right_delay, &SetupRecord::main_right_pol, kMainGainMin, kMainGainMax},
    {"line_left", &SetupRecord::line_left_gain, &SetupRecord::line_left_delay, &SetupRecord::line_left_pol, kLineGainMin, kLineGainMax},
    {"line_right", &SetupRecord::line_right_gain, &SetupRecord::line_right_delay, &SetupRecord::line_right_pol, kLineGainMin, kLineGainMax},
};

// An equalizer bank is four parallel per-section arrays plus the number of leading sections that
// are exported and must be listed on import.
struct EqRef {
    ParamArray SetupRecord::*gain;
    ParamArray SetupRecord::*Q;
    ParamArray SetupRecord::*freq;
    ParamArray SetupRecord::*type;
    int sections;
};
constexpr EqRef kGlobal{&SetupRecord::Eq_glob_gain_v, &SetupRecord::Eq_glob_Q_v, &SetupRecord::Eq_glob_freq_v,
                        &SetupRecord::Eq_glob_type_v, kGlobalSections};
constexpr EqRef kMainLeft{&SetupRecord::Eq_main_left_gain_v, &SetupRecord::Eq_main_left_Q_v,
                          &SetupRecord::Eq_main_left_freq_v, &SetupRecord::Eq_main_left_type_v, kMainDriverSections};
constexpr EqRef kMainRight{&SetupRecord::Eq_main_right_gain_v, &SetupRecord::Eq_main_right_Q_v,
                           &SetupRecord::Eq_main_right_freq_v, &SetupRecord::Eq_main_right_type_v,
                           kMainDriverSections};
constexpr EqRef kLineLeft{&SetupRecord::Eq_line_left_gain_v, &SetupRecord::Eq_line_left_Q_v,
                          &SetupRecord::Eq_line_left_freq_v, &SetupRecord::Eq_line_left_type_v, kLineDriverSections};
constexpr EqRef kLineRight{&SetupRecord::Eq_line_right_gain_v, &SetupRecord::Eq_line_right_Q_v,
                           &SetupRecord::Eq_line_right_freq_v, &SetupRecord::Eq_line_right_type_v,
                           kLineDriverSections};

// A code as its name when it has one, otherwise as the number it is, so an
// odd value from an old file is shown rather than hidden.
Json code_json(double code, std::span<const char* const> names) {
    // Only a whole code inside the list is named. With three names, 1.0 becomes names[1], while
    // 1.5, -1 or 3 stay numbers. The floor test keeps a fractional code from being truncated onto
    // a name.
    if (code >= 0 && code < static_cast<double>(names.size()) && code == std::floor(code))
        return names[static_cast<std::size_t>(code)];
    return code;
}

// ---- export ----------------------------------------------------------------

Json eq_json(const SetupRecord& r, const EqRef& e) {
    Json list = Json::array();
    for (int s = 0; s < e.sections; ++s) {
        Json sec;
        // Sections are numbered from 1 in the text but indexed from 0 here; read_eq checks the
        // same numbering.
        sec["section"] = s + 1;
        sec["type"] = code_json((r.*e.type)[s], dsp::kEqTypeNames);
        sec["frequency_Hz"] = (r.*e.freq)[s];
        sec["gain_dB"] = (r.*e.gain)[s];
        sec["Q"] = (r.*e.Q)[s];
        list.push_back(std::move(sec));
    }
    return list;
}

// The order is written as its value only when both the characteristic and the stored index are
// inside the known lists. Otherwise the raw index goes out as "order_index", which read_crossover
// also accepts.
Json crossover_json(std::uint8_t ch, std::uint8_t type, std::uint8_t ord, std::int16_t freq) {
    Json c;
    c["characteristic"] = code_json(ch, dsp::kCrossCharNames);
    c["type"] = code_json(type, dsp::kCrossTypeNames);
    if (ch < std::size(dsp::kCrossCharNames) && ord < dsp::order_list_size(ch))
        c["order"] = dsp::order_from_index(ch, ord);
    else
        c["order_index"] = ord;
    c["frequency_Hz"] = freq;
    return c;
}

// ---- import ----------------------------------------------------------------

struct Bad {
    std::string message;
};

// Text from the file as it may stand in a one-line message: printable ASCII
// as it is, every other byte as \xNN, and no more than `max` bytes of it.
std::string excerpt(std::string_view text, std::size_t max = 40) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // For example, a tab followed by "ab" gives \x09ab. A 50-byte text gives its first 40 bytes
    // followed by "...", which is added after the cut and not counted in max.
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > max) out += "...";
    return out;
}

// Refuses a key given twice in one object, which the parser would otherwise
// settle silently in favour of the last.
class DuplicateKeys {
public:
    // The parser calls this for every event; returning true keeps every value. A refusal is a
    // thrown Bad that leaves Json::parse and is caught in setup_from_json. A key event arrives one
    // level deeper than the start of its object, so keys seen at depth d are checked against
    // seen_[d - 1].
    bool operator()(int depth, nlohmann::json::parse_event_t event, Json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        const auto level = static_cast<std::size_t>(depth);
        if (event == Event::object_start) {
            if (seen_.size() <= level) seen_.resize(level + 1);
            // A new object at a depth starts that depth's set afresh, so sibling objects may
            // repeat each other's keys. A nested object uses a deeper set and leaves its parent's
            // keys in place.
            seen_[level].clear();
        } else if (event == Event::key && level >= 1 && level <= seen_.size()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            if (!seen_[level - 1].insert(key).second)
                throw Bad{"the key \"" + excerpt(key) + "\" is given twice in one object."};
        }
        return true;
    }

private:
    // Holds one set of keys per open nesting depth, grown when a deeper object starts.
    std::vector<std::set<std::string>> seen_;
};

// The parser's complaint as one short line: its own prefix and its copy of
// the offending text are left out, and a short excerpt of the text where
// reading stopped is given instead.
std::string parse_failure(const nlohmann::json::exception& e, std::string_view text, std::size_t byte) {
    std::string what = e.what();
    // Drops the library's bracketed exception id, such as "[json.exception.parse_error.101] ", and
    // cuts everything from "; last read: " on, because that part repeats the input.
    if (const auto end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
        what.erase(0, end + 2);
    if (const auto last = what.find("; last read: "); last != std::string::npos) what.resize(last);
    std::string out = "not valid JSON: " + excerpt(what, 160);
    // byte is clamped to the text, and the excerpt covers at most the 30 bytes before it. At byte
    // 100 it covers bytes 70 to 99; at byte 0 nothing is added.
    byte = std::min(byte, text.size());
    const std::size_t from = byte > 30 ? byte - 30 : 0;
    if (byte > from) out += ", after \"" + excerpt(text.substr(from, byte - from), 30) + "\"";
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Field access that names the place of every fault.
class Obj {
public:
    // Every key of the object must be in keys. An allowed key that is absent is not a fault, since
    // each reader below leaves its output alone when its key is missing.
    Obj(const Json& j, std::string where, std::initializer_list<const char*> keys) : j_(j), where_(std::move(where)) {
        if (!j.is_object()) throw Bad{where_ + " must be an object."};
        for (const auto& item : j.items()) {
            const std::string& k = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&k](const char* a) { return k == a; }))
                throw Bad{where_ + ": unknown key \"" + excerpt(k) + "\"."};
        }
    }

    [[nodiscard]] const Json* find(const char* key) const {
        const auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    [[nodiscard]] std::string place(const char* key) const { return where_ + ", \"" + key + "\""; }

    // The range test is written negated so that a NaN would also fail it. The message names the
    // place, the value and both bounds, and out is written only after the value passes.
    void number(const char* key, double lo, double hi, double& out) const {
        const Json* v = find(key);
        if (!v) return;
        if (!v->is_number()) throw Bad{place(key) + " must be a number."};
        const double x = v->get<double>();
        if (!(x >= lo && x <= hi))
            throw Bad{place(key) + ": " + number_text(x) + " is outside " + number_text(lo) + " to " + number_text(hi) + "."};
        out = x;
    }
    void whole(const char* key, int lo, int hi, std::int16_t& out) const {
        // Starting from the present value keeps it when the key is absent, and the floor test then
        // passes. The range is checked first, so 2.5 with bounds 0 to 10 passes number and is then
        // refused as not whole. Callers' bounds must fit int16.
        double x = out;
        number(key, lo, hi, x);
        if (x != std::floor(x)) throw Bad{place(key) + " must be a whole number."};
        out = static_cast<std::int16_t>(x);
    }
    void boolean(const char* key, bool& out) const {
        const Json* v = find(key);
        if (!v) return;
        if (!v->is_boolean()) throw Bad{place(key) + " must be true or false."};
        out = v->get<bool>();
    }
    // A name from the list (any case) or its position in the list.
    template <typename T>
    void name(const char* key, std::span<const char* const> names, T& out) const {
        const Json* v = find(key);
        if (!v) return;
        if (v->is_string()) {
            const std::string s = lower(v->get<std::string>());
            for (std::size_t i = 0; i < names.size(); ++i)
                if (s == lower(names[i])) {
                    out = static_cast<T>(i);
                    return;
                }
        } else if (v->is_number()) {
            const double x = v->get<double>();
            if (x >= 0 && x < static_cast<double>(names.size()) && x == std::floor(x)) {
                out = static_cast<T>(x);
                return;
            }
        }
        // Anything else is refused with the value as JSON and every allowed name. This covers a
        // string not in the list, a number outside it, and a value of another type.
        std::string list;
        for (const char* n : names) list += std::string(list.empty() ? "" : ", ") + "\"" + n + "\"";
        throw Bad{place(key) + ": " + v->dump() + " is not one of " + list + "."};
    }

private:
    const Json& j_;
    std::string where_;
};

void read_eq(const Json& j, const std::string& where, SetupRecord& r, const EqRef& e) {
    if (!j.is_array()) throw Bad{where + " must be a list of sections."};
    // The count must match exactly, because each list element is written into the section at its
    // position.
    if (j.size() != static_cast<std::size_t>(e.sections))
        throw Bad{where + " must list " + std::to_string(e.sections) + " sections, not " + std::to_string(j.size()) + "."};
    for (int s = 0; s < e.sections; ++s) {
        const std::string at = where + " section " + std::to_string(s + 1);
        const Obj o(j[static_cast<std::size_t>(s)], at, {"section", "type", "frequency_Hz", "gain_dB", "Q"});
        // The "section" number is optional. When given, it must be an integer equal to the
        // position, so a reordered list is refused instead of being read into the wrong sections.
        if (const Json* n = o.find("section"); n && !(n->is_number_integer() && n->get<std::int64_t>() == s + 1))
            throw Bad{o.place("section") + " must be " + std::to_string(s + 1) + " (sections are listed in order)."};
        // Each field is optional and is written straight into the record at index s. A refusal
        // partway through leaves earlier sections changed, which only affects the copy made in
        // setup_from_json.
        o.name("type", dsp::kEqTypeNames, (r.*e.type)[s]);
        o.number("frequency_Hz", kFreqMin, kFreqMax, (r.*e.freq)[s]);
        o.number("gain_dB", kEqGainMin, kEqGainMax, (r.*e.gain)[s]);
        o.number("Q", kQMin, kQMax, (r.*e.Q)[s]);
    }
}

// Either side may be left out, and that side's bank keeps its values.
void read_sides(const Json& j, const std::string& where, SetupRecord& r, const EqRef& left, const EqRef& right) {
    const Obj o(j, where, {"left", "right"});
    if (const Json* v = o.find("left")) read_eq(*v, where + ".left", r, left);
    if (const Json* v = o.find("right")) read_eq(*v, where + ".right", r, right);
}

void read_crossover(const Json& j, const std::string& where, std::uint8_t& ch, std::uint8_t& type, std::uint8_t& ord,
                    std::int16_t& freq) {
    const Obj o(j, where, {"characteristic", "type", "order", "order_index", "frequency_Hz"});
    // The characteristic is read first because the order list, its size n and the meaning of the
    // stored index all depend on it.
    o.name("characteristic", dsp::kCrossCharNames, ch);
    o.name("type", dsp::kCrossTypeNames, type);
    const int n = dsp::order_list_size(ch);
    if (o.find("order") && o.find("order_index")) throw Bad{where + ": give \"order\" or \"order_index\", not both."};
    // The order is matched by value against each entry of the characteristic's list and stored as
    // its index. For example, order 4 is stored as whichever i gives order_from_index(ch, i) == 4.
    if (const Json* v = o.find("order")) {
        bool found = false;
        for (int i = 0; i < n && !found; ++i)
            if (v->is_number() && v->get<double>() == dsp::order_from_index(ch, static_cast<std::uint8_t>(i))) {
                ord = static_cast<std::uint8_t>(i);
                found = true;
            }
        if (!found)
            throw Bad{o.place("order") + (ch == 0 ? " must be 2, 4, 6 or 8 for Linkwitz-Riley." : " must be 1 to 8.")};
    } else if (o.find("order_index")) {
        // order_index is bounded to 0 through n - 1 of the list for the characteristic now in
        // force.
        std::int16_t i = ord;
        o.whole("order_index", 0, n - 1, i);
        ord = static_cast<std::uint8_t>(i);
    } else {
        // With no order given, the stored index is passed through order_index_after_char_change
        // for the characteristic now in force. This happens also when the characteristic key was
        // absent.
        ord = dsp::order_index_after_char_change(ch, ord);
    }
    // The frequency must be a whole number within the equalizer frequency limits, which are
    // truncated to int to serve as bounds.
    o.whole("frequency_Hz", static_cast<int>(kFreqMin), static_cast<int>(kFreqMax), freq);
}

void read_all(const Json& root, SetupRecord& r) {
    const Obj top(root, "the set-up", {"format", "outputs", "links", "mono_input", "crossovers", "global_eq", "main_eq",
                                       "line_eq", "voicing"});
    // The format name is optional, but when present it must match exactly.
    if (const Json* f = top.find("format"); f && !(f->is_string() && f->get<std::string>() == kJsonFormatName))
        throw Bad{std::string("\"format\" must be \"") + kJsonFormatName + "\"."};

    // Outputs that are not listed keep their values, and a listed output may give any subset of
    // its three keys. The per-side delay sums below are checked after all four outputs are read,
    // on the resulting values. So a Main delay given alone is checked against the Line delay
    // already in the record.
    if (const Json* outs = top.find("outputs")) {
        const Obj o(*outs, "outputs", {"main_left", "main_right", "line_left", "line_right"});
        for (const OutputRef& out : kOutputs) {
            const Json* v = o.find(out.key);
            if (!v) continue;
            const Obj one(*v, std::string("outputs.") + out.key, {"gain_dB", "delay_samples", "polarity_inverted"});
            one.number("gain_dB", out.gain_min, out.gain_max, r.*out.gain);
            one.whole("delay_samples", 0, kMaxDelay, r.*out.delay);
            one.boolean("polarity_inverted", r.*out.pol);
        }
        // Main and Line of one side share the delay memory.
        for (const auto& [side, m, l] : {std::tuple{"left", r.main_left_delay, r.line_left_delay},
                                         std::tuple{"right", r.main_right_delay, r.line_right_delay}})
            if (m + l > kMaxDelay)
                throw Bad{std::string("outputs: the Main and Line delays of the ") + side + " side add up to " +
                          std::to_string(m + l) + " samples, more than " + std::to_string(kMaxDelay) + "."};
    }
    if (const Json* links = top.find("links")) {
        const Obj o(*links, "links", {"main", "line"});
        o.boolean("main", r.main_link);
        o.boolean("line", r.line_link);
    }
    // The mono mode is read straight into mono_mode, while export writes GetMonoMode(r).
    top.name("mono_input", kMonoNames, r.mono_mode);
    if (const Json* c = top.find("crossovers")) {
        const Obj o(*c, "crossovers", {"main", "line"});
        if (const Json* m = o.find("main"))
            read_crossover(*m, "crossovers.main", r.Cross_char_main, r.Cross_type_main, r.Cross_ord_main,
                           r.Cross_freq_main);
        if (const Json* l = o.find("line"))
            read_crossover(*l, "crossovers.line", r.Cross_char_line, r.Cross_type_line, r.Cross_ord_line,
                           r.Cross_freq_line);
    }
    if (const Json* g = top.find("global_eq")) read_eq(*g, "global_eq", r, kGlobal);
    if (const Json* m = top.find("main_eq")) read_sides(*m, "main_eq", r, kMainLeft, kMainRight);
    if (const Json* l = top.find("line_eq")) read_sides(*l, "line_eq", r, kLineLeft, kLineRight);
    if (const Json* v = top.find("voicing")) {
        const Obj o(*v, "voicing", {"type", "gain_dB", "low_Hz", "high_Hz"});
        // Absent voicing keys keep section 0's values. These are then copied to every used
        // section, so the sections end up equal even if they differed before.
        double type = r.Eq_mainvoice_type_v[0], gain = r.Eq_mainvoice_gain_v[0];
        double low = r.Eq_mainvoice_freqlow_v[0], high = r.Eq_mainvoice_freqhigh_v[0];
        o.name("type", dsp::kVoicingTypeNames, type);
        o.number("gain_dB", kEqGainMin, kEqGainMax, gain);
        o.number("low_Hz", kFreqMin, kFreqMax, low);
        o.number("high_Hz", kFreqMin, kFreqMax, high);
        // The voicing window edits one parameter set; every used section holds it.
        for (int s = 0; s < kVoicingSections; ++s) {
            r.Eq_mainvoice_type_v[s] = type;
            r.Eq_mainvoice_gain_v[s] = gain;
            r.Eq_mainvoice_freqlow_v[s] = low;
            r.Eq_mainvoice_freqhigh_v[s] = high;
        }
    }
}

}  // namespace

// Keys appear in the order they are set here because the JSON type keeps insertion order. The
// names must stay the same as those read_all allows.
std::string setup_to_json(const SetupRecord& r) {
    Json j;
    j["format"] = kJsonFormatName;
    Json outs;
    for (const OutputRef& out : kOutputs)
        outs[out.key] = Json{{"gain_dB", r.*out.gain}, {"delay_samples", r.*out.delay}, {"polarity_inverted", r.*out.pol}};
    j["outputs"] = std::move(outs);
    j["links"] = Json{{"main", r.main_link}, {"line", r.line_link}};
    j["mono_input"] = code_json(GetMonoMode(r), kMonoNames);
    j["crossovers"] = Json{{"main", crossover_json(r.Cross_char_main, r.Cross_type_main, r.Cross_ord_main, r.Cross_freq_main)},
                           {"line", crossover_json(r.Cross_char_line, r.Cross_type_line, r.Cross_ord_line, r.Cross_freq_line)}};
    j["global_eq"] = eq_json(r, kGlobal);
    j["main_eq"] = Json{{"left", eq_json(r, kMainLeft)}, {"right", eq_json(r, kMainRight)}};
    j["line_eq"] = Json{{"left", eq_json(r, kLineLeft)}, {"right", eq_json(r, kLineRight)}};
    // Only section 0 of the voicing arrays is written, to match the import, which copies one
    // parameter set into all sections.
    j["voicing"] = Json{{"type", code_json(r.Eq_mainvoice_type_v[0], dsp::kVoicingTypeNames)},
                        {"gain_dB", r.Eq_mainvoice_gain_v[0]},
                        {"low_Hz", r.Eq_mainvoice_freqlow_v[0]},
                        {"high_Hz", r.Eq_mainvoice_freqhigh_v[0]}};
    return j.dump(2) + "\n";
}

LoadResult setup_from_json(std::string_view text, SetupRecord& rec) {
    Json root;
    try {
        // A Bad thrown by DuplicateKeys leaves parse and is reported as invalid JSON, like the
        // parser's own errors.
        root = Json::parse(text, DuplicateKeys{});
    } catch (const Bad& b) {
        return {false, "not valid JSON: " + b.message};
    } catch (const nlohmann::json::parse_error& e) {
        // The position less one marks where the excerpt ends; a position of 0 stays 0 so the
        // unsigned value cannot wrap.
        return {false, parse_failure(e, text, e.byte > 0 ? e.byte - 1 : 0)};
    } catch (const nlohmann::json::exception& e) {
        // Numbers too large for a double end here, with no position.
        return {false, parse_failure(e, text, 0)};
    }
    // Reading into a copy makes the import all or nothing. read_all may throw after changing some
    // fields, and only a complete read is moved into rec.
    SetupRecord copy = rec;
    try {
        read_all(root, copy);
    } catch (const Bad& b) {
        return {false, b.message};
    } catch (const nlohmann::json::exception& e) {
        // Library errors raised while reading values land here and are reported with the library's
        // own text, shortened.
        return {false, "cannot be read: " + excerpt(e.what(), 160)};
    }
    rec = std::move(copy);
    return {true, {}};
}

}  // namespace zent::files
