/*
 * Tests how startup reads the settings file through Settings and run_startup. Missing, empty,
 * out-of-range or garbled values fall back to defaults and are written back, while unknown
 * sections, keys and comments survive the rewrite. A file that cannot be read whole stays
 * untouched on disk, and the run goes on with values held in memory. Each run gets a fresh record,
 * module values and menus, plus a port prober that decides which port entries show. Further tests
 * cover the number helpers, including with a process locale that uses a decimal comma.
 */
#include <clocale>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/ini_file.h"
#include "model/numbers.h"
#include "model/startup.h"
#include "support/comma_locale.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Every port fails to open, so no port entry is made visible.
struct NoPorts : PortProber {
    bool ProbeComPort(std::uint8_t, std::uint8_t) override { return false; }
};
struct SomePorts : PortProber {
    // Only ports 1 and 4 open; the second argument is ignored.
    bool ProbeComPort(std::uint8_t n, std::uint8_t) override { return n == 1 || n == 4; }
};

struct Started {
    SetupRecord rec;
    ModuleValues mod;
    CommMenus menus;
};

// IniPath is set before run_startup so the module values name the same file the Settings object
// reads. The prober is taken by rvalue so that a temporary such as SomePorts{} can be passed.
Started start(const std::string& ini, PortProber&& prober = NoPorts{}) {
    Started s;
    s.mod.IniPath = ini;
    Settings settings(ini);
    StartupHooks hooks;
    run_startup(s.rec, s.mod, s.menus, settings, prober, hooks);
    return s;
}

// The file does not exist beforehand; afterwards it holds every key the run read. Speed index 0 is
// stored as "9600" and the unknown address and product as "?".
TEST(Settings, MissingFileIsCreatedWithEveryDefault) {
    TempDir dir;
    const auto ini = dir.file("setup.ini");
    const Started s = start(ini);
    EXPECT_EQ(s.mod.ComPort, 1);
    EXPECT_EQ(s.mod.ComSpeed, 0);
    EXPECT_EQ(s.mod.DevAdr, "?");
    EXPECT_EQ(s.mod.ProductCode, 0);
    const IniFile f = IniFile::parse(read_file(ini));
    EXPECT_EQ(f.get("ComSettings", "ComPort"), "1");
    EXPECT_EQ(f.get("ComSettings", "ComSpeed"), "9600");
    EXPECT_EQ(f.get("ComSettings", "DevAdr"), "?");
    EXPECT_EQ(f.get("AmpCom", "Debug"), "0");
    EXPECT_EQ(f.get("Kestrova DSP", "Product"), "?");
}

TEST(Settings, PortAndSpeedValuesFromTheFile) {
    struct Case {
        const char* port;
        const char* speed;
        int want_port;
        const char* written_port;
        int want_speed;
        const char* written_speed;
    };
    // Each row gives the port text, the speed text, the expected port, the port text written back,
    // the expected speed index and the speed text written back. Ports that parse outside 1..16,
    // such as "300", "-3" or "abc", give port 1 in memory but store "0". "2.5" rounds half-even to
    // 2. Speeds 9600, 57600 and 115200 map to indices 0, 1 and 2. Any other speed, such as 19200,
    // becomes index 0 and is rewritten as 9600.
    const Case cases[] = {
        {"0", "9600", 1, "0", 0, "9600"},
        {"16", "115200", 16, "16", 2, "115200"},
        {"abc", "57600.0", 1, "0", 1, "57600"},
        {"4", "19200", 4, "4", 0, "9600"},
        {"300", "57600", 1, "0", 1, "57600"},
        {"-3", "x", 1, "0", 0, "9600"},
        {"2.5", "9600", 2, "2", 0, "9600"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto ini = dir.file("setup.ini");
        write_file(ini, std::string("[ComSettings]\r\nComPort=") + c.port + "\r\nComSpeed=" + c.speed + "\r\n");
        const Started s = start(ini);
        EXPECT_EQ(s.mod.ComPort, c.want_port) << c.port;
        // The ticked menu entry follows the chosen value, so port_ticked is indexed from 1 and
        // speed_ticked from 0.
        EXPECT_TRUE(s.menus.port_ticked[static_cast<std::size_t>(c.want_port)]);
        EXPECT_EQ(s.mod.ComSpeed, c.want_speed) << c.speed;
        EXPECT_TRUE(s.menus.speed_ticked[static_cast<std::size_t>(c.want_speed)]);
        const IniFile f = IniFile::parse(read_file(ini));
        EXPECT_EQ(f.get("ComSettings", "ComPort"), c.written_port) << c.port;
        EXPECT_EQ(f.get("ComSettings", "ComSpeed"), c.written_speed) << c.speed;
    }
}

TEST(Settings, EmptyValueIsMissingAndUnknownContentIsKept) {
    TempDir dir;
    const auto ini = dir.file("setup.ini");
    // "DevAdr=" with nothing after the sign counts as missing and is replaced by "?". The comment
    // line, the key written with spaces around "=", and the other sections must all survive the
    // rewrite.
    write_file(ini,
               "; written by hand\r\n[ComSettings]\r\nDevAdr=\r\nFavourite = blue\r\n"
               "[Kestrova DSP]\r\nConnect time=05/12/2026 14:07\r\nProduct=2\r\n[Other]\r\nx=1\r\n");
    const Started s = start(ini);
    EXPECT_EQ(s.mod.DevAdr, "?");
    EXPECT_TRUE(s.menus.ir_enabled);
    const std::string text = read_file(ini);
    const IniFile f = IniFile::parse(text);
    EXPECT_EQ(f.get("ComSettings", "DevAdr"), "?");
    EXPECT_EQ(f.get("ComSettings", "Favourite"), "blue");
    EXPECT_EQ(f.get("Kestrova DSP", "Connect time"), "05/12/2026 14:07");
    EXPECT_EQ(f.get("Other", "x"), "1");
    EXPECT_NE(text.find("; written by hand\r\n"), std::string::npos);
}

TEST(Settings, BinaryOrBrokenFileGivesDefaultsAndIsRepaired) {
    // Arbitrary bytes with stray brackets and a bare "=", lines without "=", and a header missing
    // its closing bracket. In the last case ComPort=7 belongs to no section and is not read.
    const std::string bad[] = {
        std::string("\x00\x01\x02\xff\xfe garbage\n\n=\n[[[\n", 22),
        "no equals sign here\nnor here\n",
        "[ComSettings\nComPort=7\n",  // a header without its bracket is no header
    };
    for (const std::string& content : bad) {
        TempDir dir;
        const auto ini = dir.file("setup.ini");
        write_file(ini, content);
        const Started s = start(ini);
        EXPECT_EQ(s.mod.ComPort, 1);
        const IniFile f = IniFile::parse(read_file(ini));
        EXPECT_EQ(f.get("ComSettings", "ComPort"), "1");
        EXPECT_EQ(f.get("AmpCom", "Debug"), "0");
    }
}

// The folder does not exist, so the file can be neither read nor created, yet startup still ends
// with the defaults.
TEST(Settings, UnreadableFolderStillStarts) {
    const Started s = start("/nonexistent-folder/setup.ini");
    EXPECT_EQ(s.mod.ComPort, 1);
    EXPECT_EQ(s.mod.DevAdr, "?");
}

TEST(Settings, ReadIniValueCutsLongValuesAndSkipsWriteForEmptyDefault) {
    TempDir dir;
    const auto ini = dir.file("setup.ini");
    write_file(ini, "[A]\r\nlong=" + std::string(300, 'x') + "\r\n");
    Settings s(ini);
    // Values longer than 254 characters are cut to 254.
    EXPECT_EQ(s.ReadIniValue("A", "long", "").size(), 254u);
    EXPECT_EQ(s.ReadIniValue("A", "none", ""), "");
    // A missing key with an empty default returns "" and adds nothing to the file.
    EXPECT_FALSE(IniFile::parse(read_file(ini)).get("A", "none").has_value());
    EXPECT_EQ(s.ReadIniValue("a", "LONG", "").size(), 254u);  // case does not matter
}

// Port 7 stays selected from the file even when the prober hides it; with SomePorts only 1 and 4
// become visible.
TEST(Settings, ProbeHidesPortsThatDoNotOpenButKeepsTheSelection) {
    TempDir dir;
    const auto ini = dir.file("setup.ini");
    write_file(ini, "[ComSettings]\r\nComPort=7\r\n");
    const Started none = start(ini);
    for (int n = 1; n <= 16; ++n) EXPECT_FALSE(none.menus.port_visible[static_cast<std::size_t>(n)]);
    EXPECT_EQ(none.mod.ComPort, 7);
    const Started some = start(ini, SomePorts{});
    EXPECT_TRUE(some.menus.port_visible[1]);
    EXPECT_TRUE(some.menus.port_visible[4]);
    EXPECT_FALSE(some.menus.port_visible[7]);
}

TEST(Settings, DebugSwitchShowsTrafficWindow) {
    struct Hooks : StartupHooks {
        bool shown = false;
        int calls = 0;
        // The comma operator records both the value and the call in one statement.
        void show_traffic_window(bool v) override { shown = v, ++calls; }
    };
    // Only Debug=42 turns the traffic window on; any other value, even 41, turns it off, and the
    // hook runs exactly once per startup either way.
    for (auto [value, want] : {std::pair{"42", true}, std::pair{"0", false}, std::pair{"41", false}}) {
        TempDir dir;
        const auto ini = dir.file("setup.ini");
        write_file(ini, std::string("[AmpCom]\nDebug=") + value + "\n");
        SetupRecord rec;
        ModuleValues mod;
        CommMenus menus;
        Settings settings(ini);
        NoPorts np;
        Hooks h;
        run_startup(rec, mod, menus, settings, np, h);
        EXPECT_EQ(h.calls, 1);
        EXPECT_EQ(h.shown, want) << value;
    }
}

// leading_number reads a number at the start of the text, skipping leading spaces, and gives 0
// when there is none. round_half_even sends ties to the even neighbour: 2.5 gives 2 and 3.5 gives
// 4. number_text prints 0.1 + 0.2 as "0.3" despite the binary rounding error. parse_number rejects
// empty text or a second point but accepts surrounding spaces.
TEST(Numbers, LeadingNumberAndRounding) {
    EXPECT_EQ(leading_number("12abc"), 12.0);
    EXPECT_EQ(leading_number("abc"), 0.0);
    EXPECT_EQ(leading_number(" 57600.0"), 57600.0);
    EXPECT_EQ(leading_number("-4"), -4.0);
    EXPECT_EQ(leading_number("?"), 0.0);
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(3.5), 4.0);
    EXPECT_EQ(round_half_even(-2.5), -2.0);
    EXPECT_EQ(round_half_even(12.5), 12.0);
    EXPECT_EQ(round_half_even(2.4999), 2.0);
    EXPECT_EQ(print_number_text(10), " 10 ");
    EXPECT_EQ(print_number_text(-6), "-6 ");
    EXPECT_EQ(number_text(0.1 + 0.2), "0.3");
    EXPECT_FALSE(parse_number("1.2.3").has_value());
    EXPECT_FALSE(parse_number("").has_value());
    EXPECT_EQ(parse_number(" -3.25 "), -3.25);
}


// Builds a settings file the tool cannot read whole at `path`.
struct Unreadable {
    const char* name;
    // Creates the unreadable entry at the given path. ASSERT_EQ inside it fails the running test.
    std::function<void(const std::string&)> make;
    // Must appear somewhere in unused_reason() for that case.
    const char* reason;  // part of the note about the file
};

// Yields the little-endian byte-order mark followed by each character and a zero byte.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += {c, '\0'};
    return out;
}

// Many short lines ending in LF: under 1 MiB as it is, over it once the tool
// writes it back with CR LF line ends.
std::string nearly_full_file() {
    std::string text = "[Other tool]\n";
    // Appends 5-byte lines ("k", digit, "=v", LF) until the text is within 8 bytes of 1048216. It
    // then pads with "x" to one byte short and ends with LF, giving exactly 1048216 bytes. Turning
    // each LF into CR LF adds about 210,000 bytes, far past 1048576.
    for (int i = 0; text.size() < 1048216 - 8; ++i) text += "k" + std::to_string(i % 10) + "=v\n";
    text.resize(1048216 - 1, 'x');
    text += '\n';
    return text;
}

// The cases are: over 1 MiB through one line of 1 << 20 semicolons, over 1 MiB only after the CR
// LF rewrite, UTF-16, a FIFO, a directory, a dangling symbolic link, and a file with mode 0.
const Unreadable kUnreadable[] = {
    {"larger than 1 MiB",
     [](const std::string& p) { write_file(p, "[Other tool]\r\nkey=kept\r\n" + std::string(1u << 20, ';') + "\r\n"); },
     "larger than 1 MB"},
    {"grows past 1 MiB when written back", [](const std::string& p) { write_file(p, nearly_full_file()); },
     "would grow larger than 1 MB"},
    {"UTF-16 with a byte-order mark",
     [](const std::string& p) { write_file(p, utf16le("[ComSettings]\r\nComPort=4\r\n[Other tool]\r\nkey=kept\r\n")); },
     "UTF-16"},
    {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a pipe"},
    {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "a folder"},
    {"a link to nothing", [](const std::string& p) { std::filesystem::create_symlink(p + ".gone", p); },
     "No such file"},
    {"not readable by the user",
     [](const std::string& p) {
         write_file(p, "[Other tool]\r\nkey=kept\r\n");
         ::chmod(p.c_str(), 0);
     },
     "Permission denied"},
};

TEST(Settings, AFileThatCannotBeReadWholeIsNeverWrittenBack) {
    for (const Unreadable& u : kUnreadable) {
        SCOPED_TRACE(u.name);
        // Root ignores mode 0, so the permission case cannot be produced and is skipped.
        if (::geteuid() == 0 && std::string_view(u.reason) == "Permission denied") continue;  // root reads anything
        TempDir dir;
        const auto ini = dir.file("setup.ini");
        u.make(ini);
        struct stat before {};
        // lstat looks at the entry itself, so the dangling link is compared as a link rather than
        // failing on its missing target.
        ASSERT_EQ(::lstat(ini.c_str(), &before), 0);
        // Only regular files are read for comparison; opening the pipe would wait for a writer.
        const std::string bytes = S_ISREG(before.st_mode) ? read_file(ini) : std::string();

        Settings settings(ini);
        EXPECT_EQ(settings.ReadIniValue("ComSettings", "ComSpeed", "9600"), "9600");
        // Refusing the write is how the file is kept unchanged.
        EXPECT_FALSE(settings.WriteIniValue("ComSettings", "ComPort", "3"));
        // The run goes on with the values in memory.
        EXPECT_EQ(settings.ReadIniValue("ComSettings", "ComPort", "1"), "3");
        EXPECT_NE(settings.unused_reason().find(u.reason), std::string::npos) << settings.unused_reason();
        // A second run leaves it alone too.
        const Started again = start(ini);
        EXPECT_EQ(again.mod.ComPort, 1);

        struct stat after {};
        ASSERT_EQ(::lstat(ini.c_str(), &after), 0);
        // The same mode and inode show that the entry was not replaced by a new file.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (S_ISREG(before.st_mode)) {
            EXPECT_TRUE(read_file(ini) == bytes) << read_file(ini).size() << " bytes";
        }
        // Exactly one entry is left in the folder, so no temporary or backup file remains beside
        // it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(Settings, AReadableFileKeepsEverythingElseWhenWritten) {
    TempDir dir;
    const auto ini = dir.file("setup.ini");
    write_file(ini, "; a comment\r\n[Other tool]\r\nkey=kept\r\n[ComSettings]\r\nComPort=4\r\n");
    Settings settings(ini);
    // The new key goes at the end of its own section, keeping the CR LF line ends and every
    // earlier line.
    EXPECT_TRUE(settings.WriteIniValue("ComSettings", "ComSpeed", "57600"));
    EXPECT_EQ(settings.unused_reason(), "");
    EXPECT_EQ(read_file(ini),
              "; a comment\r\n[Other tool]\r\nkey=kept\r\n[ComSettings]\r\nComPort=4\r\nComSpeed=57600\r\n");
}

}  // namespace
}  // namespace zent

namespace zent {
namespace {

// Windows run in the user's locale; numbers typed or stored with "." must not
// depend on it.
TEST(Numbers, IndependentOfTheProcessLocale) {
    test::CommaLocale comma;
    // active() is false when no decimal-comma locale could be set, and the test is then skipped
    // rather than failed.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma is available";
    EXPECT_EQ(leading_number("1000.5"), 1000.5);
    EXPECT_EQ(parse_number("-3.25"), -3.25);
    EXPECT_EQ(number_text(1.25), "1.25");
}

}  // namespace
}  // namespace zent
