#include "afx/FilePatch.h"
#include "afx/File.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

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
        {"grown past its last range", 16384, {{0, "d"}}, "d" + std::string(8191, 'a') + std::string(8192, '\0')},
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
