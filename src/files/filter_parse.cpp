// Reading filter lists: REW filter-settings files and Equalizer APO lines
// (one grammar: "Filter N: ON TYPE Fc ... Hz Gain ... dB Q ..."), and the
// Biquad filters of a CamillaDSP YAML configuration.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include <yaml-cpp/yaml.h>

#include "files/filter_interchange.h"

namespace zent::files {

namespace {

// Turns filter text into ParsedFilters: each readable filter becomes a SourceFilter in the
// textbook form, each line not read becomes a note with its reason, and a non-empty error refuses
// the whole file. parse_filters checks the size, then hands REW and APO text to parse_text, which
// sends each "Filter ...:" line through parse_filter_words, or hands CamillaDSP YAML to
// parse_camilla, which sends each Biquad entry to parse_biquad; the notes are then sorted by line.
// The helpers share no state. kMaxFilters caps the filters taken on either path.
constexpr std::size_t kMaxFilters = 10000;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative
    // where char is signed; lowercasing works byte by byte.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Builds two lowercase copies per call; it is used only on short words such as types, keys and
// units.
bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

bool starts_with_i(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// std::isspace also strips tabs, CR and form feeds, so an indented or CRLF line reads like a plain
// one.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A number with "." or "," as the decimal separator; nothing else may follow.
std::optional<double> parse_number(std::string_view s) {
    s = trim(s);
    std::string t(s);
    // Every comma becomes a point, so "1,5" reads as 1.5 in files written with a decimal comma.
    std::replace(t.begin(), t.end(), ',', '.');
    // std::from_chars takes no leading '+', so one is dropped first: "+3" gives 3.
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    double v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // Refuses text from_chars cannot read, a number with anything after it ("6dB" fails here),
    // out-of-range values, and the "inf" and "nan" that from_chars accepts.
    if (res.ec != std::errc{} || res.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Guards the last pass over trailing blanks, which would otherwise add an empty word.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The <= lets the text after the last newline form a line even when empty: "a\r\nb\n" gives
    // "a", "b" and "", and empty text gives one empty line.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Drops the CR of CRLF endings so line contents compare the same on every platform.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// "6dB", or "6" followed by "dB": a slope in dB per octave.
std::optional<double> slope_words(const std::vector<std::string_view>& w, std::size_t& i) {
    // i moves past the slope only on success, so a failed look leaves i on the word the key/value
    // loop reads next. ["12dB/oct","Fc"] gives 12 with i+1; ["6","dB","Fc"] gives 6 with i+2;
    // ["Fc","100"] gives nothing.
    if (i >= w.size()) return std::nullopt;
    std::string_view word = w[i];
    for (std::string_view unit : {"dB/oct", "dB"}) {
        // The unit needs at least one character before it, so a bare "dB" is never read as a
        // number.
        if (word.size() > unit.size() && iequals(word.substr(word.size() - unit.size()), unit)) {
            if (auto v = parse_number(word.substr(0, word.size() - unit.size()))) {
                ++i;
                return v;
            }
        }
    }
    if (i + 1 < w.size() && (iequals(w[i + 1], "dB") || iequals(w[i + 1], "dB/oct"))) {
        if (auto v = parse_number(word)) {
            i += 2;
            return v;
        }
    }
    return std::nullopt;
}

// Pairs a type word as REW and APO write it with its kind; spellings of one kind (LS, LSC, LSQ)
// differ only in the words after them, which the field loop reads.
struct TypeInfo {
    const char* name;
    SourceKind kind;
};
constexpr std::array<TypeInfo, 12> kTextTypes{{
    {"PK", SourceKind::Peaking},   {"PEQ", SourceKind::Peaking},  {"LS", SourceKind::LowShelf},
    {"HS", SourceKind::HighShelf}, {"LSC", SourceKind::LowShelf}, {"HSC", SourceKind::HighShelf},
    {"LSQ", SourceKind::LowShelf}, {"HSQ", SourceKind::HighShelf}, {"LP", SourceKind::Lowpass},
    {"HP", SourceKind::Highpass},  {"LPQ", SourceKind::Lowpass},  {"HPQ", SourceKind::Highpass},
}};

// Types these formats know that have no section of ours.
constexpr std::array<const char*, 12> kOtherTypes{"NO", "BP", "AP", "LP1", "HP1", "LPF1", "HPF1", "MODAL", "BWLP",
                                                  "BWHP", "LRLP", "LRHP"};

// The part of a filter line after "Filter N:". Returns false when the words
// do not make a filter; `why` then says what was wrong.
bool parse_filter_words(std::string_view rest, SourceFilter& f, bool& placeholder, std::string& why) {
    const auto w = split_words(rest);
    std::size_t i = 0;
    // A placeholder is a "None" type or nothing after the switch word: a valid line that yields no
    // filter, which the caller drops without a note.
    placeholder = false;
    // ON/OFF is optional; without it the filter stays switched on by SourceFilter's default.
    if (i < w.size() && (iequals(w[i], "ON") || iequals(w[i], "OFF"))) {
        f.enabled = iequals(w[i], "ON");
        ++i;
    }
    if (i >= w.size() || iequals(w[i], "None")) {
        placeholder = true;
        return true;
    }
    const std::string type = lower(w[i]);
    ++i;
    // The spelling as written is kept for the report; matching uses the lowercase copy.
    f.type_text = std::string(w[i - 1]);
    const TypeInfo* info = nullptr;
    for (const TypeInfo& t : kTextTypes)
        if (type == lower(t.name)) info = &t;
    // A type in kOtherTypes is still returned, as SourceKind::Other, so the mapping can name it; a
    // word in neither table makes the whole line unreadable.
    if (info == nullptr) {
        bool known = false;
        for (const char* o : kOtherTypes) known = known || type == lower(o);
        if (!known) {
            why = "unknown filter type \"" + f.type_text + "\"";
            return false;
        }
        f.kind = SourceKind::Other;
    } else {
        f.kind = info->kind;
    }
    const bool shelf = f.kind == SourceKind::LowShelf || f.kind == SourceKind::HighShelf;
    if (shelf) {
        // A plain LS/HS without slope or Q keeps the Butterworth Q: the 12 dB/octave shelf.
        f.slope_dB = slope_words(w, i);
    } else if (f.kind == SourceKind::Other) {
        // A slope after an Other type is folded into its text: "BWLP 24 dB Fc 80 Hz" gives
        // type_text "BWLP 24 dB" and the loop goes on at "Fc".
        std::size_t j = i;
        if (auto slope = slope_words(w, j)) {
            i = j;
            f.type_text += " " + std::to_string(static_cast<int>(std::lround(*slope))) + " dB";
        }
    }
    bool has_fc = false, has_gain = false;
    // Each pass reads a key, for BW an optional "Oct", a value and an optional unit; a key left
    // without its value fails the line.
    while (i < w.size()) {
        const std::string key = lower(w[i]);
        ++i;
        if (i >= w.size()) {
            why = "\"" + std::string(w[i - 1]) + "\" has no value";
            return false;
        }
        if (key == "bw" && iequals(w[i], "oct")) ++i;
        if (i >= w.size()) {
            why = "\"BW Oct\" has no value";
            return false;
        }
        const auto v = parse_number(w[i]);
        if (!v) {
            why = "\"" + std::string(w[i]) + "\" is not a number";
            return false;
        }
        ++i;
        // Takes the next word only when it is one of the listed units, case ignored; otherwise it
        // stays to be read as the next key, so "Fc 100 Gain 3" reads without units.
        auto unit = [&](std::initializer_list<const char*> units) -> std::string {
            if (i < w.size())
                for (const char* u : units)
                    if (iequals(w[i], u)) return lower(w[i++]);
            return {};
        };
        if (key == "fc") {
            has_fc = true;
            // "Fc 1.2 kHz" gives 1200 Hz; with "Hz" or no unit the value is taken as Hz.
            f.freq_Hz = unit({"Hz", "kHz"}) == "khz" ? *v * 1000.0 : *v;
        } else if (key == "gain") {
            has_gain = true;
            f.gain_dB = *v;
            unit({"dB"});
        } else if (key == "q") {
            // Q takes no unit; a word after it is read as the next key.
            f.Q = *v;
        } else if (key == "bw") {
            // Bandwidth in octaves between the half-gain points.
            const double p = std::pow(2.0, *v);
            // p = 2^N for a bandwidth of N octaves, Q = sqrt(p)/(p-1); N = 1 gives p = 2 and Q =
            // 1.414.
            f.Q = std::sqrt(p) / (p - 1.0);
        } else {
            // i has passed the key and its value, so w[i-2] is the key as written.
            why = "unknown field \"" + std::string(w[i - 2]) + "\"";
            return false;
        }
    }
    // Other types are returned whatever fields they hold; without Fc they keep the default
    // frequency.
    if (f.kind == SourceKind::Other) return true;
    // Every kind but Other needs Fc; peaking and shelves also need a gain, while lowpass and
    // highpass keep the default Q when none is given.
    if (!has_fc) why = "no frequency (Fc)";
    else if (!has_gain && (f.kind == SourceKind::Peaking || shelf)) why = "no gain";
    // why is set only by the checks above, so empty text means a complete filter.
    return why.empty();
}

// Equalizer APO commands that are valid but not equalizer filters.
constexpr std::array<const char*, 13> kApoCommands{"Channel:", "Device:",  "Include:", "Copy:", "Delay:",
                                                   "GraphicEQ:", "Stage:",  "Eval:",    "If:",   "ElseIf:",
                                                   "Else:",   "EndIf:",    "Convolution:"};

ParsedFilters parse_text(std::string_view text, FilterFormat format) {
    ParsedFilters out;
    const auto lines = split_lines(text);
    // A REW file starts with its header; everything before the first
    // filter line (date, notes, equaliser, measurement name) is header.
    bool in_header = format == FilterFormat::Rew && !lines.empty() &&
                     starts_with_i(trim(lines.front()), "Filter Settings file");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line_no = static_cast<int>(n) + 1;
        const std::string_view line = trim(lines[n]);
        if (line.empty() || line.front() == '#' || line.front() == '*') continue;
        // The header line itself starts with "Filter" and may hold a colon, so it is excluded by
        // name.
        const bool filter_line = starts_with_i(line, "Filter") && line.find(':') != std::string_view::npos &&
                                 !starts_with_i(line, "Filter Settings file");
        // Header lines are skipped silently until the first filter line; after that, stray lines
        // become notes.
        if (in_header && !filter_line) continue;
        in_header = false;
        if (filter_line) {
            // "Filter 3:" or "Filter:"; the number itself is not used.
            const std::string_view label = trim(line.substr(6, line.find(':') - 6));
            SourceFilter f;
            f.line = line_no;
            bool placeholder = false;
            std::string why;
            if (!label.empty() && !parse_number(label)) {
                out.notes.push_back({line_no, "not understood: \"" + std::string(line) + "\""});
            } else if (!parse_filter_words(line.substr(line.find(':') + 1), f, placeholder, why)) {
                out.notes.push_back({line_no, why + ": \"" + std::string(line) + "\"; not read"});
            } else if (!placeholder) {
                // Past kMaxFilters the whole file is refused; out goes back with the error set.
                if (out.filters.size() >= kMaxFilters) {
                    out.error = "more than " + std::to_string(kMaxFilters) + " filters";
                    return out;
                }
                out.filters.push_back(std::move(f));
            }
            continue;
        }
        if (starts_with_i(line, "Preamp:")) {
            out.notes.push_back({line_no, "\"" + std::string(line) +
                                              "\" is a gain, not an equalizer section; not imported (set the "
                                              "output gains instead)"});
            continue;
        }
        bool command = false;
        for (const char* c : kApoCommands) command = command || starts_with_i(line, c);
        // APO commands are named as such only in APO format; in REW format they fall through to
        // "not understood".
        if (command && format == FilterFormat::Apo) {
            out.notes.push_back({line_no, "\"" + std::string(line) + "\" is not an equalizer filter; not read"});
            continue;
        }
        out.notes.push_back({line_no, "not understood: \"" + std::string(line) + "\""});
    }
    return out;
}

// ---------- CamillaDSP ----------

int yaml_line(const YAML::Node& n) { return n.Mark().line >= 0 ? n.Mark().line + 1 : 0; }

// Absent nodes, lists and maps give nothing; a scalar goes through parse_number, so "1,5" reads as
// 1.5 here too.
std::optional<double> yaml_number(const YAML::Node& n) {
    if (!n || !n.IsScalar()) return std::nullopt;
    return parse_number(n.Scalar());
}

void parse_biquad(const std::string& name, const YAML::Node& filter, ParsedFilters& out) {
    const int line = yaml_line(filter);
    const YAML::Node p = filter["parameters"];
    // Missing or non-map parameters leave type_node empty, which the next check reports.
    const YAML::Node type_node = p && p.IsMap() ? p["type"] : YAML::Node();
    if (!type_node || !type_node.IsScalar()) {
        out.notes.push_back({line, "filter \"" + name + "\" has no parameters type; not read"});
        return;
    }
    SourceFilter f;
    f.line = line;
    f.type_text = type_node.Scalar();
    // Read before the kind is known so Other kinds keep a frequency when one is given, 0
    // otherwise; known kinds read it again below as required.
    f.freq_Hz = yaml_number(p["freq"]).value_or(0.0);
    const std::string type = lower(f.type_text);
    if (type == "peaking") f.kind = SourceKind::Peaking;
    else if (type == "lowshelf") f.kind = SourceKind::LowShelf;
    else if (type == "highshelf") f.kind = SourceKind::HighShelf;
    else if (type == "lowpass") f.kind = SourceKind::Lowpass;
    else if (type == "highpass") f.kind = SourceKind::Highpass;
    else f.kind = SourceKind::Other;
    if (f.kind != SourceKind::Other) {
        std::string missing;
        // Gathers every absent or non-numeric key into one message, e.g. "freq, q (not a number)";
        // into changes only when the value reads.
        auto read = [&](const char* key, double& into, bool required) {
            const YAML::Node v = p[key];
            if (!v) {
                if (required) missing += (missing.empty() ? "" : ", ") + std::string(key);
                return false;
            }
            const auto x = yaml_number(v);
            if (!x) {
                missing += (missing.empty() ? "" : ", ") + std::string(key) + " (not a number)";
                return false;
            }
            into = *x;
            return true;
        };
        read("freq", f.freq_Hz, true);
        const bool shelf = f.kind == SourceKind::LowShelf || f.kind == SourceKind::HighShelf;
        if (f.kind == SourceKind::Peaking || shelf) read("gain", f.gain_dB, true);
        // Bandwidth in octaves is used only without q and converts as in the text formats.
        if (f.kind == SourceKind::Peaking && !p["q"] && p["bandwidth"]) {
            double bw = 1;
            if (read("bandwidth", bw, true)) {
                const double x = std::pow(2.0, bw);
                f.Q = std::sqrt(x) / (x - 1.0);
            }
        } else if (shelf && !p["q"] && p["slope"]) {
            double slope = 12;
            if (read("slope", slope, true)) f.slope_dB = slope;
        } else {
            // Otherwise q is required, so lowpass and highpass need it, and a peaking filter with
            // neither q nor bandwidth lists q as lacking.
            read("q", f.Q, true);
        }
        if (!missing.empty()) {
            out.notes.push_back({line, "filter \"" + name + "\" (" + f.type_text + ") lacks " + missing + "; not read"});
            return;
        }
    }
    out.filters.push_back(std::move(f));
}

ParsedFilters parse_camilla(std::string_view text) {
    ParsedFilters out;
    YAML::Node root;
    try {
        // YAML::Load throws on malformed text; the mark counts lines from 0, hence the +1.
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& e) {
        out.error = "not a valid YAML file (line " + std::to_string(e.mark.line + 1) + ": " + e.msg + ")";
        return out;
    }
    const YAML::Node filters = root.IsMap() ? root["filters"] : YAML::Node();
    if (!filters || !filters.IsMap()) {
        out.error = "it has no \"filters\" section";
        return out;
    }
    // Entries are taken in the order the YAML map yields them, and that becomes the filter order.
    for (const auto& entry : filters) {
        const std::string name = entry.first.IsScalar() ? entry.first.Scalar() : std::string("?");
        const YAML::Node& filter = entry.second;
        const YAML::Node type = filter.IsMap() ? filter["type"] : YAML::Node();
        if (!type || !type.IsScalar()) {
            out.notes.push_back({yaml_line(entry.first), "filter \"" + name + "\" has no type; not read"});
            continue;
        }
        if (!iequals(type.Scalar(), "Biquad")) {
            out.notes.push_back({yaml_line(entry.first), "filter \"" + name + "\" of type " + type.Scalar() +
                                                             " is not an equalizer filter; not read"});
            continue;
        }
        // The cap counts only filters taken and is checked before each Biquad entry.
        if (out.filters.size() >= kMaxFilters) {
            out.error = "more than " + std::to_string(kMaxFilters) + " filters";
            return out;
        }
        parse_biquad(name, filter, out);
        // A filter whose node gave no position takes the line of its key.
        if (!out.filters.empty() && out.filters.back().line == 0) out.filters.back().line = yaml_line(entry.first);
    }
    return out;
}

}  // namespace

ParsedFilters parse_filters(std::string_view text, FilterFormat format) {
    if (text.size() > kMaxFilterFileBytes) {
        ParsedFilters out;
        out.error = "it is larger than " + std::to_string(kMaxFilterFileBytes >> 20) + " MB";
        return out;
    }
    ParsedFilters out = format == FilterFormat::Camilla ? parse_camilla(text) : parse_text(text, format);
    std::stable_sort(out.notes.begin(), out.notes.end(),
                     [](const ReportLine& a, const ReportLine& b) { return a.line < b.line; });
    return out;
}

std::optional<FilterFormat> filter_format_from_name(std::string_view name) {
    const std::string n = lower(name);
    // The array index is cast to the enum, so kFilterFormatNames must list the formats in enum
    // order.
    for (std::size_t i = 0; i < std::size(kFilterFormatNames); ++i)
        if (n == kFilterFormatNames[i]) return static_cast<FilterFormat>(i);
    if (n == "camilla" || n == "yaml") return FilterFormat::Camilla;
    if (n == "equalizerapo") return FilterFormat::Apo;
    return std::nullopt;
}

FilterFormat guess_filter_format(std::string_view text, std::string_view path) {
    for (std::string_view line : split_lines(text.substr(0, 4096))) {
        line = trim(line);
        if (line.empty()) continue;
        if (starts_with_i(line, "Filter Settings file")) return FilterFormat::Rew;
        // Only the first non-blank line can be a REW header.
        break;
    }
    const std::string p = lower(path);
    if (p.ends_with(".yml") || p.ends_with(".yaml")) return FilterFormat::Camilla;
    // "filters:" counts only at the very start of a line, case kept, within the first 64 KiB; an
    // indented key does not.
    for (std::string_view line : split_lines(text.substr(0, 65536)))
        if (line.starts_with("filters:")) return FilterFormat::Camilla;
    return FilterFormat::Apo;
}

std::optional<FilterBlock> filter_block_from_name(std::string_view name) {
    const std::string n = lower(name);
    // Same index-to-enum cast, so kFilterBlockNames must follow the enum order.
    for (std::size_t i = 0; i < std::size(kFilterBlockNames); ++i)
        if (n == kFilterBlockNames[i]) return static_cast<FilterBlock>(i);
    return std::nullopt;
}

}  // namespace zent::files
