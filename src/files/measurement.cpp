#include "files/measurement.h"

#include <charconv>
#include <cmath>

#include "model/atomic_write.h"

namespace zent::files {

namespace {

constexpr const char* kCannotImport = "The measurement could not be imported: ";
constexpr std::string_view kMarker = "//VALUES";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

std::string_view trim(std::string_view t) {
    while (!t.empty() && (is_blank(t.front()) || is_line_end(t.front()))) t.remove_prefix(1);
    while (!t.empty() && (is_blank(t.back()) || is_line_end(t.back()))) t.remove_suffix(1);
    return t;
}

std::string_view skip_bom(std::string_view t) {
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

std::string quoted(std::string_view field) {
    constexpr std::size_t kShown = 40;
    std::string s(field.substr(0, kShown));
    if (field.size() > kShown) s += "...";
    return "\"" + s + "\"";
}

// Fields of the marker layout: a field ends at a comma or a line end; leading
// blanks are skipped; a field in double quotes may hold commas, and whatever
// follows its closing quote up to the next comma or line end is dropped.
// Blank lines hold no field. A comma always starts another field, so
// "1000,-3," holds three fields, the last one empty.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : t_(text) {}

    std::optional<std::string_view> next() {
        for (;;) {
            while (p_ < t_.size() && is_blank(t_[p_])) ++p_;
            if (p_ >= t_.size()) {
                if (after_comma_) {
                    after_comma_ = false;
                    return std::string_view{};
                }
                return std::nullopt;
            }
            if (is_line_end(t_[p_]) && !after_comma_) {
                end_line();  // a blank line
                continue;
            }
            break;
        }
        std::string_view field;
        if (t_[p_] == '"') {
            const std::size_t close = t_.find('"', p_ + 1);
            if (close == std::string_view::npos) {
                field = t_.substr(p_ + 1);
                p_ = t_.size();
            } else {
                field = t_.substr(p_ + 1, close - p_ - 1);
                p_ = close + 1;
                while (p_ < t_.size() && t_[p_] != ',' && !is_line_end(t_[p_])) ++p_;
            }
        } else {
            const std::size_t start = p_;
            while (p_ < t_.size() && t_[p_] != ',' && !is_line_end(t_[p_])) ++p_;
            field = t_.substr(start, p_ - start);
            while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
        }
        after_comma_ = false;
        if (p_ < t_.size()) {
            if (t_[p_] == ',') {
                ++p_;
                after_comma_ = true;
            } else {
                end_line();
            }
        }
        return field;
    }

private:
    void end_line() {
        if (t_[p_] == '\r' && p_ + 1 < t_.size() && t_[p_ + 1] == '\n') ++p_;
        ++p_;
    }
    std::string_view t_;
    std::size_t p_ = 0;
    bool after_comma_ = false;
};

MeasurementParse fail(std::string reason) {
    MeasurementParse r;
    r.message = kCannotImport + std::move(reason);
    return r;
}

// Returns true and fills the points when the file has the marker; returns
// false when it has none.
bool parse_marker_layout(std::string_view text, MeasurementParse& r) {
    FieldReader in(text);
    for (;;) {
        const auto f = in.next();
        if (!f) return false;
        if (f->substr(0, kMarker.size()) == kMarker) break;
    }
    MeasurementPoints pts;
    for (int n = 1;; ++n) {
        const auto ftext = in.next();
        if (!ftext) break;
        if (n > kMaxMeasPoints) {
            r = fail("it holds more than " + std::to_string(kMaxMeasPoints) + " points.");
            return true;
        }
        const auto ltext = in.next();
        if (!ltext) {
            r = fail("point " + std::to_string(n) + " has a frequency but no level.");
            return true;
        }
        const auto f = file_number(*ftext);
        const auto l = file_number(*ltext);
        if (!f || !l) {
            r = fail("point " + std::to_string(n) + ": " + quoted(f ? *ltext : *ftext) + " is not a number.");
            return true;
        }
        pts.freq.push_back(*f);
        pts.level.push_back(*l);
    }
    r.ok = true;
    r.points = std::move(pts);
    return true;
}

// The fields of one line of the plain text layout. A line that uses
// semicolons is split at them only, so "1000,5;-3" is refused rather than
// read as three numbers; likewise commas; otherwise runs of blanks split.
std::vector<std::string_view> split_line(std::string_view line) {
    std::vector<std::string_view> out;
    const char sep = line.find(';') != std::string_view::npos   ? ';'
                     : line.find(',') != std::string_view::npos ? ','
                                                                : '\0';
    if (sep != '\0') {
        for (;;) {
            const std::size_t at = line.find(sep);
            out.push_back(trim(line.substr(0, at)));
            if (at == std::string_view::npos) break;
            line.remove_prefix(at + 1);
        }
        return out;
    }
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && is_blank(line[p])) ++p;
        const std::size_t start = p;
        while (p < line.size() && !is_blank(line[p])) ++p;
        if (p > start) out.push_back(line.substr(start, p - start));
    }
    return out;
}

MeasurementParse parse_text_layout(std::string_view text) {
    MeasurementPoints pts;
    std::size_t line_no = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++line_no;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '*' || line.front() == '#') continue;

        // Column headings: before the first point, a line that cannot start a number.
        const char c = line.front();
        const bool number_like = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (pts.freq.empty() && !number_like) continue;

        const auto fields = split_line(line);

        const std::string where = "line " + std::to_string(line_no) + ": ";
        if (fields.size() < 2 || fields.size() > 3)
            return fail(where + "expected frequency, level and an optional phase, found " +
                        std::to_string(fields.size()) + (fields.size() == 1 ? " field." : " fields."));
        for (std::string_view f : fields)
            if (!file_number(f)) return fail(where + quoted(f) + " is not a number.");
        if (pts.freq.size() >= static_cast<std::size_t>(kMaxMeasPoints))
            return fail("it holds more than " + std::to_string(kMaxMeasPoints) + " points.");
        pts.freq.push_back(*file_number(fields[0]));
        pts.level.push_back(*file_number(fields[1]));
    }
    if (pts.freq.empty())
        return fail("it has neither a \"//VALUES\" marker nor lines of frequency and level.");
    MeasurementParse r;
    r.ok = true;
    r.points = std::move(pts);
    return r;
}

}  // namespace

std::optional<double> file_number(std::string_view t) {
    t = trim(t);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

MeasurementParse parse_measurement(std::string_view text) {
    text = skip_bom(text);
    MeasurementParse r;
    if (parse_marker_layout(text, r)) return r;
    return parse_text_layout(text);
}

LoadResult import_measurement_text(std::string_view text, SetupRecord& rec) {
    MeasurementParse p = parse_measurement(text);
    if (!p.ok) {
        rec.Meas_Read = false;
        return {false, p.message};
    }
    const auto n = p.points.freq.size();
    rec.Meas_count = static_cast<std::int16_t>(n);
    rec.Meas_Freq_P.assign(kMaxMeasPoints + 1, 0.0);
    rec.Meas_Gain_P.assign(kMaxMeasPoints + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        rec.Meas_Freq_P[i + 1] = p.points.freq[i];
        rec.Meas_Gain_P[i + 1] = p.points.level[i];
    }
    rec.Meas_Read = true;
    return {true, {}};
}

LoadResult import_measurement_file(const std::string& path, SetupRecord& rec) {
    // A measurement of 1000 points is some tens of kilobytes; headers may be long.
    constexpr std::size_t kMaxBytes = 16u << 20;
    const FileBytes f = read_input_file(path, kMaxBytes);
    if (!f.bytes) {
        rec.Meas_Read = false;
        return {false, kCannotImport + f.error + "."};
    }
    return import_measurement_text(*f.bytes, rec);
}

}  // namespace zent::files
