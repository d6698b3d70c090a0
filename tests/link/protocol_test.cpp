// Frames, checksums, the command table, fixed-point values, the write frames
// and the download plans, against the worked examples of the protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/fixed_point.h"
#include "link/frame.h"
#include "link/hex.h"
#include "link/writes.h"
#include "model/setup_record.h"

namespace zent::link {
namespace {

// Checks the byte-level protocol pieces against worked examples: the hex helpers, the command
// table of codes and frame lengths, device address parsing, request, command and data frames, and
// signed fixed-point coefficients. It also covers the mixer, biquad and delay write frames, the
// download plans built from a SetupRecord, and the preset lock byte. The local hex helper renders
// a frame as space-separated bytes, so expected frames can be written as text. In every example
// the last byte is the low byte of the sum of all bytes before it, e.g. 05+00+00+C8 = CD.
std::string hex(const Bytes& b) { return hex_line(b); }

TEST(Hex, Conversions) {
    EXPECT_EQ(myDecToChar(9), "9");
    EXPECT_EQ(myDecToChar(15), "F");
    // 16 is outside the digit range 0..15, so it comes back as a space rather than a digit.
    EXPECT_EQ(myDecToChar(16), " ");
    EXPECT_EQ(myDecToHexString(10), "0A");
    EXPECT_EQ(myDecToHexString(255), "FF");
    const Bytes three{0x05, 0x01, 0xC8};
    EXPECT_EQ(HexStringToReadable(three), "05 01 C8 ");
    EXPECT_EQ(HexStringToReadable(Bytes{0}), "00 ");
    EXPECT_EQ(HexStringToReadable(Bytes{}), "");
    EXPECT_EQ(hex_line(three), "05 01 C8");

    const struct {
        const char* text;
        int value;
    } cases[] = {{"fF", 255}, {"F", 0}, {"1G", 16}, {"00", 0}, {"a0", 160}, {"123", 0}, {"", 0}};
    // Only two-character text converts, in either case. "F", "123" and "" give 0, and a character
    // that is not a hex digit counts as 0, so "1G" is 1*16 + 0 = 16.
    for (const auto& c : cases) EXPECT_EQ(ConvertHexStringToByte(c.text), c.value) << c.text;
}

TEST(CommandTable, RowsAsTheAmplifierKnowsThem) {
    const auto& t = InitCommandTable();
    // The loop starts at row 1 because row 0 is refused, as request_frame shows further down; each
    // table row's frame is 5 to 40 bytes long.
    for (int row = 1; row <= kCommandRows; ++row) {
        EXPECT_GE(t[static_cast<std::size_t>(row)].length, 5) << row;
        EXPECT_LE(t[static_cast<std::size_t>(row)].length, 40) << row;
    }
    const struct {
        int row, code, length;
        bool wait;
    } rows[] = {{1, 1, 5, true},       {14, 29, 5, false},   {34, 60, 27, true},  {35, 61, 28, true},
                {36, 62, 6, true},     {40, 66, 5, false},   {41, 67, 7, true},   {42, 68, 5, false},
                {43, 69, 11, true},    {46, 72, 20, true},   {48, 74, 5, false},  {49, 75, 6, true},
                {53, 112, 7, true},    {57, 116, 6, false},  {58, 117, 6, false}, {59, 118, 6, true},
                {68, 136, 7, true},    {72, 200, 5, false},  {87, 219, 40, true}, {99, 59, 36, true},
                {106, 217, 11, true}};
    // The code is not the row index (row 99 has code 59, row 106 has code 217), so frames must
    // always be built through the table.
    for (const auto& r : rows) {
        const auto& got = t[static_cast<std::size_t>(r.row)];
        EXPECT_EQ(got.code, r.code) << "row " << r.row;
        EXPECT_EQ(got.length, r.length) << "row " << r.row;
        EXPECT_EQ(got.wait, r.wait) << "row " << r.row;
    }
}

TEST(Frame, DeviceAddressFromText) {
    const struct {
        const char* text;
        int low, high;
    } cases[] = {{"?", 0, 0}, {"0", 0, 0}, {"7", 7, 0}, {"12abc", 12, 0}, {"2.5", 2, 0},
                 {"3.5", 4, 0}, {"300", 44, 1}, {"", 0, 0}, {"-1", 255, 255}};
    // The text is read as a number rounded half to even ("2.5" gives 2, "3.5" gives 4), with
    // trailing text ignored and non-numbers giving 0. It is then split into a 16-bit low and high
    // byte: 300 = 1*256 + 44, and -1 wraps to 255, 255.
    for (const auto& c : cases) {
        const auto a = device_address(c.text);
        EXPECT_EQ(a.low, c.low) << c.text;
        EXPECT_EQ(a.high, c.high) << c.text;
    }
}

TEST(Frame, WorkedExamples) {
    const auto& t = InitCommandTable();
    // A request frame is length, address low, 0, code, checksum: 05+00+00+C8 = CD, and address 7
    // raises the checksum to D4.
    EXPECT_EQ(hex(request_frame(t, kRowStatus, device_address("0"))), "05 00 00 C8 CD");
    EXPECT_EQ(hex(request_frame(t, kRowStatus, device_address("7"))), "05 07 00 C8 D4");
    // Requests always carry 0 as the address high byte.
    EXPECT_EQ(hex(request_frame(t, kRowStatus, device_address("300"))), "05 2C 00 C8 F9");
    // p2 and p3 do not fit a 6-byte frame: the checksum takes their place.
    EXPECT_EQ(hex(command_frame(t, kRowMute, device_address("0"), 1, 9, 9)), "06 00 00 74 01 7B");
    // p1 and p2 fill offsets 4 and 5 of the 7-byte volume row. The checksum is 07+70+E7+03 =
    // 0x161, kept to its low byte 61.
    EXPECT_EQ(hex(command_frame(t, kRowVolume, device_address("0"), 0xE7, 0x03, 0)), "07 00 00 70 E7 03 61");
    // Longer rows get zeros from offset 7 up to the checksum.
    EXPECT_EQ(hex(command_frame(t, 24, device_address("0"), 1, 2, 3)), "0C 00 00 30 01 02 03 00 00 00 00 42");
}

TEST(Frame, BoundsAreChecked) {
    const auto& t = InitCommandTable();
    // Rows 0 and 107 lie outside the table.
    EXPECT_THROW((void)request_frame(t, 0, {}), std::out_of_range);
    EXPECT_THROW((void)request_frame(t, 107, {}), std::out_of_range);
    EXPECT_THROW((void)request_frame(t, kRowMute, {}), std::out_of_range);  // not a request row
    EXPECT_THROW((void)command_frame(t, 99, {}, 0, 0, 0), std::out_of_range);  // 36 bytes
    const std::uint8_t vars[22] = {};
    // Each of these length and var-count pairs is refused; the accepted example below uses length
    // 6 with three vars.
    EXPECT_THROW((void)data_frame(1, 36, std::span(vars, 21), {}), std::out_of_range);
    EXPECT_THROW((void)data_frame(1, 4, std::span(vars, 0), {}), std::out_of_range);
    EXPECT_THROW((void)data_frame(1, 30, std::span(vars, 22), {}), std::out_of_range);
    // The checksum replaces the var at offset length-1.
    const std::uint8_t three[3] = {1, 2, 3};
    // Vars start at offset 4, so only var 1 fits before the checksum at offset 5, and vars 2 and 3
    // are dropped: 06+01+00+10+01 = 0x18.
    EXPECT_EQ(hex(data_frame(0x10, 6, three, device_address("1"))), "06 01 00 10 01 18");
}

TEST(FixedPoint, EncodesWithHalvesToEven) {
    const struct {
        double x;
        const char* hex;
    } cases[] = {
        {1.0, "00800000"},          {-1.0, "FF800000"},          {0.5, "00400000"},
        {0.0, "00000000"},          {1.5, "00C00000"},           {std::ldexp(1.0, -24), "00000000"},
        {3 * std::ldexp(1.0, -24), "00000002"},                  {100.0 / 128, "00640000"},
        {-256.0, "80000000"},       {256.0 - std::ldexp(1.0, -23), "7FFFFFFF"},
    };
    // Values are scaled by 2^23 into a signed 32-bit word, so 1.0 is 00800000 and the range runs
    // from -256 to 256 - 2^-23. Ties go to even: half a step (2^-24) gives 0, and one and a half
    // steps give 2.
    for (const auto& c : cases) EXPECT_EQ(EncodeCoefficient(c.x), c.hex) << c.x;
}

TEST(FixedPoint, RefusesWhatDoesNotFit) {
    // 256 and above overflow. 256 - 2^-26 rounds up to 256 and is refused too, as are values below
    // -256, NaN and infinity. encode_fixed returns an empty optional, and EncodeCoefficient
    // returns an empty string.
    const double cases[] = {256.0, 300.0, -256.0 - std::ldexp(1.0, -20), 256.0 - std::ldexp(1.0, -26),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (const double x : cases) {
        EXPECT_FALSE(encode_fixed(x).has_value()) << x;
        EXPECT_EQ(EncodeCoefficient(x), "") << x;
    }
}

TEST(WriteFrames, WorkingMemoryAndPresetForms) {
    // Working-memory form: length 11, code 0x45, DSP 1, slot 143 (0x8F), then -1.0 as FF800000 and
    // the checksum 0x5F.
    EXPECT_EQ(hex(mixcoef_frame({}, 1, 143, -1.0, std::nullopt)), "0B 00 00 45 01 8F FF 80 00 00 5F");
    // The preset form carries the preset number at offset 4; the rest moves by one.
    EXPECT_EQ(hex(mixcoef_frame({}, 1, 143, -1.0, 3)), "0C 00 00 46 03 01 8F FF 80 00 00 64");

    // A pass-through biquad is 27 bytes: code 60, DSP 0 and slot 106 (0x6A), then five 4-byte
    // coefficients. Its only 1.0 sits at offsets 14 to 17.
    const Bytes bq = bq_frame({}, 0, 106, kPassThrough, std::nullopt);
    EXPECT_EQ(hex(bq), "1B 00 00 3C 00 6A 00 00 00 00 00 00 00 00 00 80 00 00 00 00 00 00 00 00 00 00 41");
    CoefSet c = kPassThrough;
    c[kA1] = -1.5;
    c[kA2] = 0.5;
    // Preset 2 form: 28 bytes with code 61 and the preset at offset 4, which moves DSP, slot and
    // coefficients one byte on.
    const Bytes neg = bq_frame({}, 0, 106, c, 2);
    ASSERT_EQ(neg.size(), 28u);
    EXPECT_EQ(neg[3], 61);
    EXPECT_EQ(neg[4], 2);
    // The feedback terms go out negated: a1 = -1.5 is written as +1.5 (00C00000), and a2 = 0.5 as
    // -0.5 (FFC00000).
    EXPECT_EQ(hex(Bytes(neg.begin() + 7, neg.begin() + 15)), "00 C0 00 00 FF C0 00 00");  // -a1, -a2

    // Slot numbers go out as their low byte.
    EXPECT_EQ(delay_frame({}, 0, 250, 100.0 / 128, 0, 0, std::nullopt)[5], 250);
    // 100/128 encodes as 00640000 and is followed by two zero words. The checksum is 13+47+FA+64 =
    // 0x1B8, so its low byte is B8.
    EXPECT_EQ(hex(delay_frame({}, 0, 250, 100.0 / 128, 0, 0, std::nullopt)),
              "13 00 00 47 00 FA 00 64 00 00 00 00 00 00 00 00 00 00 B8");
    CoefSet bad = kPassThrough;
    bad[kB0] = 300.0;
    // A coefficient of 300 cannot be encoded, so bq_frame throws EncodeError and builds no frame.
    EXPECT_THROW((void)bq_frame({}, 0, 106, bad, std::nullopt), EncodeError);
}

// Slot of a write frame: {code, dsp, slot} whatever the form.
struct Target {
    int code, dsp, slot;
    bool operator==(const Target&) const = default;
};
// For codes 61, 70 and 72 the preset number comes first at offset 4, so DSP and slot are read one
// byte later.
Target target(const Bytes& f) {
    const int p = f[3] == 61 || f[3] == 70 || f[3] == 72 ? 1 : 0;
    return {f[3], f[4 + p], f[5 + p]};
}

TEST(DownloadPlan, DefaultDspUpdateOrderAndStatus) {
    const SetupRecord rec = SetupRecord::defaults();
    const ModuleValues m;
    const DownloadPlan plan = dsp_update_plan(rec, m);
    // The default update is 100 biquad frames (code 60), then 10 mixer frames (69), then 2 delay
    // frames (71).
    ASSERT_EQ(plan.size(), 112u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(plan[i].frame[3], 60) << i;
    for (std::size_t i = 100; i < 110; ++i) EXPECT_EQ(plan[i].frame[3], 69) << i;
    for (std::size_t i = 110; i < 112; ++i) EXPECT_EQ(plan[i].frame[3], 71) << i;

    // Global section 3: DSP 0 slot 106, DSP 1 slot 106, DSP 0 slots 82 and 94,
    // and the same again after the crossovers.
    const Target g3[] = {{60, 0, 106}, {60, 1, 106}, {60, 0, 82}, {60, 0, 94}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(target(plan[12 + static_cast<std::size_t>(k)].frame), g3[k]);
        // Global section 3 is sent again after the crossovers, so frames 12 to 15 repeat byte for
        // byte as frames 52 to 55.
        EXPECT_EQ(plan[12 + static_cast<std::size_t>(k)].frame, plan[52 + static_cast<std::size_t>(k)].frame);
    }
    EXPECT_EQ(target(plan[24].frame), (Target{60, 0, 53}));
    EXPECT_EQ(target(plan[25].frame), (Target{60, 0, 57}));
    EXPECT_EQ(target(plan[32].frame), (Target{60, 0, 73}));
    EXPECT_EQ(target(plan[33].frame), (Target{60, 1, 73}));
    EXPECT_EQ(target(plan[70].frame), (Target{60, 1, 85}));  // main left section 6
    EXPECT_EQ(target(plan[79].frame), (Target{60, 1, 98}));  // main right section 7
    EXPECT_EQ(target(plan[92].frame), (Target{60, 1, 81}));  // voicing
    EXPECT_EQ(target(plan[93].frame), (Target{60, 1, 93}));
    const Target tail[] = {{69, 1, 143}, {69, 1, 148}, {69, 0, 6},   {69, 1, 206}, {69, 0, 1},  {69, 0, 2},
                           {69, 0, 8},   {69, 0, 7},   {69, 0, 151}, {69, 1, 150}, {71, 0, 250}, {71, 1, 250}};
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(target(plan[100 + k].frame), tail[k]) << k;

    const struct {
        std::size_t index;
        const char* text;
    } statuses[] = {{0, "writing global Eq's"},       {24, "writing crossovers"},
                    {64, "writing Main driver Eq's"}, {80, "writing Line driver Eq's"},
                    {92, "writing Main Voice Eq's"},  {100, "writing Gain & delay"}};
    std::size_t with_text = 0;
    // Only the first frame of each of the six sections carries a status text; all the others are
    // empty.
    for (const auto& w : plan) with_text += w.status.empty() ? 0 : 1;
    EXPECT_EQ(with_text, std::size(statuses));
    for (const auto& s : statuses) EXPECT_EQ(plan[s.index].status, s.text);
}

TEST(DownloadPlan, PresetDownload) {
    const SetupRecord rec = SetupRecord::defaults();
    const DownloadPlan plan = preset_plan(rec, ModuleValues{}, 5);
    ASSERT_EQ(plan.size(), 88u);
    for (const auto& w : plan) {
        EXPECT_EQ(w.frame[4], 5);
        // Every frame carries preset 5 at offset 4. The length follows the code: 28 for biquads
        // (61), 12 for mixer coefficients (70) and 20 for the rest.
        EXPECT_EQ(w.frame[0], w.frame[3] == 61 ? 28 : w.frame[3] == 70 ? 12 : 20);
    }
    // After the crossovers come the main driver equalizers at once.
    EXPECT_EQ(target(plan[40].frame), (Target{61, 0, 85}));
    // In a preset the gain frames follow slots 151, 150, 1, 8, 2, 7, which is not the order used
    // in the update plan's tail.
    const Target gains[] = {{70, 0, 151}, {70, 1, 150}, {70, 0, 1}, {70, 0, 8}, {70, 0, 2}, {70, 0, 7}};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(target(plan[80 + k].frame), gains[k]) << k;
}

// Reads the last 4-byte fixed-point word before the checksum, sign-extends it through int32 and
// scales it by 2^-23, which undoes the encoding checked above.
double value_of(const Bytes& f) {
    const std::size_t at = f.size() - 5;
    const auto raw = static_cast<std::int32_t>(std::uint32_t(f[at]) << 24 | std::uint32_t(f[at + 1]) << 16 |
                                               std::uint32_t(f[at + 2]) << 8 | f[at + 3]);
    return std::ldexp(static_cast<double>(raw), -23);
}

TEST(DownloadPlan, GainsByMonoModeAndMutes) {
    const double half = linear_gain(-6.0);
    const struct {
        MonoMode mode;
        bool mute_left, mute_right;
        double s1, s2, s8, s7;
    } cases[] = {
        {MonoMode::Stereo, false, false, 1.0, 0.0, half, 0.0},
        {MonoMode::DualLeft, false, false, 1.0, half, 0.0, 0.0},
        {MonoMode::DualRight, false, false, 0.0, 0.0, half, 1.0},
        {MonoMode::DualLeft, true, false, 0.0, 0.0, 0.0, 0.0},
        {MonoMode::DualRight, false, true, 0.0, 0.0, 0.0, 0.0},
    };
    // Left is at 0 dB and right at -6 dB. Each case checks which of slots 1, 2, 8 and 7 get 1.0,
    // the right gain or zero. Muting the side named by a dual mode zeroes all four.
    for (const auto& c : cases) {
        SetupRecord rec = SetupRecord::defaults();
        rec.main_left_gain = 0;
        rec.main_right_gain = -6;
        rec.mono_mode = c.mode;
        rec.mute_main_left = c.mute_left;
        rec.mute_main_right = c.mute_right;
        rec.mute_line_left = true;
        const DownloadPlan p = gain_plan(rec, ModuleValues{});
        ASSERT_EQ(p.size(), 6u);
        // A tolerance of one fixed-point step, 2^-23, absorbs the rounding of the dB-to-linear
        // conversion.
        const double tol = std::ldexp(1.0, -23);
        EXPECT_NEAR(value_of(p[0].frame), c.s1, tol);
        EXPECT_NEAR(value_of(p[1].frame), c.s2, tol);
        EXPECT_NEAR(value_of(p[2].frame), c.s8, tol);
        EXPECT_NEAR(value_of(p[3].frame), c.s7, tol);
        EXPECT_EQ(value_of(p[4].frame), 0.0);  // line left muted
        EXPECT_EQ(value_of(p[5].frame), 1.0);
        // A preset ignores the mutes.
        const DownloadPlan pre = preset_plan(rec, ModuleValues{}, 1);
        EXPECT_EQ(value_of(pre[80].frame), 1.0);
    }
    // -6 dB as an amplitude ratio is 10^(-6/20), about 0.501187.
    EXPECT_NEAR(half, 0.501187, 1e-6);
}

TEST(DownloadPlan, PolarityLinksAndDelays) {
    SetupRecord rec = SetupRecord::defaults();
    ModuleValues m;
    EXPECT_EQ(value_of(dsp_update_plan(rec, m)[100].frame), 1.0);
    m.ProductCode = 2;  // main left wired the other way round
    // Frame 100, DSP 1 slot 143, therefore carries -1.0.
    EXPECT_EQ(value_of(dsp_update_plan(rec, m)[100].frame), -1.0);
    rec.main_left_pol = true;
    rec.line_right_pol = true;
    // The polarity flag and the product's own inversion cancel, giving 1.0 again; line_right_pol
    // alone turns frame 103 (slot 206) negative.
    EXPECT_EQ(value_of(dsp_update_plan(rec, m)[100].frame), 1.0);
    EXPECT_EQ(value_of(dsp_update_plan(rec, m)[103].frame), -1.0);

    // Linked right sides get the left coefficients.
    rec.Eq_main_right_v.at(2, kB0) = 2.0;
    rec.Eq_line_right_v.at(1, kB0) = 3.0;
    auto plan = dsp_update_plan(rec, m);
    // Offsets 6 up to the checksum hold the coefficients. With links on, main right section 2
    // (frame 74) equals main left section 2 (frame 66) there, so the 2.0 set on the right is not
    // sent.
    EXPECT_EQ(Bytes(plan[74].frame.begin() + 6, plan[74].frame.end() - 1),
              Bytes(plan[66].frame.begin() + 6, plan[66].frame.end() - 1));
    EXPECT_EQ(target(plan[74].frame), (Target{60, 0, 99}));
    rec.main_link = false;
    rec.line_link = false;
    plan = dsp_update_plan(rec, m);
    // B0 sits at offsets 14 to 17, so with links off 2.0 shows as 01000000 and 3.0 as 01800000.
    EXPECT_EQ(hex(Bytes(plan[74].frame.begin() + 14, plan[74].frame.begin() + 18)), "01 00 00 00");
    EXPECT_EQ(hex(Bytes(plan[87].frame.begin() + 14, plan[87].frame.begin() + 18)), "01 80 00 00");
    EXPECT_EQ(target(plan[87].frame), (Target{60, 1, 110}));

    rec.main_left_delay = 100;
    rec.line_right_delay = 2030;
    plan = dsp_update_plan(rec, m);
    // A delay count n is sent as the fixed-point value n/128, which puts n in the middle two
    // bytes: 100 is 00 64 00 00, and 2030 (0x7EE) is 07 EE 00 00.
    EXPECT_EQ(hex(Bytes(plan[110].frame.begin() + 6, plan[110].frame.begin() + 10)), "00 64 00 00");
    EXPECT_EQ(hex(Bytes(plan[111].frame.begin() + 14, plan[111].frame.begin() + 18)), "07 EE 00 00");
}

TEST(DownloadPlan, RefusesValuesOutOfRange) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Eq_glob_v.at(2, kB0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW((void)dsp_update_plan(rec, ModuleValues{}), EncodeError);
    rec = SetupRecord::defaults();
    rec.line_left_gain = 60;  // 1000 times: beyond what the amplifier takes
    // 60 dB is a factor of 1000, beyond the largest encodable value of 256. The EncodeError text
    // must name the DSP and slot so the bad value can be found.
    try {
        (void)dsp_update_plan(rec, ModuleValues{});
        ADD_FAILURE() << "a gain of 60 dB was accepted";
    } catch (const EncodeError& e) {
        EXPECT_NE(std::string(e.what()).find("DSP 0 slot 151"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zent::link

#include "link/preset_lock.h"

namespace zent::link {
namespace {

TEST(PresetLock, BoxesAndBits) {
    PresetEnables all{};
    all.fill(true);
    EXPECT_EQ(lock_byte(all), 0);
    PresetEnables two = all;
    two[1] = false;  // only "Preset 2 Enabled" unticked
    // A cleared box sets its own bit: index 1 maps to bit 1, which is 0x02.
    EXPECT_EQ(lock_byte(two), 0x02);
    const PresetEnables bypass_locked = presets_enabled(0x80);
    EXPECT_FALSE(bypass_locked[7]);
    EXPECT_TRUE(bypass_locked[0]);
    // presets_enabled and lock_byte invert each other for all 256 byte values.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(lock_byte(presets_enabled(static_cast<std::uint8_t>(b))), b);
}

}  // namespace
}  // namespace zent::link
