/*
 * Encodes a set-up record into a little-endian binary file and decodes such a file back into a
 * record. The layout is a version byte and a run of fixed fields, then the 32 arrays in kArrays
 * order, each written as a type tag, a dimension count, one (count, lower bound) entry per
 * dimension, and the numbers. Writer builds the bytes for encode_setup_file. Reader, read_param
 * and read_table walk the same order in decode_into, throwing Fail with a reason that names the
 * part being read, and check_values then refuses any value no window can set. decode_setup_file
 * decodes into a copy, so a refused file never changes the caller's record, and load_setup_file
 * and save_setup_file add file access and the path to the messages.
 */
#include "files/setup_file.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "dsp/crossover.h"
#include "dsp/section.h"
#include "dsp/voicing.h"
#include "files/atomic_write.h"
#include "model/limits.h"
#include "model/numbers.h"
#include "model/output_stage.h"

namespace zent::files {

namespace {

// The 32 arrays in file order, each with the sections the tool uses from it.
// A loaded array must cover those sections (and, for a table, coefficient
// positions 1..5) and hold finite numbers there; larger arrays are kept with
// their bounds, and what lies outside the used part is kept as it is.
struct ArrayField {
    // The file's name for the array, shown in brackets after `what` in every message about it.
    const char* name;
    const char* what;  // for messages
    // Exactly one of `param` and `table` is set, because every entry is built by P or T; decoding,
    // encoding and field_of tell the two kinds apart by testing `param`.
    ParamArray SetupRecord::*param;
    CoefTable SetupRecord::*table;
    // Inclusive section range the tool uses; a loaded array must cover it and hold finite numbers
    // there.
    std::int32_t first;
    std::int32_t last;
};

constexpr ArrayField P(const char* n, const char* w, ParamArray SetupRecord::*m, int first, int last) {
    return {n, w, m, nullptr, first, last};
}
constexpr ArrayField T(const char* n, const char* w, CoefTable SetupRecord::*m, int first, int last) {
    return {n, w, nullptr, m, first, last};
}

// Last section indexes, one less than the section counts, because sections are used from 0.
constexpr int G = kGlobalSections - 1, M = kMainDriverSections - 1, L = kLineDriverSections - 1,
              V = kVoicingSections - 1;

using R = SetupRecord;
// Encoding and decoding both walk this table, so its order is the file's array order: reordering
// entries changes the format and makes existing files fail to read.
const std::array<ArrayField, 32> kArrays{{
    T("Eq_glob_v", "global equalizer coefficients", &R::Eq_glob_v, 0, G),
    P("Eq_glob_gain_v", "global equalizer gains", &R::Eq_glob_gain_v, 0, G),
    P("Eq_glob_Q_v", "global equalizer Q values", &R::Eq_glob_Q_v, 0, G),
    P("Eq_glob_freq_v", "global equalizer frequencies", &R::Eq_glob_freq_v, 0, G),
    P("Eq_glob_type_v", "global equalizer types", &R::Eq_glob_type_v, 0, G),
    T("Eq_main_left_v", "Main left equalizer coefficients", &R::Eq_main_left_v, 0, M),
    T("Eq_line_left_v", "Line left equalizer coefficients", &R::Eq_line_left_v, 0, L),
    T("Eq_main_right_v", "Main right equalizer coefficients", &R::Eq_main_right_v, 0, M),
    T("Eq_line_right_v", "Line right equalizer coefficients", &R::Eq_line_right_v, 0, L),
    P("Eq_main_left_gain_v", "Main left equalizer gains", &R::Eq_main_left_gain_v, 0, M),
    P("Eq_main_left_Q_v", "Main left equalizer Q values", &R::Eq_main_left_Q_v, 0, M),
    P("Eq_main_left_freq_v", "Main left equalizer frequencies", &R::Eq_main_left_freq_v, 0, M),
    P("Eq_main_left_type_v", "Main left equalizer types", &R::Eq_main_left_type_v, 0, M),
    P("Eq_main_right_gain_v", "Main right equalizer gains", &R::Eq_main_right_gain_v, 0, M),
    P("Eq_main_right_Q_v", "Main right equalizer Q values", &R::Eq_main_right_Q_v, 0, M),
    P("Eq_main_right_freq_v", "Main right equalizer frequencies", &R::Eq_main_right_freq_v, 0, M),
    P("Eq_main_right_type_v", "Main right equalizer types", &R::Eq_main_right_type_v, 0, M),
    P("Eq_line_left_gain_v", "Line left equalizer gains", &R::Eq_line_left_gain_v, 0, L),
    P("Eq_line_left_Q_v", "Line left equalizer Q values", &R::Eq_line_left_Q_v, 0, L),
    P("Eq_line_left_freq_v", "Line left equalizer frequencies", &R::Eq_line_left_freq_v, 0, L),
    P("Eq_line_left_type_v", "Line left equalizer types", &R::Eq_line_left_type_v, 0, L),
    P("Eq_line_right_gain_v", "Line right equalizer gains", &R::Eq_line_right_gain_v, 0, L),
    P("Eq_line_right_Q_v", "Line right equalizer Q values", &R::Eq_line_right_Q_v, 0, L),
    P("Eq_line_right_freq_v", "Line right equalizer frequencies", &R::Eq_line_right_freq_v, 0, L),
    P("Eq_line_right_type_v", "Line right equalizer types", &R::Eq_line_right_type_v, 0, L),
    T("Eq_mainvoice_v", "voicing coefficients", &R::Eq_mainvoice_v, 0, V),
    P("Eq_mainvoice_gain_v", "voicing gain", &R::Eq_mainvoice_gain_v, 0, V),
    P("Eq_mainvoice_freqhigh_v", "voicing upper frequency", &R::Eq_mainvoice_freqhigh_v, 0, V),
    P("Eq_mainvoice_freqlow_v", "voicing lower frequency", &R::Eq_mainvoice_freqlow_v, 0, V),
    P("Eq_mainvoice_type_v", "voicing type", &R::Eq_mainvoice_type_v, 0, V),
    T("Cross_main_v", "Main crossover coefficients", &R::Cross_main_v, kCrossFirst, kCrossLast),
    T("Cross_line_v", "Line crossover coefficients", &R::Cross_line_v, kCrossFirst, kCrossLast),
}};

// ---- writing ---------------------------------------------------------------

class Writer {
public:
    // Every multi-byte value goes through le, so the whole file is little-endian whatever the
    // machine.
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) { le(v, 2); }
    void i16(std::int16_t v) { le(static_cast<std::uint16_t>(v), 2); }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
    // A Boolean is 16 bits, -1 for true and 0 for false; the reader takes any nonzero value as
    // true.
    void boolean(bool v) { i16(v ? -1 : 0); }
    // The number's exact bit pattern is stored, so a value read back is bit for bit the one
    // written.
    void f64(double v) { le(std::bit_cast<std::uint64_t>(v), 8); }
    // One dimension entry: element count first, then lower bound.
    void dims(std::int32_t count, std::int32_t lower) {
        i32(count);
        i32(lower);
    }
    std::string take() { return std::move(out_); }

private:
    // Lowest byte first: 0x1234 with n = 2 appends 0x34 then 0x12.
    void le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::string out_;
};

// ---- reading ---------------------------------------------------------------

constexpr const char* kCannotRead = "The file could not be read: ";

// Thrown by every read and check in this file; decode_setup_file catches it and puts the reason
// after kCannotRead.
struct Fail {
    std::string reason;
};

class Reader {
public:
    // Holds only a view, so the bytes must outlive the Reader.
    explicit Reader(std::string_view b) : b_(b) {}

    [[nodiscard]] std::size_t left() const { return b_.size() - pos_; }

    // Each read names what it was reading, so a cut-off file says where.
    std::uint8_t u8(const char* what) { return static_cast<std::uint8_t>(take(1, what)); }
    std::uint16_t u16(const char* what) { return static_cast<std::uint16_t>(take(2, what)); }
    // The 16 bits are reinterpreted as two's complement: 0xFFFF reads as -1.
    std::int16_t i16(const char* what) { return static_cast<std::int16_t>(u16(what)); }
    // Likewise for 32 bits, so a count or lower bound can come out negative and is checked by the
    // caller.
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4, what))); }
    bool boolean(const char* what) { return i16(what) != 0; }
    double f64(const char* what) { return std::bit_cast<double>(take(8, what)); }

private:
    // The length is checked before any byte is touched, so pos_ never passes the end; the bytes
    // are then put together lowest first, as Writer wrote them.
    std::uint64_t take(std::size_t n, const char* what) {
        // For example, a file cut inside the header gives "it ends early, inside the fixed
        // fields."
        if (left() < n) throw Fail{std::string("it ends early, inside the ") + what + "."};
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }
    std::string_view b_;
    std::size_t pos_ = 0;
};

// The 64-bit fields keep lower + count - 1 from overflowing for any pair of 32-bit values read
// from a file.
struct DimEntry {
    std::int64_t count;
    std::int64_t lower;
    // Inclusive test: count 10 from lower 0 covers 0..9, so it covers sections 0 to 9 but not 0 to
    // 10; a count of 0 covers nothing.
    [[nodiscard]] bool covers(std::int64_t first, std::int64_t last) const {
        return lower <= first && lower + count - 1 >= last;
    }
};

// read_dim has already refused negative counts, so only 0 reaches the "no elements" case.
std::string range_text(const DimEntry& e) {
    if (e.count <= 0) return "no elements";
    return "indexes " + std::to_string(e.lower) + " to " + std::to_string(e.lower + e.count - 1);
}

std::string array_label(const ArrayField& f) { return std::string("the ") + f.what + " (" + f.name + ")"; }

DimEntry read_dim(Reader& in, const ArrayField& f) {
    const std::string what = std::string(f.what) + " (" + f.name + ")";
    // A braced initializer evaluates left to right, so the count is read before the lower bound,
    // as written.
    DimEntry e{in.i32(what.c_str()), in.i32(what.c_str())};
    if (e.count < 0) throw Fail{array_label(f) + " claims a negative number of elements."};
    return e;
}

// The elements, after making sure the file really holds that many: the
// count a file claims is never trusted for an allocation.
std::vector<double> read_elements(Reader& in, const ArrayField& f, std::int64_t count) {
    // Dividing the bytes left by 8 avoids multiplying the claimed count: with 100 bytes left at
    // most 12 numbers are accepted, so a huge count is refused before the vector is allocated.
    if (static_cast<std::uint64_t>(count) > in.left() / 8)
        throw Fail{"it ends early, inside " + array_label(f) + ": " + std::to_string(count) +
                   " numbers are announced and fewer follow."};
    const std::string what = std::string(f.what) + " (" + f.name + ")";
    std::vector<double> v(static_cast<std::size_t>(count));
    for (double& x : v) x = in.f64(what.c_str());
    return v;
}

// Each array starts with a type tag and a dimension count; both must match before any dimension
// entry is read.
void read_header(Reader& in, const ArrayField& f, int expected_dims) {
    const std::string what = std::string(f.what) + " (" + f.name + ")";
    const std::uint16_t tag = in.u16(what.c_str());
    if (tag != kTagDoubleArray)
        throw Fail{array_label(f) + " has the type tag " + std::to_string(tag) + " instead of " +
                   std::to_string(kTagDoubleArray) + " (an array of numbers)."};
    const std::int16_t dims = in.i16(what.c_str());
    if (dims != expected_dims)
        throw Fail{array_label(f) + " has " + std::to_string(dims) + " dimensions instead of " +
                   std::to_string(expected_dims) + "."};
}

// Order of steps: header, dimension entry, coverage, elements, then the finite check, which looks
// only at sections first..last, so values outside them may be anything and are kept.
ParamArray read_param(Reader& in, const ArrayField& f) {
    read_header(in, f, 1);
    const DimEntry e = read_dim(in, f);
    if (!e.covers(f.first, f.last))
        throw Fail{array_label(f) + " has " + range_text(e) + ", which does not cover sections " +
                   std::to_string(f.first) + " to " + std::to_string(f.last) + "."};
    ParamArray a;
    a.lower = static_cast<std::int32_t>(e.lower);
    a.values = read_elements(in, f, e.count);
    for (std::int32_t s = f.first; s <= f.last; ++s)
        if (!std::isfinite(a[s]))
            throw Fail{array_label(f) + " holds a value that is not a finite number in section " +
                       std::to_string(s) + "."};
    return a;
}

// Reads both dimension entries and decides which one lists the sections before reading elements,
// since the coverage test needs to know.
CoefTable read_table(Reader& in, const ArrayField& f) {
    read_header(in, f, 2);
    const DimEntry first = read_dim(in, f);
    const DimEntry second = read_dim(in, f);
    // The section entry comes first; other writers list the two entries the
    // other way round. The tables are never square: the positions entry is
    // 0..5 (6 elements from 0) and the sections entry is not, so the entries
    // tell which is which. The elements are in the same order either way:
    // the section index varies fastest.
    auto fits = [&](const DimEntry& sec, const DimEntry& pos) {
        return sec.covers(f.first, f.last) && pos.covers(1, 5);
    };
    // The positions entry is recognised by its shape, 6 elements from lower bound 0.
    auto is_positions = [](const DimEntry& e) { return e.count == 6 && e.lower == 0; };
    const bool swapped_entries = is_positions(first) && !is_positions(second);
    const bool written_order = is_positions(second) && !is_positions(first);
    DimEntry sec = first, pos = second;
    // Example: entries (6 from 0) then (10 from 0) count as swapped, so the second entry becomes
    // the sections. When neither entry or both entries have the positions shape, they are swapped
    // only if the written order does not fit and the swapped order does.
    if (swapped_entries || (!written_order && !fits(first, second) && fits(second, first))) std::swap(sec, pos);
    if (!fits(sec, pos))
        throw Fail{array_label(f) + " has " + range_text(first) + " by " + range_text(second) +
                   ", which does not cover sections " + std::to_string(f.first) + " to " +
                   std::to_string(f.last) + " with coefficient positions 1 to 5."};
    CoefTable t;
    t.row_lower = static_cast<std::int32_t>(sec.lower);
    t.row_count = static_cast<std::int32_t>(sec.count);
    t.col_lower = static_cast<std::int32_t>(pos.lower);
    t.col_count = static_cast<std::int32_t>(pos.count);
    // Each count is below 2^31, so the product fits in 64 bits; read_elements checks it against
    // the bytes left before allocating.
    t.values = read_elements(in, f, sec.count * pos.count);
    // Only coefficient positions 1 to 5 of the used sections must be finite; position 0 and any
    // other cells are kept as read.
    for (std::int32_t s = f.first; s <= f.last; ++s)
        for (int c = 1; c <= 5; ++c)
            if (!std::isfinite(t.at(s, c)))
                throw Fail{array_label(f) + " holds a coefficient that is not a finite number in section " +
                           std::to_string(s) + "."};
    return t;
}

// ---- values the windows can set --------------------------------------------

std::string range_text(double lo, double hi) { return number_text(lo) + " to " + number_text(hi); }

// The test is written negated so NaN, which fails every comparison, is refused too.
void check_range(const std::string& label, double v, double lo, double hi) {
    if (!(v >= lo && v <= hi))
        throw Fail{label + " is " + number_text(v) + ", outside the allowed range " + range_text(lo, hi) + "."};
}

// A type code is one of the list's whole codes 0..count-1, so the list, the
// design and every export name the same type.
void check_code(const std::string& label, double v, int count) {
    // Refuses NaN, fractions and out-of-range values: with count 3, only 0, 1 and 2 pass, and 2.5
    // or -1 fails.
    if (!(v >= 0 && v < count && v == std::floor(v)))
        throw Fail{label + " is " + number_text(v) + ", not one of the type codes 0 to " + std::to_string(count - 1) +
                   "."};
}

// A linear search among the parameter entries; table entries hold a null `param` and never match.
const ArrayField& field_of(ParamArray SetupRecord::*m) {
    for (const ArrayField& f : kArrays)
        if (f.param == m) return f;
    // The Fail ends up in the user's read message like any other reason.
    throw Fail{"internal: unknown array."};
}

std::string section_label(const ArrayField& f, int s) {
    return array_label(f) + " in section " + std::to_string(s);
}

// The four parameter arrays of one equalizer; kEqFields lists five equalizers, the global one and
// each output side.
struct EqFields {
    ParamArray SetupRecord::*gain;
    ParamArray SetupRecord::*Q;
    ParamArray SetupRecord::*freq;
    ParamArray SetupRecord::*type;
};
constexpr EqFields kEqFields[] = {
    {&R::Eq_glob_gain_v, &R::Eq_glob_Q_v, &R::Eq_glob_freq_v, &R::Eq_glob_type_v},
    {&R::Eq_main_left_gain_v, &R::Eq_main_left_Q_v, &R::Eq_main_left_freq_v, &R::Eq_main_left_type_v},
    {&R::Eq_main_right_gain_v, &R::Eq_main_right_Q_v, &R::Eq_main_right_freq_v, &R::Eq_main_right_type_v},
    {&R::Eq_line_left_gain_v, &R::Eq_line_left_Q_v, &R::Eq_line_left_freq_v, &R::Eq_line_left_type_v},
    {&R::Eq_line_right_gain_v, &R::Eq_line_right_Q_v, &R::Eq_line_right_freq_v, &R::Eq_line_right_type_v},
};

// Refuses every value that no window can set: the record would otherwise
// show one thing and send the amplifier another.
void check_values(const SetupRecord& r) {
    using stage::Channel;
    const struct {
        const char* label;
        double value;
        Channel channel;
    } gains[] = {{"the Main left output gain (main_left_gain)", r.main_left_gain, Channel::Main},
                 {"the Main right output gain (main_right_gain)", r.main_right_gain, Channel::Main},
                 {"the Line left output gain (line_left_gain)", r.line_left_gain, Channel::Line},
                 {"the Line right output gain (line_right_gain)", r.line_right_gain, Channel::Line}};
    // The lowest allowed gain depends on the channel; all four outputs share the same maximum.
    for (const auto& g : gains) check_range(g.label, g.value, stage::gain_min(g.channel), stage::kGainMax);
    const std::pair<const char*, std::int16_t> delays[] = {{"the Main left delay (main_left_delay)", r.main_left_delay},
                                                           {"the Main right delay (main_right_delay)", r.main_right_delay},
                                                           {"the Line left delay (line_left_delay)", r.line_left_delay},
                                                           {"the Line right delay (line_right_delay)", r.line_right_delay}};
    for (const auto& [label, v] : delays) check_range(label, v, 0, stage::kDelaySliderMax);

    const struct {
        const char* side;
        std::int16_t freq;
        std::uint8_t ch, type, ord;
    } cross[] = {{"Main", r.Cross_freq_main, r.Cross_char_main, r.Cross_type_main, r.Cross_ord_main},
                 {"Line", r.Cross_freq_line, r.Cross_char_line, r.Cross_type_line, r.Cross_ord_line}};
    for (const auto& c : cross) {
        // The lower-case key rebuilds the field name for the message, such as Cross_freq_main.
        const std::string side = c.side, key = side == "Main" ? "main" : "line";
        check_range("the " + side + " crossover frequency (Cross_freq_" + key + ")", c.freq, limits::kFreqMin,
                    limits::kFreqMax);
        check_code("the " + side + " crossover characteristic (Cross_char_" + key + ")", c.ch,
                   static_cast<int>(std::size(dsp::kCrossCharNames)));
        check_code("the " + side + " crossover type (Cross_type_" + key + ")", c.type,
                   static_cast<int>(std::size(dsp::kCrossTypeNames)));
        // The characteristic is checked first, so the order list size and the name lookup below
        // only receive a valid characteristic code.
        const int orders = dsp::order_list_size(c.ch);
        // The index is unsigned, so only the upper bound needs testing.
        if (c.ord >= orders)
            throw Fail{"the " + side + " crossover order index (Cross_ord_" + key + ") is " + std::to_string(c.ord) +
                       ", outside the allowed range 0 to " + std::to_string(orders - 1) + " for " +
                       dsp::kCrossCharNames[c.ch] + "."};
    }

    const int eq_types = static_cast<int>(std::size(dsp::kEqTypeNames));
    // Every section is checked in the order type, gain, Q, frequency, and the first bad value
    // stops the load. The range comes from the type array; each equalizer's four arrays have the
    // same range in kArrays.
    for (const EqFields& e : kEqFields) {
        const ArrayField& tf = field_of(e.type);
        for (std::int32_t s = tf.first; s <= tf.last; ++s) {
            check_code(section_label(tf, s), (r.*e.type)[s], eq_types);
            check_range(section_label(field_of(e.gain), s), (r.*e.gain)[s], limits::kEqGainMin, limits::kEqGainMax);
            check_range(section_label(field_of(e.Q), s), (r.*e.Q)[s], limits::kQMin, limits::kQMax);
            check_range(section_label(field_of(e.freq), s), (r.*e.freq)[s], limits::kFreqMin, limits::kFreqMax);
        }
    }

    // The voicing window edits element 0; the other elements are never used.
    check_code(section_label(field_of(&R::Eq_mainvoice_type_v), 0), r.Eq_mainvoice_type_v[0],
               static_cast<int>(std::size(dsp::kVoicingTypeNames)));
    // Only element 0 of the voicing arrays is checked, matching the single element the voicing
    // window edits.
    check_range(section_label(field_of(&R::Eq_mainvoice_gain_v), 0), r.Eq_mainvoice_gain_v[0], limits::kEqGainMin,
                limits::kEqGainMax);
    for (ParamArray SetupRecord::*m : {&R::Eq_mainvoice_freqlow_v, &R::Eq_mainvoice_freqhigh_v})
        check_range(section_label(field_of(m), 0), (r.*m)[0], limits::kFreqMin, limits::kFreqMax);
}

// Writes into the record it is given as it reads; decode_setup_file passes a copy so that a Fail
// thrown halfway leaves the caller's record untouched.
void decode_into(std::string_view bytes, SetupRecord& r) {
    Reader in(bytes);
    const char* fixed = "fixed fields";
    // The byte is read only to move past it.
    in.u8(fixed);  // version, checked by the caller
    r.line_link = in.boolean(fixed);
    // In the file a Boolean type tag lies between the Line link and the Main link, and it must
    // hold kTagBoolean.
    const std::uint16_t tag = in.u16(fixed);
    if (tag != kTagBoolean)
        throw Fail{"the Main link setting has the type tag " + std::to_string(tag) + " instead of " +
                   std::to_string(kTagBoolean) + " (a Boolean)."};
    r.main_link = in.boolean(fixed);
    r.main_left_pol = in.boolean(fixed);
    r.main_right_pol = in.boolean(fixed);
    r.line_left_pol = in.boolean(fixed);
    r.line_right_pol = in.boolean(fixed);
    r.main_left_delay = in.i16(fixed);
    r.main_right_delay = in.i16(fixed);
    r.line_left_delay = in.i16(fixed);
    r.line_right_delay = in.i16(fixed);
    r.main_left_gain = in.f64(fixed);
    r.main_right_gain = in.f64(fixed);
    r.line_left_gain = in.f64(fixed);
    r.line_right_gain = in.f64(fixed);
    const std::uint8_t mode = in.u8(fixed);
    // Checked before the cast, so mono_mode only ever holds codes 0 to 2.
    if (mode > 2) throw Fail{"the mono input mode (mono_mode) is " + std::to_string(mode) + ", not one of the codes 0 to 2."};
    r.mono_mode = static_cast<MonoMode>(mode);
    r.Cross_freq_main = in.i16(fixed);
    r.Cross_freq_line = in.i16(fixed);
    r.Cross_char_main = in.u8(fixed);
    r.Cross_char_line = in.u8(fixed);
    r.Cross_type_main = in.u8(fixed);
    r.Cross_type_line = in.u8(fixed);
    r.Cross_ord_main = in.u8(fixed);
    r.Cross_ord_line = in.u8(fixed);

    // The arrays follow the fixed fields in kArrays order, each read as a table or a parameter
    // array according to its entry.
    for (const ArrayField& f : kArrays) {
        if (f.param)
            r.*f.param = read_param(in, f);
        else
            r.*f.table = read_table(in, f);
    }
    // The ranges are checked only after every field has been read, so a file cut short is reported
    // as cut short even when an earlier value is also out of range.
    check_values(r);
}

}  // namespace

// Writes the same order that decode_into reads: version byte, fixed fields including the Boolean
// tag after line_link, then every array.
std::string encode_setup_file(const SetupRecord& r) {
    Writer w;
    w.u8(SetupFileVersion);
    w.boolean(r.line_link);
    w.u16(kTagBoolean);
    w.boolean(r.main_link);
    w.boolean(r.main_left_pol);
    w.boolean(r.main_right_pol);
    w.boolean(r.line_left_pol);
    w.boolean(r.line_right_pol);
    w.i16(r.main_left_delay);
    w.i16(r.main_right_delay);
    w.i16(r.line_left_delay);
    w.i16(r.line_right_delay);
    w.f64(r.main_left_gain);
    w.f64(r.main_right_gain);
    w.f64(r.line_left_gain);
    w.f64(r.line_right_gain);
    w.u8(GetMonoMode(r));
    w.i16(r.Cross_freq_main);
    w.i16(r.Cross_freq_line);
    w.u8(r.Cross_char_main);
    w.u8(r.Cross_char_line);
    w.u8(r.Cross_type_main);
    w.u8(r.Cross_type_line);
    w.u8(r.Cross_ord_main);
    w.u8(r.Cross_ord_line);

    // Each array is written as its tag, its dimension count, its dimension entries and then every
    // stored value, including any outside the used sections.
    for (const ArrayField& f : kArrays) {
        w.u16(kTagDoubleArray);
        if (f.param) {
            const ParamArray& a = r.*f.param;
            w.i16(1);
            w.dims(static_cast<std::int32_t>(a.values.size()), a.lower);
            for (double v : a.values) w.f64(v);
        } else {
            const CoefTable& t = r.*f.table;
            w.i16(2);
            // The sections entry is written first, the order read_table takes as written.
            w.dims(t.row_count, t.row_lower);
            w.dims(t.col_count, t.col_lower);
            for (double v : t.values) w.f64(v);
        }
    }
    return w.take();
}

// The version byte is compared before decoding starts, so a file from another version gets the
// fixed version message instead of a reason about its layout.
LoadResult decode_setup_file(std::string_view bytes, SetupRecord& rec) {
    if (bytes.empty()) return {false, std::string(kCannotRead) + "it is empty."};
    if (static_cast<std::uint8_t>(bytes[0]) != SetupFileVersion) return {false, kWrongVersionMessage};
    // Decoding works on a copy that is moved into rec only after every read and check has passed.
    SetupRecord copy = rec;
    try {
        decode_into(bytes, copy);
    } catch (const Fail& f) {
        return {false, kCannotRead + f.reason};
    }
    rec = std::move(copy);
    return {true, {}};
}

// Returns an empty string on success, otherwise one sentence naming the path and the write error.
std::string save_setup_file(const std::string& path, const SetupRecord& rec) {
    const std::string error = write_file_atomically(path, encode_setup_file(rec));
    if (error.empty()) return {};
    return "The file " + path + " could not be saved: " + error + ".";
}

namespace {
// "The file could not be read: ..." becomes "The file PATH could not be read: ...";
// the fixed version message is kept as it stands.
std::string named(const std::string& path, const std::string& message) {
    const std::string head = kCannotRead;
    // A starts-with test: a message without the prefix, such as the version message, is returned
    // unchanged.
    if (message.rfind(head, 0) != 0) return message;
    // For example, "The file could not be read: it is empty." becomes "The file PATH could not be
    // read: it is empty."
    return "The file " + path + " could not be read: " + message.substr(head.size());
}
}  // namespace

LoadResult load_setup_file(const std::string& path, SetupRecord& rec) {
    // Far above any real set-up file (4514 bytes for the defaults).
    constexpr std::size_t kMaxBytes = 16u << 20;
    const FileBytes f = read_input_file(path, kMaxBytes);
    // A file that cannot be read gets the same message shape as a refused one: the read error,
    // then a period, with the path inserted.
    if (!f.bytes) return {false, named(path, std::string(kCannotRead) + f.error + ".")};
    LoadResult r = decode_setup_file(*f.bytes, rec);
    // Only failure messages get the path; a success keeps its empty message.
    if (!r.ok) r.message = named(path, r.message);
    return r;
}

}  // namespace zent::files
