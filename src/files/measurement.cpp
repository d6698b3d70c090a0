/*
 * Reads a frequency response from text into MeasurementPoints and stores it in a SetupRecord.
 * parse_measurement strips a UTF-8 byte order mark and first looks for a "//VALUES" field; when
 * found, FieldReader yields the following comma-separated fields as frequency and level pairs,
 * otherwise parse_text_layout reads one point per line, with the separator chosen by the first
 * data line and an optional phase column. Both paths pass each point through add_point, which
 * demands positive, strictly rising frequencies, and finish, which demands two points. The imports
 * can subtract a calibration curve before filling the record's 1-based arrays.
 */
#include "files/measurement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "model/atomic_write.h"

namespace zent::files {

namespace {

constexpr const char* kCannotImport = "The measurement could not be imported: ";
constexpr std::string_view kMarker = "//VALUES";

// Only space and tab are blanks; CR and LF are line ends, which the field reader treats as
// separators.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

std::string_view trim(std::string_view t) {
    while (!t.empty() && (is_blank(t.front()) || is_line_end(t.front()))) t.remove_prefix(1);
    while (!t.empty() && (is_blank(t.back()) || is_line_end(t.back()))) t.remove_suffix(1);
    return t;
}

std::string_view skip_bom(std::string_view t) {
    // A byte order mark would otherwise stick to the first field and spoil the marker match or the
    // first number.
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

std::string quoted(std::string_view field) {
    // Longer fields are cut to 40 characters and marked with "...", keeping the error message
    // short.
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
    // Keeps only a view; the text must outlive the reader.
    explicit FieldReader(std::string_view text) : t_(text) {}

    // The line (from 1) on which the last field returned begins.
    [[nodiscard]] std::size_t line() const { return line_; }

    std::optional<std::string_view> next() {
        for (;;) {
            while (p_ < t_.size() && is_blank(t_[p_])) ++p_;
            // "1000,-3," ends here with after_comma_ set, so the third, empty field is returned
            // once, then nullopt.
            if (p_ >= t_.size()) {
                if (after_comma_) {
                    after_comma_ = false;
                    return std::string_view{};
                }
                return std::nullopt;
            }
            // A line end not preceded by a comma is a blank line and is skipped; after a comma it
            // falls through and yields an empty field, since the scan below stops at once.
            if (is_line_end(t_[p_]) && !after_comma_) {
                end_line();  // a blank line
                continue;
            }
            break;
        }
        // Newlines are counted lazily up to the field's start, so line() names the line the field
        // begins on.
        for (; counted_ < p_; ++counted_)
            if (t_[counted_] == '\n') ++line_;
        std::string_view field;
        if (t_[p_] == '"') {
            const std::size_t close = t_.find('"', p_ + 1);
            // An unclosed quote takes the rest of the text as the field.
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
        // The separator is consumed here: a comma marks that another field follows, a line end is
        // passed by end_line.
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
        // CRLF counts as one line end; a lone CR or LF is passed on its own.
        if (t_[p_] == '\r' && p_ + 1 < t_.size() && t_[p_ + 1] == '\n') ++p_;
        ++p_;
    }
    std::string_view t_;
    std::size_t p_ = 0;
    std::size_t counted_ = 0;  // newlines before this position are counted in line_
    std::size_t line_ = 1;
    bool after_comma_ = false;
};

MeasurementParse fail(std::string reason) {
    MeasurementParse r;
    r.message = kCannotImport + std::move(reason);
    return r;
}

std::string too_many(std::size_t max_points) {
    return "it holds more than " + std::to_string(max_points) + " points.";
}

std::string number_text(double v) {
    char buf[32];
    // %g keeps six significant digits: 1234567 shows as "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Appends one point after checking that its frequency is usable and rises.
// Returns the reason for a refusal, or "" when the point was taken.
std::string add_point(MeasurementPoints& pts, double f, double level, const std::string& where) {
    // The negated test also refuses NaN.
    if (!(f > 0.0)) return where + "the frequency " + number_text(f) + " Hz is not above 0 Hz.";
    // Equal frequencies are refused too: 100 Hz after 100 Hz fails.
    if (!pts.freq.empty() && !(f > pts.freq.back()))
        return where + "the frequency " + number_text(f) + " Hz does not rise above " + number_text(pts.freq.back()) +
               " Hz of the point before.";
    // freq and level grow together and keep one length; phase is left to the caller.
    pts.freq.push_back(f);
    pts.level.push_back(level);
    return {};
}

MeasurementParse finish(MeasurementPoints pts) {
    if (pts.freq.size() < 2)
        return fail("it holds " + std::to_string(pts.freq.size()) + (pts.freq.size() == 1 ? " point" : " points") +
                    "; a response needs at least 2.");
    MeasurementParse r;
    r.ok = true;
    r.points = std::move(pts);
    return r;
}

// Returns true and fills the result when the file has the marker; returns
// false when it has none.
bool parse_marker_layout(std::string_view text, MeasurementParse& r, std::size_t max_points) {
    FieldReader in(text);
    for (;;) {
        const auto f = in.next();
        if (!f) return false;
        // Any field starting with "//VALUES", case kept, is the marker; without one the whole text
        // is scanned here before the plain layout takes over.
        if (f->substr(0, kMarker.size()) == kMarker) break;
    }
    MeasurementPoints pts;
    // After the marker, fields alternate frequency and level; this layout reads no phase.
    for (std::size_t n = 1;; ++n) {
        const auto ftext = in.next();
        if (!ftext) break;
        const std::string where = "line " + std::to_string(in.line()) + ": ";
        // Checked when a further frequency arrives, so exactly max_points points pass.
        if (n > max_points) {
            r = fail(too_many(max_points));
            return true;
        }
        const auto ltext = in.next();
        if (!ltext) {
            r = fail(where + "point " + std::to_string(n) + " has a frequency but no level.");
            return true;
        }
        const auto f = file_number(*ftext);
        const auto l = file_number(*ltext);
        if (!f || !l) {
            // When the frequency read but the level did not, the level's line is named, which
            // in.line() holds by now.
            r = fail((f ? "line " + std::to_string(in.line()) + ": " : where) + quoted(f ? *ltext : *ftext) +
                     " is not a number.");
            return true;
        }
        if (std::string e = add_point(pts, *f, *l, where); !e.empty()) {
            r = fail(std::move(e));
            return true;
        }
    }
    r = finish(std::move(pts));
    return true;
}

// How the lines of a plain text file are split, decided by its first point.
enum class Split : std::uint8_t { Semicolon, Comma, Blanks };

constexpr std::size_t kMaxFields = 4;  // one more than the columns, to tell "too many"

// f keeps the first kMaxFields fields while n counts them all, so a line of 7 fields is reported
// as 7.
struct Fields {
    std::string_view f[kMaxFields];
    std::size_t n = 0;  // fields found, counted beyond kMaxFields
};

Fields split_line(std::string_view line, Split how) {
    Fields out;
    const auto add = [&out](std::string_view t) {
        if (out.n < kMaxFields) out.f[out.n] = t;
        ++out.n;
    };
    // With a separator, fields are trimmed and empty ones kept: "100;;-3" gives 3 fields. With
    // blanks, a run of blanks counts as one.
    if (how != Split::Blanks) {
        const char sep = how == Split::Semicolon ? ';' : ',';
        for (;;) {
            const std::size_t at = line.find(sep);
            add(trim(line.substr(0, at)));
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
        if (p > start) add(line.substr(start, p - start));
    }
    return out;
}

// A number that may use a decimal comma in place of the point.
std::optional<double> comma_number(std::string_view t) {
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos) return file_number(t);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // One comma with a digit on each side, no point, at most 64 characters: "1000,5" reads 1000.5;
    // "1,000.5" and "5," do not.
    if (comma == 0 || comma + 1 >= t.size() || !digit(t[comma - 1]) || !digit(t[comma + 1]) ||
        t.find(',', comma + 1) != std::string_view::npos || t.find('.') != std::string_view::npos || t.size() > 64)
        return std::nullopt;
    char buf[64];
    t.copy(buf, t.size());
    // The copy lets the comma become a point without touching the text; the length check keeps it
    // within buf.
    buf[comma] = '.';
    return file_number(std::string_view(buf, t.size()));
}

Split split_of(std::string_view line) {
    if (line.find(';') != std::string_view::npos) return Split::Semicolon;
    if (line.find(',') == std::string_view::npos) return Split::Blanks;
    // Commas may still be decimal commas in a blank-separated line: "20,5 -3,2" gives two readable
    // fields and Blanks, while "20,-3" or "20, -3" fail there and make the comma the separator.
    const Fields b = split_line(line, Split::Blanks);
    if (b.n >= 2 && b.n <= 3) {
        bool all = true;
        for (std::size_t i = 0; i < b.n; ++i) all = all && comma_number(b.f[i]).has_value();
        if (all) return Split::Blanks;
    }
    return Split::Comma;
}

MeasurementParse parse_text_layout(std::string_view text, std::size_t max_points) {
    MeasurementPoints pts;
    std::size_t line_no = 0;
    Split how = Split::Blanks;
    std::size_t columns = 0;  // of the first point: 2, or 3 with a phase
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++line_no;
        // Lines end at LF; trim then removes a trailing CR.
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '*' || line.front() == '#') continue;

        // Column headings: before the first point, a line that cannot start a number.
        const char c = line.front();
        const bool number_like = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // Before the first point a line that cannot start a number is a heading; after it such a
        // line is read and fails.
        if (columns == 0 && !number_like) continue;
        // The split is chosen once, from the first data line, and kept for every line.
        if (columns == 0) how = split_of(line);

        const Fields fields = split_line(line, how);
        const auto where = [line_no] { return "line " + std::to_string(line_no) + ": "; };
        if (fields.n < 2 || fields.n > 3)
            return fail(where() + "expected frequency, level and an optional phase, found " + std::to_string(fields.n) +
                        (fields.n == 1 ? " field." : " fields."));
        // The first point fixes 2 or 3 columns; later lines must match.
        if (columns == 0) columns = fields.n;
        if (fields.n != columns)
            return fail(where() + (fields.n == 3 ? "it has a phase, the lines before have none."
                                                 : "it has no phase, the lines before have one."));
        double v[3] = {};
        for (std::size_t i = 0; i < fields.n; ++i) {
            // In comma mode no decimal comma can occur, so plain numbers are read; otherwise
            // decimal commas are accepted.
            const auto n = how == Split::Comma ? file_number(fields.f[i]) : comma_number(fields.f[i]);
            if (!n) return fail(where() + quoted(fields.f[i]) + " is not a number.");
            v[i] = *n;
        }
        if (pts.freq.size() >= max_points) return fail(too_many(max_points));
        if (std::string e = add_point(pts, v[0], v[1], where()); !e.empty()) return fail(std::move(e));
        // Phase is pushed only after add_point has taken the point, so it stays aligned with freq.
        if (columns == 3) pts.phase.push_back(v[2]);
    }
    // A single point is left to finish, which names the count.
    if (pts.freq.empty())
        return fail("it has neither a \"//VALUES\" marker nor lines of frequency and level.");
    return finish(std::move(pts));
}

}  // namespace

std::optional<double> file_number(std::string_view t) {
    // from_chars skips no blanks, so the text is trimmed first.
    t = trim(t);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // One leading '+' is allowed; "++3" or a lone "+" fails.
    if (t.empty() || t.front() == '+') return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // Refuses trailing text, out-of-range values, and infinities or NaN.
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

MeasurementParse parse_measurement(std::string_view text, std::size_t max_points) {
    text = skip_bom(text);
    MeasurementParse r;
    // A file with a marker is read only in the marker layout, even when it fails there.
    if (parse_marker_layout(text, r, max_points)) return r;
    return parse_text_layout(text, max_points);
}

MeasurementParse read_measurement_file(const std::string& path, std::size_t max_points) {
    // A million points of frequency, level and phase are some tens of megabytes.
    constexpr std::size_t kMaxBytes = 96u << 20;
    const FileBytes f = read_input_file(path, kMaxBytes);
    // On failure f.bytes is empty and f.error holds the reason.
    if (!f.bytes) return fail(f.error + ".");
    return parse_measurement(*f.bytes, max_points);
}

double calibration_at(const MeasurementPoints& cal, double f) {
    const auto& fr = cal.freq;
    // An empty curve corrects nothing.
    if (fr.empty()) return 0.0;
    // Outside the curve the end levels hold.
    if (f <= fr.front()) return cal.level.front();
    if (f >= fr.back()) return cal.level.back();
    // With f strictly inside, upper_bound finds the first frequency above f, so hi lies between 1
    // and size-1.
    const std::size_t hi = static_cast<std::size_t>(std::upper_bound(fr.begin(), fr.end(), f) - fr.begin());
    const std::size_t lo = hi - 1;
    // Linear in log frequency: between 100 Hz at 1 dB and 1000 Hz at 3 dB, 316.2 Hz gives t = 0.5
    // and 2 dB.
    const double t = std::log(f / fr[lo]) / std::log(fr[hi] / fr[lo]);
    return cal.level[lo] + t * (cal.level[hi] - cal.level[lo]);
}

void apply_calibration(MeasurementPoints& m, const MeasurementPoints& cal) {
    if (cal.freq.empty()) return;
    for (std::size_t i = 0; i < m.freq.size(); ++i) m.level[i] -= calibration_at(cal, m.freq[i]);
}

int fitting_offset(const std::vector<double>& level) {
    if (level.empty()) return 0;
    // Copied because nth_element reorders.
    std::vector<double> v = level;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    // The median level, the upper one for an even count, is negated, rounded and clamped to
    // -80..20: levels -10, -6, -4, 0 give -4 and an offset of 4.
    return std::clamp(static_cast<int>(std::lround(-*mid)), -80, 20);
}

dsp::DriverMeasurement driver_measurement(const MeasurementPoints& m) {
    return dsp::DriverMeasurement{m.freq, m.level, m.phase};
}

LoadResult import_measurement_text(std::string_view text, SetupRecord& rec, const MeasurementPoints* cal) {
    MeasurementParse p = parse_measurement(text, kMaxMeasPoints);
    if (!p.ok) {
        // A failed import marks the record as holding no measurement.
        rec.Meas_Read = false;
        return {false, p.message};
    }
    if (cal) apply_calibration(p.points, *cal);
    const auto n = p.points.freq.size();
    rec.Meas_count = static_cast<std::int16_t>(n);
    // Both arrays are reset to kMaxMeasPoints+1 zeros and filled from index 1; index 0 and entries
    // past n stay 0, and phase is not stored.
    rec.Meas_Freq_P.assign(kMaxMeasPoints + 1, 0.0);
    rec.Meas_Gain_P.assign(kMaxMeasPoints + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        rec.Meas_Freq_P[i + 1] = p.points.freq[i];
        rec.Meas_Gain_P[i + 1] = p.points.level[i];
    }
    // Set only after the arrays hold the new points.
    rec.Meas_Read = true;
    return {true, {}};
}

LoadResult import_measurement_file(const std::string& path, SetupRecord& rec, const MeasurementPoints* cal) {
    // A measurement of 1000 points is some tens of kilobytes; headers may be long.
    constexpr std::size_t kMaxBytes = 16u << 20;
    const FileBytes f = read_input_file(path, kMaxBytes);
    if (!f.bytes) {
        // A file that cannot be read also marks the record as holding no measurement.
        rec.Meas_Read = false;
        return {false, kCannotImport + f.error + "."};
    }
    return import_measurement_text(*f.bytes, rec, cal);
}

}  // namespace zent::files
