// Saving only over regular files, opening without blocking, and removing the
// temporary files that killed saves left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "../support/temp_dir.h"
#include "files/atomic_write.h"

namespace zent::files {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Moves a file's times back, as a save killed some time ago leaves them.
void age(const std::string& path, int seconds) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec t[2] = {st.st_atim, st.st_mtim};
    t[0].tv_sec -= seconds;
    t[1].tv_sec -= seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

struct Target {
    const char* name;
    std::function<void(const TempDir&)> make;  // puts the thing at dir/"target"
    const char* reason;                        // part of the refusal
};

const Target kRefused[] = {
    {"fifo", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.file("target").c_str(), 0600), 0); }, "a pipe"},
    {"folder", [](const TempDir& d) { fs::create_directory(d.file("target")); }, "a folder"},
    {"dangling link", [](const TempDir& d) { fs::create_symlink(d.file("nothing"), d.file("target")); },
     "symbolic link to nothing"},
    {"looping link",
     [](const TempDir& d) {
         fs::create_symlink(d.file("other"), d.file("target"));
         fs::create_symlink(d.file("target"), d.file("other"));
     },
     "loop"},
    {"link to a fifo",
     [](const TempDir& d) {
         ASSERT_EQ(::mkfifo(d.file("pipe").c_str(), 0600), 0);
         fs::create_symlink(d.file("pipe"), d.file("target"));
     },
     "a pipe"},
};

TEST(AtomicWrite, RefusesWhatIsNotARegularFileAndLeavesItAsItIs) {
    for (const Target& t : kRefused) {
        SCOPED_TRACE(t.name);
        TempDir dir;
        t.make(dir);
        struct stat before {};
        ASSERT_EQ(::lstat(dir.file("target").c_str(), &before), 0);
        const std::string why = write_file_atomically(dir.file("target"), "data");
        EXPECT_NE(why.find(t.reason), std::string::npos) << why;
        struct stat after {};
        ASSERT_EQ(::lstat(dir.file("target").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_FALSE(fs::exists(dir.file("nothing")));
        // Nothing else is left in the folder.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
        EXPECT_LE(entries, 2u);
    }
}

TEST(AtomicWrite, RefusesACharacterDevice) {
    // /dev/null itself: the refusal comes before anything is created, so even
    // a folder we cannot write to is not touched.
    const std::string why = write_file_atomically("/dev/null", "data");
    EXPECT_NE(why.find("a device"), std::string::npos) << why;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(AtomicWrite, WritesRegularFilesNewNamesAndLinksToFiles) {
    TempDir dir;
    test::write_file(dir.file("old"), "old");
    fs::create_symlink(dir.file("old"), dir.file("link"));
    EXPECT_EQ(write_file_atomically(dir.file("new"), "new"), "");
    EXPECT_EQ(test::read_file(dir.file("new")), "new");
    EXPECT_EQ(write_file_atomically(dir.file("link"), "via link"), "");
    EXPECT_TRUE(fs::is_symlink(dir.file("link")));
    EXPECT_EQ(test::read_file(dir.file("old")), "via link");
    EXPECT_NE(write_file_atomically(dir.file("no-such-folder/new"), "x"), "");
}

TEST(AtomicWrite, RemovesOnlyItsOwnOlderLeftoversOfTheSameTarget) {
    TempDir dir;
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".design.dsp.a1B2c3", true, true},     // a killed save of the target
        {".design.dsp.Zz9Yy8", true, true},     // another one
        {".design.dsp.a1B2c3x", true, false},   // not the tool's pattern
        {".design.dsp.a1-2c3", true, false},    // not the tool's pattern
        {".other.dsp.a1B2c3", true, false},     // another target's
        {"design.dsp.a1B2c3", true, false},     // not hidden: the user's
        {".design.dsp.Q1w2e3", false, false},   // written after the save began
    };
    for (const Case& c : cases) {
        test::write_file(dir.file(c.name), "partial");
        if (c.old) age(dir.file(c.name), 60);
    }
    // A newer leftover: written while the save runs (in the future here).
    {
        struct timespec t[2] = {{0, UTIME_NOW}, {0, 0}};
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        t[1] = now;
        t[1].tv_sec += 60;
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(".design.dsp.Q1w2e3").c_str(), t, 0), 0);
    }
    // A folder with the pattern's name is not a leftover.
    fs::create_directory(dir.file(".design.dsp.D1r2r3"));
    age(dir.file(".design.dsp.D1r2r3"), 60);

    ASSERT_EQ(write_file_atomically(dir.file("design.dsp"), "complete"), "");
    EXPECT_EQ(test::read_file(dir.file("design.dsp")), "complete");
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.file(".design.dsp.D1r2r3")));
}

TEST(AtomicWrite, KeepsALeftoverThatAnotherSaveHoldsLocked) {
    TempDir dir;
    const std::string busy = dir.file(".design.dsp.L0ck3d");
    test::write_file(busy, "being written");
    age(busy, 60);
    const int fd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(write_file_atomically(dir.file("design.dsp"), "complete"), "");
    EXPECT_TRUE(fs::exists(busy));
    ::close(fd);
}

TEST(ReadInputFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("fifo"), "a pipe"},      // no writer: opening it used to block for ever
        {dir.file("folder"), "a folder"},
        {"/dev/zero", "a device"},         // endless
        {dir.file("missing"), "No such file"},
    };
    for (const Case& c : cases) {
        const FileBytes f = read_input_file(c.path, 1u << 20);
        EXPECT_FALSE(f.bytes) << c.path;
        EXPECT_NE(f.error.find(c.reason), std::string::npos) << c.path << ": " << f.error;
    }
    test::write_file(dir.file("file"), "bytes");
    const FileBytes f = read_input_file(dir.file("file"), 1u << 20);
    ASSERT_TRUE(f.bytes);
    EXPECT_EQ(*f.bytes, "bytes");
}

}  // namespace
}  // namespace zent::files
