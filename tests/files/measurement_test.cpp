/*
 * Tests the measurement importer. parse_measurement turns text in many layouts into rising
 * frequency and level points, with an optional phase column, or refuses the whole text with a
 * message that starts "The measurement could not be imported: ". import_measurement_text and
 * import_measurement_file copy the points into the one-based Meas arrays of a SetupRecord and can
 * subtract a calibration curve on the way; a failed import only clears Meas_Read. Further tests
 * cover the 1000-point limit and the larger limit for files, a decimal point that ignores the
 * locale, calibration interpolation, power-averaged smoothing and the centring offset.
 */
#include "files/measurement.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/comma_locale.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

using files::parse_measurement;

// Expected point of a good case; f is compared with the parsed frequency and l with the parsed
// level, both exactly.
struct Point {
    double f, l;
};

// One accepted text. name labels the failure messages, and points lists every point the parse must
// return, in order.
struct Good {
    const char* name;
    std::string text;
    std::vector<Point> points;
};

std::string lines(int n, const char* sep = ",") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(10 * i) + sep + "-" + std::to_string(i % 7) + ".5\n";
    return s;
}

TEST(Measurement, ReadsTheLayoutsItKnows) {
    // Exact equality works in these cases because each expected literal and its text form name the
    // same decimal value, so a correctly rounding parser yields the same double for both, as with
    // 2.5E-1 and 0.25.
    const std::vector<Good> cases = {
        {"marker line then pairs", "Sweep 1\n//VALUES\n100,-3\n1000.5,-3.25\n", {{100, -3}, {1000.5, -3.25}}},
        {"each number on a line of its own", "//VALUES\n100\n-3\n200\n-4\n", {{100, -3}, {200, -4}}},
        {"marker followed by more characters", "//VALUES:dB\n100,1\n200,2\n", {{100, 1}, {200, 2}}},
        {"marker among the fields of a line", "name,date,//VALUES,100,1\n200,2\n", {{100, 1}, {200, 2}}},
        {"leading blanks and CR LF line ends", "hdr\r\n  //VALUES\r\n  100 ,  -3\r\n200,4\r\n", {{100, -3}, {200, 4}}},
        {"blank lines between points", "//VALUES\n100,1\n\n\n200,2\n\n", {{100, 1}, {200, 2}}},
        {"quoted header field may hold a comma", "\"a,//VALUES\",x\n1,2\n//VALUES\n3,4\n5,6\n", {{3, 4}, {5, 6}}},
        {"quoted data fields", "//VALUES\n\"100\",\"-3\"\n200,1\n", {{100, -3}, {200, 1}}},
        {"lower-case marker is header, upper-case one counts", "//values,5,6\n//VALUES\n7,8\n9,1\n", {{7, 8}, {9, 1}}},
        {"byte order mark", "\xEF\xBB\xBF//VALUES\n100,1\n200,1\n", {{100, 1}, {200, 1}}},
        {"exponent and plus sign", "//VALUES\n1e3,+2.5E-1\n2e3,0\n", {{1000, 0.25}, {2000, 0}}},
        // Plain text exports of measurement programs (no marker).
        {"text export with star comments and phase",
         "* Measurement data measured by a sweep\n* Freq(Hz) SPL(dB) Phase(degrees)\n"
         "20.000 78.123 -45.2\n20.5 78.2 -44.0\n",
         {{20, 78.123}, {20.5, 78.2}}},
        {"tabs, hash comments and no phase", "# FRD\n100\t-1.5\n# mid comment\n200\t-2\n", {{100, -1.5}, {200, -2}}},
        {"column headings before the first point", "Freq Mag Phase\n100 1 0\n200 2 0\n", {{100, 1}, {200, 2}}},
        {"semicolons", "100;1;10\n200 ; 2;0\n", {{100, 1}, {200, 2}}},
        {"commas with blanks", "100, 1, 10\r\n200,2,0\r\n", {{100, 1}, {200, 2}}},
        {"commas with blanks and decimal points", "100, 1.5, 10\r\n200, -2.5, 0\r\n", {{100, 1.5}, {200, -2.5}}},
        {"semicolons with decimal commas", "Freq;dB;deg\n100,5;-3,25;10\n200;-4;0\n", {{100.5, -3.25}, {200, -4}}},
        {"tabs with decimal commas", "Hz\tdB\n100,5\t-3,25\n1000\t-4,5\n", {{100.5, -3.25}, {1000, -4.5}}},
        {"blanks with decimal commas", "100,5 -3,25 12,5\n200 -4 0\n", {{100.5, -3.25}, {200, -4}}},
    };
    for (const Good& c : cases) {
        const auto r = parse_measurement(c.text);
        // ASSERT returns from the test on the first failing case, so the size check before the
        // loop keeps the index loop from reading past a short result.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        ASSERT_EQ(r.points.freq.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(r.points.freq[i], c.points[i].f) << c.name << " point " << i + 1;
            EXPECT_EQ(r.points.level[i], c.points[i].l) << c.name << " point " << i + 1;
        }
    }
}

// A refused text. says is a fragment that must appear somewhere in the message, not the whole
// message.
struct Bad {
    const char* name;
    std::string text;
    const char* says;
};

TEST(Measurement, RefusesWholeFiles) {
    // With the marker, commas always separate fields, so "1000,5,-3,25" reads as the points (1000,
    // 5) and (-3, 25). That case therefore fails the rising-frequency check at -3 Hz rather than a
    // number check. The same splitting gives the odd-field and column-count refusals below.
    const std::vector<Bad> cases = {
        {"odd number of data fields", "//VALUES\n100,1\n200\n", "line 3: point 2 has a frequency but no level"},
        {"text in a data field", "//VALUES\n100,1\n200,abc\n", "line 3: \"abc\" is not a number"},
        {"empty data field", "//VALUES\n100,,1\n", "line 2: \"\" is not a number"},
        {"decimal comma inside one number", "//VALUES\n\"1000,5\",1\n", "not a number"},
        {"infinite value", "//VALUES\n100,1e999\n", "not a number"},
        {"1001 points with marker", "//VALUES\n" + lines(1001), "more than 1000"},
        {"1001 points without marker", lines(1001, " "), "more than 1000"},
        {"nothing to read", "", "neither"},
        {"only comments", "* a\n# b\n", "neither"},
        {"text line after the points", "100 1\nEnd of data\n", "line 2"},
        {"too many columns", "100 1 2 3\n", "line 1: expected frequency, level and an optional phase, found 4 fields"},
        {"frequency without level", "100 1\n200\n", "line 2"},
        // Fewer than two points give no response to draw or predict.
        {"marker and no data", "header\n//VALUES\n", "holds 0 points; a response needs at least 2"},
        {"one point with marker", "//VALUES\n100,1\n", "holds 1 point; a response needs at least 2"},
        {"one point of text", "* FRD\n100 1 0\n", "holds 1 point; a response needs at least 2"},
        // Frequencies rise from point to point.
        {"falling frequencies", "* x\n100 1 0\n200 1 0\n150 1 0\n", "line 4: the frequency 150 Hz does not rise above 200 Hz"},
        {"repeated frequency", "//VALUES\n100,1\n100,2\n", "line 3: the frequency 100 Hz does not rise"},
        {"comma decimals split every number in two", "//VALUES\n1000,5,-3,25\n", "line 2: the frequency -3 Hz"},
        {"zero frequency", "0 1\n10 1\n", "line 1: the frequency 0 Hz is not above 0 Hz"},
        {"not a number", "100 1 0\n200 nan 0\n", "line 2: \"nan\" is not a number"},
        {"NaN with marker", "//VALUES\n100,1\nNaN,2\n", "line 3: \"NaN\" is not a number"},
        {"phase on later lines only", "100 1\n200 2\n300 3 10\n", "line 3: it has a phase, the lines before have none"},
        {"phase on the first lines only", "100;1;0\n200;2\n", "line 2: it has no phase, the lines before have one"},
        {"decimal comma where commas separate", "100,1\n200,5,3,5\n", "line 2: expected frequency"},
    };
    for (const Bad& c : cases) {
        const auto r = parse_measurement(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        // rfind with a start position of 0 can match only at the beginning, so this checks the
        // fixed prefix that every refusal carries.
        EXPECT_EQ(r.message.rfind("The measurement could not be imported: ", 0), 0u) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.name << ": " << r.message;
    }
}

// The limit is inclusive. Exactly 1000 points pass in both layouts, and the last frequency 10 *
// 1000 = 10000 shows that no line was dropped.
TEST(Measurement, ThousandPointsIsTheLimit) {
    for (const char* sep : {",", " "}) {
        // Only the comma layout gets the marker; blank-separated lines are read as a plain text
        // export.
        const std::string marker = *sep == ',' ? "//VALUES\n" : "";
        const auto r = parse_measurement(marker + lines(1000, sep));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.points.freq.size(), 1000u);
        EXPECT_EQ(r.points.freq.back(), 10000.0);
    }
}

// Meas_Freq_P and Meas_Gain_P are indexed from 1, so index 1 holds the first point. Their 1001
// elements cover indices 0 to 1000, enough for the 1000-point limit.
TEST(Measurement, ImportSetsTheRecordAndAFailureOnlyHidesIt) {
    SetupRecord rec = SetupRecord::defaults();
    ASSERT_TRUE(files::import_measurement_text("//VALUES\n100,-3\n200,-4\n", rec).ok);
    EXPECT_TRUE(rec.Meas_Read);
    EXPECT_EQ(rec.Meas_count, 2);
    EXPECT_EQ(rec.Meas_Freq_P[1], 100);
    EXPECT_EQ(rec.Meas_Gain_P[2], -4);
    EXPECT_EQ(rec.Meas_Freq_P.size(), 1001u);

    // The failing import goes into a copy so that rec stays the reference. Once Meas_Read is set
    // back, the whole record must match, which shows the refusal left every other field untouched,
    // old points included.
    SetupRecord after_fail = rec;
    const auto r = files::import_measurement_text("//VALUES\n" + lines(1001), after_fail);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(after_fail.Meas_Read);
    after_fail.Meas_Read = true;
    EXPECT_TRUE(after_fail == rec) << "a failed import changed more than Meas_Read";

    // A new import replaces the old points entirely.
    ASSERT_TRUE(files::import_measurement_text("//VALUES\n50,1\n60,1\n", rec).ok);
    // After a two-point import, index 3 lies past the new count and must read 0.
    EXPECT_EQ(rec.Meas_count, 2);
    EXPECT_EQ(rec.Meas_Freq_P[2], 60);
    EXPECT_EQ(rec.Meas_Freq_P[3], 0);
}

// A missing file fails and clears a Meas_Read that was set beforehand. The same record then takes
// a file with CR LF line ends, whose first point lands at index 1.
TEST(Measurement, FileImportReportsAMissingFile) {
    test::TempDir dir;
    SetupRecord rec = SetupRecord::defaults();
    rec.Meas_Read = true;
    const auto r = files::import_measurement_file(dir.file("none.txt"), rec);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(rec.Meas_Read);
    EXPECT_FALSE(r.message.empty());

    test::write_file(dir.file("m.txt"), "Title\r\n//VALUES\r\n1000.5,-3.25\r\n2000,-3\r\n");
    ASSERT_TRUE(files::import_measurement_file(dir.file("m.txt"), rec).ok);
    EXPECT_EQ(rec.Meas_Freq_P[1], 1000.5);
}

// The file's decimal point is "." whatever the locale the program runs in
// (a window program runs in the user's locale, where strtod may expect a
// comma).
TEST(Measurement, DecimalPointDoesNotDependOnTheLocale) {
    test::CommaLocale comma;
    // The test is skipped when no decimal-comma locale could be switched on, so a machine without
    // one does not report a meaningless pass.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma is available";
    const auto r = parse_measurement("//VALUES\n1000.5,-3.25\n2000,1\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.points.freq[0], 1000.5);
    EXPECT_EQ(r.points.level[0], -3.25);
}

TEST(Measurement, PhaseColumnIsKept) {
    // The phase column is returned in file order when every line has one; two-column text reports
    // no phase.
    const auto with = parse_measurement("* f dB deg\n20 80 -45.5\n40 81 -90\n");
    ASSERT_TRUE(with.ok) << with.message;
    EXPECT_EQ(with.points.phase, (std::vector<double>{-45.5, -90}));
    const auto without = parse_measurement("20 80\n40 81\n");
    ASSERT_TRUE(without.ok);
    EXPECT_FALSE(without.points.has_phase());
}

TEST(Measurement, DriverFilesMayHoldMorePointsThanTheOverlay) {
    // 5000 tab-separated points exceed the default limit of 1000. Passing kMaxFilePoints raises
    // the limit, read_measurement_file accepts the same 5000 points, and a missing file still gets
    // the import prefix.
    const std::string text = lines(5000, "\t");
    EXPECT_FALSE(parse_measurement(text).ok);
    const auto r = parse_measurement(text, files::kMaxFilePoints);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.points.size(), 5000u);
    test::TempDir dir;
    test::write_file(dir.file("d.frd"), text);
    EXPECT_EQ(files::read_measurement_file(dir.file("d.frd")).points.size(), 5000u);
    const auto missing = files::read_measurement_file(dir.file("none.frd"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message.rfind("The measurement could not be imported: ", 0), 0u);
}

// The calibration is the microphone's deviation: it is subtracted, between
// its points on a logarithmic frequency axis, its end values held beyond.
TEST(Measurement, CalibrationIsSubtracted) {
    // The calibration points are (100 Hz, 1) and (1000 Hz, 3). sqrt(1e5) ≈ 316 Hz lies halfway
    // between them on a logarithmic axis, so its correction is 2. 10 Hz and 20000 Hz lie outside
    // the points and take the end values 1 and 3.
    const auto cal = parse_measurement("* mic\n100 1\n1000 3\n");
    ASSERT_TRUE(cal.ok);
    struct Case {
        double f, correction;
    };
    for (const Case c : {Case{10, 1}, Case{100, 1}, Case{std::sqrt(1e5), 2}, Case{1000, 3}, Case{20000, 3}})
        EXPECT_NEAR(files::calibration_at(cal.points, c.f), c.correction, 1e-12) << c.f;

    SetupRecord rec = SetupRecord::defaults();
    // With the calibration passed, each level loses the correction at its own frequency. 50 Hz is
    // below 100 Hz, so its level becomes 0 - 1 = -1; 1000 Hz gives 0 - 3 = -3. The results land at
    // indices 1 and 2.
    ASSERT_TRUE(files::import_measurement_text("50 0\n1000 0\n", rec, &cal.points).ok);
    EXPECT_DOUBLE_EQ(rec.Meas_Gain_P[1], -1);
    EXPECT_DOUBLE_EQ(rec.Meas_Gain_P[2], -3);
}

TEST(Measurement, SmoothingAveragesPowerNotDecibels) {
    // Alternating 0 dB and -100 dB points: a mean of dB gives -50 dB, the mean
    // power about -3 dB.
    std::vector<double> f, l;
    // 400 points spaced 1/96 octave apart from 100 Hz, so index 200 sits near 100 * 2^(200/96) ≈
    // 424 Hz, far from both ends of the curve.
    for (int i = 0; i < 400; ++i) {
        f.push_back(100.0 * std::pow(2.0, i / 96.0));
        l.push_back(i % 2 ? -100.0 : 0.0);
    }
    for (int fraction : {48, 24, 12, 6, 3}) {
        const auto s = files::smooth_levels(f, l, fraction);
        ASSERT_EQ(s.size(), l.size());
        // The mean power of 1 and 1e-10 is about 0.5, that is 10 log10(0.5) ≈ -3.01 dB. A mean of
        // the dB values would give -50 dB instead, far outside the 0.3 dB tolerance.
        EXPECT_NEAR(s[200], 10 * std::log10(0.5), 0.3) << fraction;
    }
    // A fraction of 0 must return the levels unchanged.
    EXPECT_EQ(files::smooth_levels(f, l, 0), l);
    // A flat curve stays flat to its last point.
    const auto flat = files::smooth_levels(f, std::vector<double>(f.size(), -7.0), 3);
    for (double v : flat) EXPECT_NEAR(v, -7.0, 1e-9);
}

TEST(Measurement, OffsetCentresTheCurve) {
    // The middle level 55 of five gives -55, and -2 gives 2, moving the curve to centre on zero.
    // {200, 200} gives -80 rather than -200, and no levels give 0.
    EXPECT_EQ(files::fitting_offset({40, 50, 55, 60, 90}), -55);
    EXPECT_EQ(files::fitting_offset({-3, -2, -1}), 2);
    EXPECT_EQ(files::fitting_offset({200, 200}), -80);
    EXPECT_EQ(files::fitting_offset({}), 0);
}

}  // namespace
}  // namespace zent
