#include "afx/FilePatch.h"
#include "afx/File.h"
#include "afx/ReaderMark.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

struct Range {
    uint64_t offset;
    std::string bytes;
};

void WritePatch(const std::string& path, uint64_t newLength, const std::vector<Range>& ranges) {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CFilePatchWriter patch(&file, newLength);
    for (const Range& r : ranges) patch.AddRange(r.offset, r.bytes.data(), static_cast<uint32_t>(r.bytes.size()));
    patch.Finish();
    file.Close();
}

struct LengthCase {
    const char* name;
    uint64_t newLength;
    std::vector<Range> ranges;
    std::string after;
};

// Each case patches a file of 8192 'a's twice (as a save finished again by a reader): the file ends as
// the patch says.
void ExpectPatched(const std::vector<LengthCase>& cases) {
    TempDir dir;
    int n = 0;
    for (const LengthCase& c : cases) {
        const std::string target = dir("target" + std::to_string(n)), patch = dir("patch" + std::to_string(n));
        ++n;
        WriteFileBytes(target, std::string(8192, 'a'));
        WritePatch(patch, c.newLength, c.ranges);
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(ApplyFilePatch(patch, target)) << c.name << ", round " << round << ": errno " << errno;
            EXPECT_TRUE(ReadFileBytes(target) == c.after) << c.name << ", round " << round;
        }
    }
}

}  // namespace

// A patch that keeps the file's length or shortens it, on a disk that refuses to set a file's length
// to what it is (the vfat suite runs this there): the apply succeeds.
TEST(FilePatch, AFileKeepingOrShorteningItsLengthIsPatched) {
    ExpectPatched({
        {"the same length", 8192, {{4096, std::string(4096, 'b')}}, std::string(4096, 'a') + std::string(4096, 'b')},
        {"shortened", 4096, {{0, std::string(4096, 'e')}}, std::string(4096, 'e')},
    });
}

TEST(FilePatch, AGrownFileHoldsItsRangesThenZeros) {
    ExpectPatched({
        {"grown by its ranges", 12288, {{8192, std::string(4096, 'c')}}, std::string(8192, 'a') + std::string(4096, 'c')},
    });
}

// A patch cut short is never applied: the file keeps every byte.
TEST(FilePatch, APatchCutShortChangesNothing) {
    TempDir dir;
    const std::string target = dir("target"), patch = dir("patch");
    WriteFileBytes(target, std::string(8192, 'a'));
    WritePatch(patch, 4096, {{0, std::string(4096, 'b')}});
    const std::string whole = ReadFileBytes(patch);
    WriteFileBytes(dir("short"), whole.substr(0, whole.size() - 1));
    errno = 0;
    EXPECT_FALSE(ApplyFilePatch(dir("short"), target));
    EXPECT_EQ(errno, EBADMSG);
    EXPECT_TRUE(ReadFileBytes(target) == std::string(8192, 'a'));
}

// Every byte of a patch counts: one changed anywhere (a range's bytes, an offset, a length, the end,
// the checksum) and nothing is written.
TEST(FilePatch, APatchWithAnyByteChangedChangesNothing) {
    TempDir dir;
    const std::string target = dir("target"), patch = dir("patch"), bad = dir("bad");
    const std::string before(64, 'a');
    WritePatch(patch, 64, {{0, "b"}, {3, "ccccccc"}, {20, "ddddddddddddd"}, {40, std::string(22, 'e')}});
    const std::string whole = ReadFileBytes(patch);
    for (size_t i = 0; i < whole.size(); ++i) {
        std::string changed = whole;
        changed[i] = static_cast<char>(changed[i] ^ 0x10);
        WriteFileBytes(bad, changed);
        WriteFileBytes(target, before);
        errno = 0;
        EXPECT_FALSE(ApplyFilePatch(bad, target)) << "byte " << i;
        EXPECT_EQ(errno, EBADMSG) << "byte " << i;
        EXPECT_TRUE(ReadFileBytes(target) == before) << "byte " << i;
    }
    WriteFileBytes(target, before);
    EXPECT_TRUE(ApplyFilePatch(patch, target));
    EXPECT_EQ(ReadFileBytes(target), "baaccccccc" + std::string(10, 'a') + std::string(13, 'd') + std::string(7, 'a') +
                                      std::string(22, 'e') + "aa");
}

// A length a save never gives (past both the file's end and its last range: a crafted patch, or 2^40
// bytes) is refused before a byte is written, so that a failing apply never leaves the file half
// changed or a terabyte long.
TEST(FilePatch, ALengthNoSaveGivesIsRefusedBeforeAnyByteIsWritten) {
    TempDir dir;
    for (uint64_t length : {uint64_t(16384), uint64_t(1) << 40}) {
        // A file of its own each time: fusefat's vfat mishandles a file cut and written again.
        const std::string target = dir("target" + std::to_string(length)), patch = dir("patch" + std::to_string(length));
        WriteFileBytes(target, std::string(8192, 'a'));
        WritePatch(patch, length, {{0, "d"}});
        errno = 0;
        EXPECT_FALSE(ApplyFilePatch(patch, target)) << length;
        EXPECT_EQ(errno, EBADMSG) << length;
        EXPECT_TRUE(ReadFileBytes(target) == std::string(8192, 'a')) << length;
    }
}

namespace {

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// A file is changed in place only where nobody else can see it change: no reader's mark on it (another
// process's, one of this process's that is not the saver's own, or the saver's own kept by a child it
// forked: a mark belongs to the process that reads) and no other name. Elsewhere the patched file is a
// new one renamed over it: each reader keeps reading the bytes it opened, and the other name keeps them
// too. A file that holds the patch already (applied once, then again by a recovery) is left as it is,
// never replaced by a copy of the same bytes, whoever reads it.
TEST(FilePatch, AFileAnotherReaderKeepsOrThatHasAnotherNameIsReplacedNotChanged) {
    enum Reader { kNobody, kOtherProcess, kHardLink, kOwnMark, kOwnMarkNotTheSavers, kTwoMarksHere, kForkedKeeper };
    const struct Case {
        const char* name;
        Reader reader;
        bool inPlace;
        bool applied;  // the file holds the patch already
    } cases[] = {
        {"nobody else", kNobody, true, false},
        {"a reader in another process", kOtherProcess, false, false},
        {"a hard link beside it", kHardLink, false, false},
        {"the saver's own mark", kOwnMark, true, false},
        {"a mark of this process that is not the saver's", kOwnMarkNotTheSavers, false, false},
        {"two marks of this process", kTwoMarksHere, false, false},
        {"the saver's own mark kept by a child it forked", kForkedKeeper, false, false},
        {"a reader in another process, the patch held already", kOtherProcess, true, true},
        {"a hard link beside it, the patch held already", kHardLink, true, true},
    };
    const std::string after = std::string(4096, 'c') + std::string(4096, 'b');
    for (const Case& c : cases) {
        const std::string before = c.applied ? after : std::string(4096, 'a') + std::string(4096, 'b');
        TempDir dir;
        const std::string target = dir("target.mdb");
        WriteFileBytes(target, before);
        WritePatch(dir("patch"), 8192, {{0, std::string(4096, 'c')}});
        const ino_t inode = InodeOf(target);
        // A file system of one name per file (vfat) has no such case.
        if (c.reader == kHardLink && ::link(target.c_str(), dir("backup.mdb").c_str()) != 0) {
            ASSERT_TRUE(errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) << errno;
            continue;
        }
        CReaderMark mine, second;
        if (c.reader == kOwnMark || c.reader == kOwnMarkNotTheSavers || c.reader == kTwoMarksHere ||
            c.reader == kForkedKeeper) {
            ASSERT_EQ(mine.Hold(target, 0), CReaderMark::kHeld);
        }
        if (c.reader == kTwoMarksHere) {
            ASSERT_EQ(second.Hold(target, 0), CReaderMark::kHeld);
        }
        int ready[2], applied[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(applied), 0);
        pid_t child = -1;
        if (c.reader == kOtherProcess) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                CReaderMark mark;
                const int fd = ::open(target.c_str(), O_RDONLY);
                if (fd < 0 || mark.Hold(target, 0) != CReaderMark::kHeld) ::_exit(1);
                char ch = 'r';
                if (::write(ready[1], &ch, 1) != 1 || ::read(applied[0], &ch, 1) != 1) ::_exit(2);
                std::string seen(8192, '\0');
                if (::pread(fd, &seen[0], seen.size(), 0) != 8192 || seen != before) ::_exit(3);
                ::_exit(0);
            }
            char ch = 0;
            ASSERT_EQ(::read(ready[0], &ch, 1), 1);
        }
        if (c.reader == kForkedKeeper) {
            // A worker that keeps what its parent opened and marked, taking no mark of its own.
            const int fd = ::open(target.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char ch = 'r';
                if (::write(ready[1], &ch, 1) != 1 || ::read(applied[0], &ch, 1) != 1) ::_exit(2);
                std::string seen(8192, '\0');
                if (::pread(fd, &seen[0], seen.size(), 0) != 8192 || seen != before) ::_exit(3);
                ::_exit(0);
            }
            ::close(fd);
            char ch = 0;
            ASSERT_EQ(::read(ready[0], &ch, 1), 1);
        }
        FilePatchApply how;
        how.ownMark = c.reader == kOwnMark || c.reader == kTwoMarksHere || c.reader == kForkedKeeper;
        bool renamed = false;
        how.pRenamed = &renamed;
        EXPECT_TRUE(ApplyFilePatch(dir("patch"), target, how)) << c.name << ": errno " << errno;
        EXPECT_TRUE(ReadFileBytes(target) == after) << c.name;
        EXPECT_EQ(InodeOf(target) == inode, c.inPlace) << c.name;
        EXPECT_EQ(renamed, !c.inPlace) << c.name;
        if (c.reader == kHardLink && !c.applied) {
            EXPECT_TRUE(ReadFileBytes(dir("backup.mdb")) == before) << c.name;
        }
        if (child > 0) {
            char ch = 'a';
            ASSERT_EQ(::write(applied[1], &ch, 1), 1);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": the reader saw another file, "
                                                                       << status;
        }
        for (int fd : {ready[0], ready[1], applied[0], applied[1]}) ::close(fd);
        // Nothing of the copy is left beside the target (once the marks let the replaced file go: FUSE
        // keeps a file still open under a hidden name).
        mine.Release();
        second.Release();
        int files = 0;
        for (const char* name : {"target.mdb", "patch", "backup.mdb"}) files += InodeOf(dir(name)) != 0;
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += !e.path().empty();
        EXPECT_EQ(entries, files) << c.name;
    }
}
