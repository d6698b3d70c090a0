/*
 * Tests the binary setup file codec. encode_setup_file writes a SetupRecord as little-endian fixed
 * fields followed by tagged, bounded coefficient tables and parameter arrays; a default record
 * comes to 4514 bytes. decode_setup_file reads that back only after checking the version, tags,
 * dimensions, finiteness and the ranges a window can set, and on any refusal it leaves the record
 * as it was. Fields the file does not store, such as mutes, volume and the measurement, keep their
 * values across a load. save_setup_file and load_setup_file add the disk layer, whose tests check
 * that an interrupted or refused save keeps the old file whole, writes through symbolic links and
 * keeps permissions.
 */
#include "files/setup_file.h"

#include <bit>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

using files::decode_setup_file;
using files::encode_setup_file;

// Little-endian helpers to build and patch file bytes in the tests.
void put16(std::string& b, std::size_t at, std::uint16_t v) {
    // Puts the low byte first. b must already reach at + 1, because these helpers patch existing
    // bytes and never grow the string.
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put64(std::string& b, std::size_t at, double v) {
    // bit_cast copies the double's bit pattern unchanged, so a NaN or an infinity can be planted
    // exactly.
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
}
std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Each byte passes through unsigned char first. A plain char may be signed, and a byte such as
    // 0xFF would then sign-extend and set every upper bit of the result.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)])) << (8 * i);
    return v;
}
double get64(const std::string& b, std::size_t at) {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)])) << (8 * i);
    return std::bit_cast<double>(u);
}

// Offsets of the arrays in a file of a default record.
constexpr std::size_t kFirstArray = 66;
// A table is a 2-byte tag, a 2-byte dimension count, two 8-byte dimension entries (a 4-byte count,
// then a 4-byte lower bound) and then 8-byte elements. A 7 by 6 table therefore takes 20 + 42 * 8
// = 356 bytes.
constexpr std::size_t kGlobTable = kFirstArray;              // Eq_glob_v, 7 by 6: 356 bytes
// A parameter array has one dimension entry, so its 12 header bytes plus 7 * 8 give 68. kGlobGain
// is 422, kGlobQ 490, kGlobFreq 558, kGlobType 626 and kMainLeftTable 694.
constexpr std::size_t kGlobGain = kGlobTable + 356;          // Eq_glob_gain_v, 7: 68 bytes
constexpr std::size_t kGlobQ = kGlobGain + 68;
constexpr std::size_t kGlobFreq = kGlobQ + 68;
constexpr std::size_t kGlobType = kGlobFreq + 68;
constexpr std::size_t kMainLeftTable = kGlobType + 68;       // Eq_main_left_v, 9 by 6
// The 5 by 6 last array takes 20 + 30 * 8 = 260 bytes, so it starts 260 bytes before the end of a
// default 4514-byte file. This offset holds only while every array keeps its default size.
constexpr std::size_t kCrossLine = 4514 - 260;               // the last array, 5 by 6
// Element (row, col) of a table starting at `at` with `rows` rows.
constexpr std::size_t table_elem(std::size_t at, std::size_t rows, std::size_t row, std::size_t col) {
    // Elements are stored column by column: one position for every section before the next
    // position. For example, table_elem(kGlobTable, 7, 0, 3) = 66 + 20 + 8 * (3 * 7 + 0) = 254.
    return at + 2 + 2 + 16 + 8 * (col * rows + row);
}
// Skips the 12-byte header of a one-dimensional array; param_elem(kGlobQ, 0) = 490 + 12 = 502.
constexpr std::size_t param_elem(std::size_t at, std::size_t i) { return at + 2 + 2 + 8 + 8 * i; }

// A record far from the defaults: every stored field changed, tables designed.
SetupRecord edited_record() {
    // Every delay, gain, link and polarity flag set here differs from its default, so a field
    // written at the wrong offset shows up in FixedFieldsLandAtTheirOffsets. The equalizer edits
    // touch several arrays and sections, so a round trip covers more than section 0.
    SetupRecord r = SetupRecord::defaults();
    r.line_link = false;
    r.main_link = false;
    r.main_left_pol = true;
    r.line_right_pol = true;
    r.main_left_delay = 12;
    r.main_right_delay = 345;
    r.line_left_delay = 1000;
    r.line_right_delay = 2030;
    r.main_left_gain = -1.5;
    r.main_right_gain = 0.1;
    r.line_left_gain = -24;
    r.line_right_gain = 12;
    r.mono_mode = MonoMode::DualRight;
    r.Cross_freq_main = 2000;
    r.Cross_freq_line = 1990;
    r.Cross_char_main = 1;
    r.Cross_char_line = 0;
    r.Cross_type_main = 1;
    r.Cross_type_line = 0;
    r.Cross_ord_main = 7;
    r.Cross_ord_line = 3;
    r.Eq_glob_type_v[2] = 1;
    r.Eq_glob_gain_v[2] = 3;
    r.Eq_glob_freq_v[2] = 1000;
    r.Eq_main_right_type_v[7] = 3;
    r.Eq_main_right_gain_v[7] = -6;
    r.Eq_main_right_Q_v[7] = 0.7;
    r.Eq_line_left_type_v[0] = 4;
    r.Eq_line_left_freq_v[0] = 5000;
    r.Eq_mainvoice_type_v[0] = 2;
    r.Eq_mainvoice_gain_v[0] = 8;
    dsp::design_all(r, 0);
    return r;
}

// The fields a load never touches, set to values a load must keep.
void set_unstored(SetupRecord& r) {
    // These are exactly the fields that the load test copies back from the record before the load.
    // A load that reset or overwrote any of them would break that test's comparison.
    r.mute_main_left = r.mute_line_right = true;
    r.volume = 512;
    r.Fs = kFsSlow;
    r.total_bot = -30;
    r.Cross_bot = -48;
    r.measrange = -20;
    r.side = true;
    r.Check_Invert_Cross = true;
    r.Meas_Read = true;
    r.Meas_count = 2;
    r.Meas_Freq_P[1] = 100;
    r.Meas_Gain_P[1] = -3;
}

TEST(SetupFile, DefaultRecordHasTheFixedLayout) {
    // Byte 0 is the version byte that the version test varies. line_link takes bytes 1-2,
    // main_link has a tag at 3-4 and its value at 5-6, and four polarity flags, four 16-bit delays
    // and four 8-byte gains fill bytes 7 to 54. Byte 55 is the mono mode, and bytes 56 to 65 come
    // before the first array at 66.
    const std::string b = encode_setup_file(SetupRecord::defaults());
    ASSERT_EQ(b.size(), 4514u);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 18);
    EXPECT_EQ(b.substr(1, 2), std::string("\xFF\xFF", 2));  // line_link True
    EXPECT_EQ(b.substr(3, 4), std::string("\x0B\x00\xFF\xFF", 4));  // main_link: tag 11, True
    EXPECT_EQ(b.substr(7, 48), std::string(48, '\0'));  // polarity, delays, gains
    EXPECT_EQ(b[55], 0);                                // Stereo
    EXPECT_EQ(b.substr(56, 10), std::string("\x64\x00\x64\x00\x00\x00\x00\x01\x00\x00", 10));
    // Eq_glob_v: tag 8197, 2 dimensions, 7 sections from 0, 6 positions from 0.
    EXPECT_EQ(b.substr(66, 20), std::string("\x05\x20\x02\x00\x07\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00", 20));
    EXPECT_EQ(get64(b, table_elem(kGlobTable, 7, 0, 3)), 1.0);  // b0 of section 0
    EXPECT_EQ(get64(b, table_elem(kGlobTable, 7, 6, 3)), 0.0);  // spare section 6
    EXPECT_EQ(get64(b, table_elem(kGlobTable, 7, 0, 5)), 0.0);
    EXPECT_EQ(b.substr(kGlobGain, 12), std::string("\x05\x20\x01\x00\x07\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(get64(b, param_elem(kGlobQ, 0)), 1.0);
    EXPECT_EQ(get64(b, param_elem(kGlobFreq, 5)), 1000.0);
    EXPECT_EQ(get64(b, param_elem(kGlobFreq, 6)), 0.0);
    // Offset +4 is the count in the first dimension entry: 9 sections in the main-left table and 5
    // in the crossover table.
    EXPECT_EQ(get32(b, kMainLeftTable + 4), 9u);
    EXPECT_EQ(get32(b, kCrossLine + 4), 5u);
    EXPECT_EQ(get64(b, table_elem(kCrossLine, 5, 1, 3)), 1.0);
}

TEST(SetupFile, FixedFieldsLandAtTheirOffsets) {
    const std::string b = encode_setup_file(edited_record());
    EXPECT_EQ(b.size(), 4514u);
    // The gains start at 23 because the four 2-byte delays fill 15 to 22. The next gains follow
    // every 8 bytes at 31, 39 and 47, and byte 55 comes right after the last one.
    EXPECT_EQ(b.substr(1, 6), std::string("\x00\x00\x0B\x00\x00\x00", 6));  // both links False
    EXPECT_EQ(b.substr(7, 8), std::string("\xFF\xFF\x00\x00\x00\x00\xFF\xFF", 8));
    EXPECT_EQ(b.substr(15, 8), std::string("\x0C\x00\x59\x01\xE8\x03\xEE\x07", 8));
    EXPECT_EQ(get64(b, 23), -1.5);
    EXPECT_EQ(get64(b, 31), 0.1);
    EXPECT_EQ(get64(b, 39), -24.0);
    EXPECT_EQ(get64(b, 47), 12.0);
    EXPECT_EQ(b[55], 2);
    EXPECT_EQ(b.substr(56, 10), std::string("\xD0\x07\xC6\x07\x01\x00\x01\x00\x07\x03", 10));
}

TEST(SetupFile, LoadRestoresEveryStoredFieldAndSavesTheSameBytesAgain) {
    // This is a round trip: decode and then re-encode must reproduce the file byte for byte. The
    // record must also equal the saved one, apart from the fields set_unstored changed, which keep
    // their values from before the load.
    const SetupRecord saved = edited_record();
    const std::string bytes = encode_setup_file(saved);

    SetupRecord loaded = SetupRecord::defaults();
    set_unstored(loaded);
    const SetupRecord before = loaded;
    const auto r = decode_setup_file(bytes, loaded);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(encode_setup_file(loaded), bytes);

    // Stored fields come from the file, the others stay as they were.
    SetupRecord expected = saved;
    expected.mute_main_left = before.mute_main_left;
    expected.mute_line_right = before.mute_line_right;
    expected.volume = before.volume;
    expected.Fs = before.Fs;
    expected.total_bot = before.total_bot;
    expected.Cross_bot = before.Cross_bot;
    expected.measrange = before.measrange;
    expected.side = before.side;
    expected.Check_Invert_Cross = before.Check_Invert_Cross;
    expected.Meas_Read = before.Meas_Read;
    expected.Meas_count = before.Meas_count;
    expected.Meas_Freq_P = before.Meas_Freq_P;
    expected.Meas_Gain_P = before.Meas_Gain_P;
    EXPECT_TRUE(loaded == expected);
}

TEST(SetupFile, MonoModeByteIsOneOfTheButtonsOrRefused) {
    std::string b = encode_setup_file(SetupRecord::defaults());
    // Bytes 0, 1 and 2 select Stereo, DualLeft and DualRight. Each accepted case starts from a
    // different mode, so a byte that was ignored would be caught, and each refused byte must leave
    // the starting mode in place.
    for (const auto& [byte, start, expected, ok] : {std::tuple{0, MonoMode::DualLeft, MonoMode::Stereo, true},
                                                     std::tuple{1, MonoMode::Stereo, MonoMode::DualLeft, true},
                                                     std::tuple{2, MonoMode::Stereo, MonoMode::DualRight, true},
                                                     std::tuple{3, MonoMode::DualLeft, MonoMode::DualLeft, false},
                                                     std::tuple{255, MonoMode::DualRight, MonoMode::DualRight, false}}) {
        b[55] = static_cast<char>(byte);
        SetupRecord r = SetupRecord::defaults();
        r.mono_mode = start;
        const auto res = decode_setup_file(b, r);
        EXPECT_EQ(res.ok, ok) << "mode byte " << byte;
        if (!ok) {
            EXPECT_NE(res.message.find("mono_mode) is " + std::to_string(byte)), std::string::npos) << res.message;
        }
        EXPECT_EQ(r.mono_mode, expected) << "mode byte " << byte;
    }
}

TEST(SetupFile, AnyNonZeroBooleanIsTrue) {
    std::string b = encode_setup_file(SetupRecord::defaults());
    // Booleans are written as 0xFFFF, but any nonzero 16-bit value must load as true, including 1
    // at main_link and 0x8000 at main_left_pol (bytes 7-8).
    put16(b, 5, 1);  // main_link written as 1 by some other writer
    put16(b, 7, 0x8000);
    SetupRecord r = SetupRecord::defaults();
    r.main_link = false;
    ASSERT_TRUE(decode_setup_file(b, r).ok);
    EXPECT_TRUE(r.main_link);
    EXPECT_TRUE(r.main_left_pol);
}

TEST(SetupFile, LargerArraysAreKeptWithTheirBounds) {
    SetupRecord big = SetupRecord::defaults();
    // The array has a lower bound of -2 and 12 values, as the checks below confirm. The NaN and
    // the infinity sit where no section or position is used, so the finiteness checks must pass
    // them, and the file grows beyond 4514 bytes. Re-encoding must then give the same bytes,
    // bounds included.
    big.Eq_glob_gain_v = ParamArray(-2, 12, 0.5);
    big.Eq_glob_gain_v.values.back() = std::numeric_limits<double>::quiet_NaN();  // outside the used sections
    big.Cross_main_v = CoefTable::pass_through(8, 1, 4);
    big.Cross_main_v.at(0, 0) = std::numeric_limits<double>::infinity();  // position 0 is not used
    const std::string bytes = encode_setup_file(big);

    SetupRecord r = SetupRecord::defaults();
    ASSERT_TRUE(decode_setup_file(bytes, r).ok);
    EXPECT_EQ(r.Eq_glob_gain_v.lower, -2);
    EXPECT_EQ(r.Eq_glob_gain_v.values.size(), 12u);
    EXPECT_EQ(r.Cross_main_v.row_count, 8);
    EXPECT_EQ(encode_setup_file(r), bytes);
}

TEST(SetupFile, TableDimensionEntriesAreAcceptedInEitherOrder) {
    SetupRecord src = edited_record();
    std::string b = encode_setup_file(src);
    // Swap the section and position entries of Eq_glob_v and of Cross_line_v;
    // the elements stay where they are.
    for (std::size_t at : {kGlobTable, kCrossLine}) {
        // The two 8-byte dimension entries sit at at+4 and at+12. Swapping them while the elements
        // stay in place must still decode to exactly the edited record.
        const std::string first = b.substr(at + 4, 8), second = b.substr(at + 12, 8);
        b.replace(at + 4, 8, second);
        b.replace(at + 12, 8, first);
    }
    SetupRecord r = SetupRecord::defaults();
    const auto res = decode_setup_file(b, r);
    ASSERT_TRUE(res.ok) << res.message;
    EXPECT_TRUE(r == src);
}

TEST(SetupFile, WrongVersionIsRefusedWithItsMessage) {
    // Any first byte other than the expected version must give this exact message and leave the
    // record unchanged.
    for (int version : {0, 17, 19, 255}) {
        std::string b = encode_setup_file(edited_record());
        b[0] = static_cast<char>(version);
        SetupRecord r = SetupRecord::defaults();
        const SetupRecord before = r;
        const auto res = decode_setup_file(b, r);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.message, "File not valid for this version.");
        EXPECT_TRUE(r == before) << "version " << version;
    }
    // Short inputs whose first byte is wrong get the version message rather than a message about
    // missing bytes.
    for (const std::string& b : {std::string("\x11"), std::string("\x13garbage")}) {
        SetupRecord r = SetupRecord::defaults();
        EXPECT_EQ(decode_setup_file(b, r).message, "File not valid for this version.");
    }
}

TEST(SetupFile, EveryTruncationIsRefusedAndChangesNothing) {
    const std::string good = encode_setup_file(edited_record());
    SetupRecord r = SetupRecord::defaults();
    set_unstored(r);
    const SetupRecord before = r;
    // Every prefix of a valid file, including the empty one, is refused. Comparing the whole
    // record after each prefix shows the decoder writes nothing until every check has passed. The
    // empty prefix is left out of the message check because it reports an empty file instead.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const auto res = decode_setup_file(std::string_view(good).substr(0, n), r);
        ASSERT_FALSE(res.ok) << "length " << n;
        ASSERT_TRUE(r == before) << "length " << n;
        if (n > 0) {
            ASSERT_NE(res.message.find("could not be read"), std::string::npos) << res.message;
        }
    }
}

// damage patches a copy of a valid edited file before it is decoded.
struct Broken {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* says;  // part of the message
};

TEST(SetupFile, BrokenFilesAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0xFFFFFFFF must be read as a signed count of -1. A count of 0x7FFFFFFF must be reported as
    // data that ends early. A lower bound of 0x7FFFFFFF overflows once the count is added to it
    // and must be refused by the array's name. The NaN and infinity cases hit used elements,
    // unlike the ones planted in UnusedElementsMayHoldAnything.
    const std::vector<Broken> cases = {
        {"main_link tag not 11", [](std::string& b) { put16(b, 3, 2); }, "type tag 2"},
        {"array tag not 8197", [](std::string& b) { put16(b, kGlobQ, 8196); }, "Eq_glob_Q_v"},
        {"table with one dimension", [](std::string& b) { put16(b, kGlobTable + 2, 1); }, "1 dimensions"},
        {"parameter array with two dimensions", [](std::string& b) { put16(b, kGlobType + 2, 2); }, "Eq_glob_type_v"},
        {"table misses a used section", [](std::string& b) { put32(b, kMainLeftTable + 4, 7); }, "Eq_main_left_v"},
        {"table starts after section 0", [](std::string& b) { put32(b, kGlobTable + 8, 2); }, "Eq_glob_v"},
        {"table misses position 5", [](std::string& b) { put32(b, kGlobTable + 12, 5); }, "positions 1 to 5"},
        {"parameter array too short", [](std::string& b) { put32(b, kGlobFreq + 4, 5); }, "sections 0 to 5"},
        {"negative element count", [](std::string& b) { put32(b, kGlobGain + 4, 0xFFFFFFFF); }, "negative"},
        {"huge element count", [](std::string& b) { put32(b, kGlobGain + 4, 0x7FFFFFFF); }, "ends early"},
        {"huge table", [](std::string& b) { put32(b, kGlobTable + 4, 0x7FFFFFFF); put32(b, kGlobTable + 12, 0x7FFFFFFF); }, "ends early"},
        {"bound that overflows", [](std::string& b) { put32(b, kGlobGain + 8, 0x7FFFFFFF); }, "Eq_glob_gain_v"},
        {"NaN coefficient", [nan](std::string& b) { put64(b, table_elem(kGlobTable, 7, 2, 3), nan); }, "finite"},
        {"infinite a1", [inf](std::string& b) { put64(b, table_elem(kCrossLine, 5, 4, 5), -inf); }, "Cross_line_v"},
        {"NaN gain", [nan](std::string& b) { put64(b, param_elem(kGlobGain, 5), nan); }, "section 5"},
        {"infinite Q", [inf](std::string& b) { put64(b, param_elem(kGlobQ, 0), inf); }, "Eq_glob_Q_v"},
        {"NaN frequency", [nan](std::string& b) { put64(b, param_elem(kGlobFreq, 1), nan); }, "Eq_glob_freq_v"},
        {"NaN output gain", [nan](std::string& b) { put64(b, 39, nan); }, "output gain"},
        {"last array cut short", [](std::string& b) { b.resize(b.size() - 1); }, "Cross_line_v"},
        {"empty file", [](std::string& b) { b.clear(); }, "empty"},
    };
    const std::string good = encode_setup_file(edited_record());
    for (const Broken& c : cases) {
        std::string b = good;
        c.damage(b);
        SetupRecord r = SetupRecord::defaults();
        // The unstored fields are set as well, so the comparison below also catches a refusal that
        // reset them.
        set_unstored(r);
        const SetupRecord before = r;
        const auto res = decode_setup_file(b, r);
        EXPECT_FALSE(res.ok) << c.name;
        EXPECT_TRUE(r == before) << c.name;
        EXPECT_EQ(res.message.rfind("The file could not be read: ", 0), 0u) << c.name << ": " << res.message;
        EXPECT_NE(res.message.find(c.says), std::string::npos) << c.name << ": " << res.message;
    }
}

struct OutOfRange {
    const char* name;
    std::function<void(SetupRecord&)> set;
    const char* says;  // the field, the value and the allowed range
};

// Values no window can set, and type codes that are not one of their list's
// whole codes: each is refused, named, and leaves the record as it was.
TEST(SetupFile, ValuesNoWindowCanSetAreRefused) {
    // The allowed order index depends on the characteristic: code 0 allows 0 to 3 (Linkwitz-Riley)
    // and code 1 allows 0 to 7 (Butterworth), so those cases set the characteristic first. Type
    // codes must be whole numbers, so 2.5 and 1.5 are refused just like 7 and -1.
    const std::vector<OutOfRange> cases = {
        {"Main gain +40 dB", [](SetupRecord& r) { r.main_left_gain = 40; },
         "(main_left_gain) is 40, outside the allowed range -12 to 12"},
        {"Main gain below -12 dB", [](SetupRecord& r) { r.main_right_gain = -12.1; },
         "(main_right_gain) is -12.1, outside the allowed range -12 to 12"},
        {"Line gain below -24 dB", [](SetupRecord& r) { r.line_right_gain = -24.5; },
         "(line_right_gain) is -24.5, outside the allowed range -24 to 12"},
        {"negative delay", [](SetupRecord& r) { r.main_right_delay = -100; },
         "(main_right_delay) is -100, outside the allowed range 0 to 2030"},
        {"delay above the memory", [](SetupRecord& r) { r.line_left_delay = 2031; },
         "(line_left_delay) is 2031, outside the allowed range 0 to 2030"},
        {"crossover corner 10 Hz", [](SetupRecord& r) { r.Cross_freq_main = 10; },
         "(Cross_freq_main) is 10, outside the allowed range 20 to 20000"},
        {"crossover corner 30 kHz", [](SetupRecord& r) { r.Cross_freq_line = 30000; },
         "(Cross_freq_line) is 30000, outside the allowed range 20 to 20000"},
        {"crossover characteristic 3", [](SetupRecord& r) { r.Cross_char_main = 3; },
         "(Cross_char_main) is 3, not one of the type codes 0 to 2"},
        {"crossover type 2", [](SetupRecord& r) { r.Cross_type_line = 2; },
         "(Cross_type_line) is 2, not one of the type codes 0 to 1"},
        {"Linkwitz-Riley order index 4", [](SetupRecord& r) { r.Cross_char_main = 0; r.Cross_ord_main = 4; },
         "(Cross_ord_main) is 4, outside the allowed range 0 to 3 for Linkwitz-Riley"},
        {"Butterworth order index 8", [](SetupRecord& r) { r.Cross_char_line = 1; r.Cross_ord_line = 8; },
         "(Cross_ord_line) is 8, outside the allowed range 0 to 7 for Butterworth"},
        {"equalizer type 7", [](SetupRecord& r) { r.Eq_glob_type_v[1] = 7; },
         "(Eq_glob_type_v) in section 1 is 7, not one of the type codes 0 to 5"},
        {"equalizer type 2.5", [](SetupRecord& r) { r.Eq_main_left_type_v[3] = 2.5; },
         "(Eq_main_left_type_v) in section 3 is 2.5, not one of the type codes 0 to 5"},
        {"equalizer type -1", [](SetupRecord& r) { r.Eq_line_right_type_v[0] = -1; },
         "(Eq_line_right_type_v) in section 0 is -1, not one of the type codes 0 to 5"},
        {"equalizer gain 12.5 dB", [](SetupRecord& r) { r.Eq_glob_gain_v[0] = 12.5; },
         "(Eq_glob_gain_v) in section 0 is 12.5, outside the allowed range -12 to 12"},
        {"Q of 0", [](SetupRecord& r) { r.Eq_main_right_Q_v[7] = 0; },
         "(Eq_main_right_Q_v) in section 7 is 0, outside the allowed range 0.1 to 10"},
        {"Q of 11", [](SetupRecord& r) { r.Eq_line_left_Q_v[2] = 11; },
         "(Eq_line_left_Q_v) in section 2 is 11, outside the allowed range 0.1 to 10"},
        {"equalizer frequency 19.9 Hz", [](SetupRecord& r) { r.Eq_line_left_freq_v[5] = 19.9; },
         "(Eq_line_left_freq_v) in section 5 is 19.9, outside the allowed range 20 to 20000"},
        {"equalizer frequency 60 kHz", [](SetupRecord& r) { r.Eq_main_left_freq_v[0] = 60000; },
         "(Eq_main_left_freq_v) in section 0 is 60000, outside the allowed range 20 to 20000"},
        {"voicing type 3", [](SetupRecord& r) { r.Eq_mainvoice_type_v[0] = 3; },
         "(Eq_mainvoice_type_v) in section 0 is 3, not one of the type codes 0 to 2"},
        {"voicing type 1.5", [](SetupRecord& r) { r.Eq_mainvoice_type_v[0] = 1.5; },
         "(Eq_mainvoice_type_v) in section 0 is 1.5, not one of the type codes 0 to 2"},
        {"voicing gain -13 dB", [](SetupRecord& r) { r.Eq_mainvoice_gain_v[0] = -13; },
         "(Eq_mainvoice_gain_v) in section 0 is -13, outside the allowed range -12 to 12"},
        {"voicing lower corner 10 Hz", [](SetupRecord& r) { r.Eq_mainvoice_freqlow_v[0] = 10; },
         "(Eq_mainvoice_freqlow_v) in section 0 is 10, outside the allowed range 20 to 20000"},
        {"voicing upper corner 21 kHz", [](SetupRecord& r) { r.Eq_mainvoice_freqhigh_v[0] = 21000; },
         "(Eq_mainvoice_freqhigh_v) in section 0 is 21000, outside the allowed range 20 to 20000"},
    };
    test::TempDir dir;
    for (const OutOfRange& c : cases) {
        SetupRecord bad = edited_record();
        c.set(bad);
        const std::string path = dir.file("bad.dsp");
        // save_setup_file writes these out-of-range values and returns an empty string on success;
        // only the load checks ranges. The load's message starts with the file's path.
        ASSERT_EQ(files::save_setup_file(path, bad), "");
        SetupRecord r = SetupRecord::defaults();
        set_unstored(r);
        const SetupRecord before = r;
        const auto res = files::load_setup_file(path, r);
        EXPECT_FALSE(res.ok) << c.name;
        EXPECT_TRUE(r == before) << c.name;
        EXPECT_EQ(res.message.rfind("The file " + path + " could not be read: ", 0), 0u) << c.name << ": " << res.message;
        EXPECT_NE(res.message.find(c.says), std::string::npos) << c.name << ": " << res.message;
    }
}

// Every limit itself is a value a window can set, so a file holding them loads.
TEST(SetupFile, ValuesAtTheWindowsLimitsLoad) {
    // Each field is set to one end of the range named in the refusal messages above. The file must
    // load and re-encode to the same bytes, so both limits are inclusive.
    SetupRecord edge = edited_record();
    edge.main_left_gain = -12;
    edge.main_right_gain = 12;
    edge.line_left_gain = -24;
    edge.main_left_delay = 0;
    edge.line_right_delay = 2030;
    edge.Cross_freq_main = 20;
    edge.Cross_freq_line = 20000;
    edge.Eq_glob_freq_v[0] = 20;
    edge.Eq_glob_freq_v[1] = 20000;
    edge.Eq_glob_Q_v[2] = 0.1;
    edge.Eq_glob_Q_v[3] = 10;
    edge.Eq_glob_gain_v[4] = -12;
    edge.Eq_glob_type_v[5] = 5;
    edge.Eq_mainvoice_freqlow_v[0] = 20;
    edge.Eq_mainvoice_freqhigh_v[0] = 20000;
    edge.Eq_mainvoice_gain_v[0] = 12;
    SetupRecord r = SetupRecord::defaults();
    const auto res = decode_setup_file(encode_setup_file(edge), r);
    ASSERT_TRUE(res.ok) << res.message;
    EXPECT_EQ(encode_setup_file(r), encode_setup_file(edge));
}

TEST(SetupFile, UnusedElementsMayHoldAnything) {
    std::string b = encode_setup_file(SetupRecord::defaults());
    // Values that no check should inspect: a NaN in spare section 6, an infinity at position 0 and
    // a NaN in an unused gain section.
    put64(b, table_elem(kGlobTable, 7, 6, 3), std::numeric_limits<double>::quiet_NaN());  // spare section 6
    put64(b, table_elem(kGlobTable, 7, 0, 0), std::numeric_limits<double>::infinity());   // position 0
    put64(b, param_elem(kGlobGain, 6), std::numeric_limits<double>::quiet_NaN());
    b += "trailing bytes of a longer old file";
    SetupRecord r = SetupRecord::defaults();
    ASSERT_TRUE(decode_setup_file(b, r).ok);
    // Re-encoding keeps those unused values, because the first 4514 bytes match, and drops the
    // trailing text, which the decoder ignores.
    EXPECT_EQ(encode_setup_file(r), b.substr(0, 4514));
}

// ---- on disk -----------------------------------------------------------------

TEST(SetupFileOnDisk, SaveLoadSaveGivesIdenticalBytes) {
    // Comparing the bytes on disk after save, load and save covers the file layer as well as the
    // codec.
    test::TempDir dir;
    const std::string a = dir.file("a.dsp"), b = dir.file("b.dsp");
    ASSERT_EQ(files::save_setup_file(a, edited_record()), "");
    SetupRecord r = SetupRecord::defaults();
    const auto res = files::load_setup_file(a, r);
    ASSERT_TRUE(res.ok) << res.message;
    ASSERT_EQ(files::save_setup_file(b, r), "");
    EXPECT_EQ(test::read_file(a), test::read_file(b));
    EXPECT_EQ(test::read_file(a).size(), 4514u);
}

TEST(SetupFileOnDisk, MissingFileIsReportedAndChangesNothing) {
    test::TempDir dir;
    SetupRecord r = edited_record();
    const SetupRecord before = r;
    // A missing file is refused with a "could not be read" message and leaves even an edited
    // record unchanged.
    const auto res = files::load_setup_file(dir.file("none.dsp"), r);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.message.find("could not be read"), std::string::npos);
    EXPECT_TRUE(r == before);
}

// Counts the entries directly inside dir, not those in its subfolders. The tests use it to show
// that a save leaves no temporary file behind.
std::size_t entries_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// A write that the system stops part-way (here: the file size limit at a
// chosen byte) fails the save with its reason and leaves the old file whole.
TEST(SetupFileOnDisk, SaveStoppedPartWayKeepsTheOldFile) {
    test::TempDir dir;
    const std::string path = dir.file("design.dsp");
    ASSERT_EQ(files::save_setup_file(path, SetupRecord::defaults()), "");
    const std::string old = test::read_file(path);

    // Limits of 0, 66 and 4000 bytes stop the write before its first byte, right at the start of
    // the first array and inside the tables.
    for (rlim_t limit : {rlim_t{0}, rlim_t{66}, rlim_t{4000}}) {
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Passing the file size limit raises SIGXFSZ, which would end the process by default.
        // Ignoring the signal makes the write fail with an error instead.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved;
        lim.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
        const std::string error = files::save_setup_file(path, edited_record());
        // The limit and the handler are restored right after the save, before any expectation
        // runs, so nothing else in the test is written under the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);

        EXPECT_NE(error, "") << "limit " << limit;
        EXPECT_NE(error.find("could not be saved"), std::string::npos) << error;
        EXPECT_EQ(test::read_file(path), old) << "limit " << limit;
        EXPECT_EQ(entries_in(dir.path()), 1u) << "a temporary file was left behind";
    }
}

// Saving over a file that is reached through a symbolic link writes the
// file the link names and keeps the link; an existing file keeps its
// permissions.
TEST(SetupFileOnDisk, SaveThroughALinkKeepsTheLinkAndThePermissions) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directory(dir.path() / "designs");
    const std::string target = dir.file("designs/real.dsp");
    ASSERT_EQ(files::save_setup_file(target, SetupRecord::defaults()), "");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const std::string link = dir.file("link.dsp");
    // The link target is relative, so it is resolved from the link's own folder and reaches
    // designs/real.dsp.
    fs::create_symlink("designs/real.dsp", link);

    ASSERT_EQ(files::save_setup_file(link, edited_record()), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(test::read_file(target) == files::encode_setup_file(edited_record()));
    // Masking with perms::all drops the set-id and sticky bits before the comparison with owner
    // read and write.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Only real.dsp remains in designs, so no temporary file is left beside the target.
    EXPECT_EQ(entries_in(dir.path() / "designs"), 1u);
}

TEST(SetupFileOnDisk, SaveIntoAFolderThatCannotBeWrittenFails) {
    test::TempDir dir;
    // A path inside a folder that does not exist must fail with a non-empty message.
    EXPECT_NE(files::save_setup_file(dir.file("no-such-folder/design.dsp"), SetupRecord::defaults()), "");

    // Folder permissions do not stop the root user, so the read-only case below could not fail for
    // root.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    const std::string path = dir.file("design.dsp");
    ASSERT_EQ(files::save_setup_file(path, SetupRecord::defaults()), "");
    const std::string old = test::read_file(path);
    // The folder becomes read and search only, while design.dsp itself stays writable. The save
    // must still fail and leave the old bytes in place.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string error = files::save_setup_file(path, edited_record());
    // Write permission comes back right after the save, before any expectation can fail and end
    // the test.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_NE(error, "");
    EXPECT_EQ(test::read_file(path), old);
}

}  // namespace
}  // namespace zent
