#include "files/measurement.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/comma_locale.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

using files::parse_measurement;

struct Point {
    double f, l;
};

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
    const std::vector<Good> cases = {
        {"marker line then pairs", "Sweep 1\n//VALUES\n100,-3\n1000.5,-3.25\n", {{100, -3}, {1000.5, -3.25}}},
        {"each number on a line of its own", "//VALUES\n100\n-3\n200\n-4\n", {{100, -3}, {200, -4}}},
        {"marker followed by more characters", "//VALUES:dB\n100,1\n", {{100, 1}}},
        {"marker among the fields of a line", "name,date,//VALUES,100,1\n200,2\n", {{100, 1}, {200, 2}}},
        {"leading blanks and CR LF line ends", "hdr\r\n  //VALUES\r\n  100 ,  -3\r\n200,4\r\n", {{100, -3}, {200, 4}}},
        {"blank lines between points", "//VALUES\n100,1\n\n\n200,2\n\n", {{100, 1}, {200, 2}}},
        {"quoted header field may hold a comma", "\"a,//VALUES\",x\n1,2\n//VALUES\n3,4\n", {{3, 4}}},
        {"quoted data fields", "//VALUES\n\"100\",\"-3\"\n", {{100, -3}}},
        {"lower-case marker is header, upper-case one counts", "//values,5,6\n//VALUES\n7,8\n", {{7, 8}}},
        {"marker and no data", "header\n//VALUES\n", {}},
        {"comma decimals split every number in two", "//VALUES\n1000,5,-3,25\n", {{1000, 5}, {-3, 25}}},
        {"byte order mark", "\xEF\xBB\xBF//VALUES\n100,1\n", {{100, 1}}},
        {"exponent and plus sign", "//VALUES\n1e3,+2.5E-1\n", {{1000, 0.25}}},
        // Plain text exports of measurement programs (no marker).
        {"text export with star comments and phase",
         "* Measurement data measured by a sweep\n* Freq(Hz) SPL(dB) Phase(degrees)\n"
         "20.000 78.123 -45.2\n20.5 78.2 -44.0\n",
         {{20, 78.123}, {20.5, 78.2}}},
        {"tabs, hash comments and no phase", "# FRD\n100\t-1.5\n# mid comment\n200\t-2\n", {{100, -1.5}, {200, -2}}},
        {"column headings before the first point", "Freq Mag Phase\n100 1 0\n200 2 0\n", {{100, 1}, {200, 2}}},
        {"semicolons", "100;1;10\n200 ; 2\n", {{100, 1}, {200, 2}}},
        {"commas with blanks", "100, 1, 10\r\n200,2\r\n", {{100, 1}, {200, 2}}},
    };
    for (const Good& c : cases) {
        const auto r = parse_measurement(c.text);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        ASSERT_EQ(r.points.freq.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(r.points.freq[i], c.points[i].f) << c.name << " point " << i + 1;
            EXPECT_EQ(r.points.level[i], c.points[i].l) << c.name << " point " << i + 1;
        }
    }
}

struct Bad {
    const char* name;
    std::string text;
    const char* says;
};

TEST(Measurement, RefusesWholeFiles) {
    const std::vector<Bad> cases = {
        {"odd number of data fields", "//VALUES\n100,1\n200\n", "no level"},
        {"text in a data field", "//VALUES\n100,1\n200,abc\n", "\"abc\" is not a number"},
        {"empty data field", "//VALUES\n100,,1\n", "not a number"},
        {"decimal comma inside one number", "//VALUES\n\"1000,5\",1\n", "not a number"},
        {"infinite value", "//VALUES\n100,1e999\n", "not a number"},
        {"1001 points with marker", "//VALUES\n" + lines(1001), "more than 1000"},
        {"1001 points without marker", lines(1001, " "), "more than 1000"},
        {"nothing to read", "", "neither"},
        {"only comments", "* a\n# b\n", "neither"},
        {"text line after the points", "100 1\nEnd of data\n", "line 2"},
        {"semicolon line with decimal commas", "100,5;-3,2\n", "\"100,5\" is not a number"},
        {"too many columns", "100 1 2 3\n", "4 fields"},
        {"frequency without level", "100 1\n200\n", "line 2"},
    };
    for (const Bad& c : cases) {
        const auto r = parse_measurement(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.message.rfind("The measurement could not be imported: ", 0), 0u) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.name << ": " << r.message;
    }
}

TEST(Measurement, ThousandPointsIsTheLimit) {
    for (const char* sep : {",", " "}) {
        const std::string marker = *sep == ',' ? "//VALUES\n" : "";
        const auto r = parse_measurement(marker + lines(1000, sep));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.points.freq.size(), 1000u);
        EXPECT_EQ(r.points.freq.back(), 10000.0);
    }
}

TEST(Measurement, ImportSetsTheRecordAndAFailureOnlyHidesIt) {
    SetupRecord rec = SetupRecord::defaults();
    ASSERT_TRUE(files::import_measurement_text("//VALUES\n100,-3\n200,-4\n", rec).ok);
    EXPECT_TRUE(rec.Meas_Read);
    EXPECT_EQ(rec.Meas_count, 2);
    EXPECT_EQ(rec.Meas_Freq_P[1], 100);
    EXPECT_EQ(rec.Meas_Gain_P[2], -4);
    EXPECT_EQ(rec.Meas_Freq_P.size(), 1001u);

    SetupRecord after_fail = rec;
    const auto r = files::import_measurement_text("//VALUES\n" + lines(1001), after_fail);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(after_fail.Meas_Read);
    after_fail.Meas_Read = true;
    EXPECT_TRUE(after_fail == rec) << "a failed import changed more than Meas_Read";

    // A new import replaces the old points entirely.
    ASSERT_TRUE(files::import_measurement_text("//VALUES\n50,1\n", rec).ok);
    EXPECT_EQ(rec.Meas_count, 1);
    EXPECT_EQ(rec.Meas_Freq_P[2], 0);
}

TEST(Measurement, FileImportReportsAMissingFile) {
    test::TempDir dir;
    SetupRecord rec = SetupRecord::defaults();
    rec.Meas_Read = true;
    const auto r = files::import_measurement_file(dir.file("none.txt"), rec);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(rec.Meas_Read);
    EXPECT_FALSE(r.message.empty());

    test::write_file(dir.file("m.txt"), "Title\r\n//VALUES\r\n1000.5,-3.25\r\n");
    ASSERT_TRUE(files::import_measurement_file(dir.file("m.txt"), rec).ok);
    EXPECT_EQ(rec.Meas_Freq_P[1], 1000.5);
}

// The file's decimal point is "." whatever the locale the program runs in
// (a window program runs in the user's locale, where strtod may expect a
// comma).
TEST(Measurement, DecimalPointDoesNotDependOnTheLocale) {
    test::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma is available";
    const auto r = parse_measurement("//VALUES\n1000.5,-3.25\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.points.freq[0], 1000.5);
    EXPECT_EQ(r.points.level[0], -3.25);
}

}  // namespace
}  // namespace zent
