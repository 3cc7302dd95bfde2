#include "afx/FileReplacement.h"
#include "afx/File.h"

#include "support/PlantedLinks.h"
#include "support/TempDir.h"

#include <afx/WinApp.h>
#include <gtest/gtest.h>
#include <win32/filesync.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

int Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

int Entries(const std::string& folder) {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

}  // namespace

TEST(FileReplacement, TargetsChangeOnlyAtCommitAndAllTogether) {
    TempDir dir;
    WriteFileBytes(dir("a.hdr"), "old header");
    WriteFileBytes(dir("a.bil"), "old grid");
    ::chmod(dir("a.bil").c_str(), 0640);
    {
        CFileReplacement save;
        CString hdr, bil;
        ASSERT_TRUE(save.Add(dir("a.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("a.bil").c_str(), bil));
        EXPECT_EQ(afx::PathFolder(hdr), CString((dir.Path() + "/").c_str()));
        WriteFileBytes(hdr.str(), "new header");
        WriteFileBytes(bil.str(), "new grid");
        EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "old header");
        ASSERT_TRUE(save.Commit());
    }
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header");
    EXPECT_EQ(ReadFileBytes(dir("a.bil")), "new grid");
    EXPECT_EQ(Mode(dir("a.bil")), 0640);  // the new file keeps the old one's permissions
    EXPECT_EQ(Entries(dir.Path()), 2);     // no temporary and no journal left

    // Never committed: the targets stay and the temporaries go.
    {
        CFileReplacement save;
        CString hdr;
        ASSERT_TRUE(save.Add(dir("a.hdr").c_str(), hdr));
        WriteFileBytes(hdr.str(), "dropped");
    }
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header");
    EXPECT_EQ(Entries(dir.Path()), 2);

    // A temporary gone before the commit fails it before any target changes.
    {
        CFileReplacement save;
        CString hdr, bil;
        ASSERT_TRUE(save.Add(dir("a.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("a.bil").c_str(), bil));
        WriteFileBytes(hdr.str(), "half");
        std::filesystem::remove(bil.str());
        CFileException e;
        EXPECT_FALSE(save.Commit(&e));
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_strFileName, CString(dir("a.bil").c_str()));
    }
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header");
    EXPECT_EQ(Entries(dir.Path()), 2);
}

TEST(FileReplacement, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    WriteFileBytes(dir("locked.LYR"), "kept");
    ::chmod(dir("locked.LYR").c_str(), 0444);
    CFileReplacement save;
    CString temp;
    CFileException e;
    EXPECT_FALSE(save.Add(dir("locked.LYR").c_str(), temp, &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(CFileReplacement::FailureText("x", e), CString((dir("locked.LYR") + ": 拒绝访问。").c_str()));
    EXPECT_EQ(ReadFileBytes(dir("locked.LYR")), "kept");
    EXPECT_EQ(Mode(dir("locked.LYR")), 0444);
}

TEST(FileReplacement, ACommitStoppedBetweenItsRenamesIsFinishedByRecover) {
    TempDir dir;
    WriteFileBytes(dir("b.hdr"), "old header");
    // The grid's place is taken by a folder, so the second rename fails after the first was made:
    // the state a save killed between its renames leaves.
    std::filesystem::create_directory(dir("b.bil"));
    WriteFileBytes(dir("b.bil/x"), "");
    {
        CFileReplacement save;
        CString hdr, bil;
        ASSERT_TRUE(save.Add(dir("b.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("b.bil").c_str(), bil));
        WriteFileBytes(hdr.str(), "new header");
        WriteFileBytes(bil.str(), "new grid");
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(ReadFileBytes(dir("b.hdr")), "new header");
    EXPECT_TRUE(std::filesystem::exists(dir("~b.hdr.commit")));

    // Nothing to do while the obstacle stays: the journal waits.
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_TRUE(std::filesystem::exists(dir("~b.hdr.commit")));

    std::filesystem::remove_all(dir("b.bil"));
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_EQ(ReadFileBytes(dir("b.bil")), "new grid");
    EXPECT_EQ(ReadFileBytes(dir("b.hdr")), "new header");
    EXPECT_EQ(Entries(dir.Path()), 2);

    // No journal: nothing happens.
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_EQ(Entries(dir.Path()), 2);
}

namespace {

std::vector<std::string> g_steps;

void Record(win32::FileStep step, const std::string& path, const std::string& to, long long) {
    const char* names[] = {"synced ", "renamed ", "folder synced "};
    g_steps.push_back(names[static_cast<int>(step)] + path + (to.empty() ? "" : " -> " + to));
}

}  // namespace

// The settings file is saved as every other file: its data synced, renamed over the old one, the folder
// synced; a power cut leaves the previous settings or the new ones.
TEST(FileReplacement, TheSettingsFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    TempDir dir;
    CWinApp app("settings");
    app.m_strProfileFile = dir("app.ini").c_str();
    ASSERT_TRUE(app.WriteProfileString("View", "Scale", "500"));
    g_steps.clear();
    win32::SetFileStepTrace(Record);
    const BOOL saved = app.WriteProfileString("View", "Scale", "1000");
    win32::SetFileStepTrace(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_EQ(g_steps.size(), 3u);
    EXPECT_EQ(g_steps[0].rfind("synced " + dir("~app.ini."), 0), 0u) << g_steps[0];
    EXPECT_EQ(g_steps[1].rfind("renamed " + dir("~app.ini."), 0), 0u) << g_steps[1];
    const std::string published = " -> " + dir("app.ini");
    EXPECT_EQ(g_steps[1].substr(g_steps[1].size() - published.size()), published) << g_steps[1];
    EXPECT_EQ(g_steps[2], "folder synced " + dir.Path());
    EXPECT_EQ(app.GetProfileString("View", "Scale", ""), CString("1000"));
}

// The temporary is made by Add, exclusively: a name that holds anything (a link to the user's file, a
// hard link to it, a link to a file not there yet, someone's file, a folder) is passed over, never
// written through, and the save goes on under the next free name.
TEST(FileReplacement, AddMakesItsTemporaryAndPassesOverEveryNameAlreadyTaken) {
    TempDir dir;
    testsupport::PlantedLinks links;
    WriteFileBytes(dir("map.wmp"), "previous");
    CString probe;
    {
        CFileReplacement first;
        ASSERT_TRUE(first.Add(dir("probe").c_str(), probe));
    }
    auto next = [&](int k) { return testsupport::PlantedLinks::NextTemporaryName(probe.str(), "probe", "map.wmp", k); };
    ASSERT_NE(next(1), "") << probe.str();
    for (int k = 1; k <= 3; ++k) links.PlantAt(next(k));
    ASSERT_EQ(links.Planted(), 3u);
    WriteFileBytes(next(4), "someone else's");
    std::filesystem::create_directory(next(5));
    const mode_t mask = ::umask(027);
    {
        CFileReplacement save;
        CString temp;
        ASSERT_TRUE(save.Add(dir("map.wmp").c_str(), temp));
        EXPECT_EQ(temp.str(), next(6));
        // An empty regular file of the save's own, made with the usual permissions.
        struct stat st;
        ASSERT_EQ(::lstat(temp.str().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        WriteFileBytes(temp.str(), "new");
        ASSERT_TRUE(save.Commit());
    }
    ::umask(mask);
    EXPECT_EQ(ReadFileBytes(dir("map.wmp")), "new");
    EXPECT_EQ(ReadFileBytes(next(4)), "someone else's");
    EXPECT_TRUE(links.NothingWrittenThrough());
    EXPECT_TRUE(links.SavedFilesAreTheirOwn(dir.Path()));
}

// The settings file too: links at its temporaries' names and at its own name are not written through;
// the settings land in a file of their own.
TEST(FileReplacement, TheSettingsFileIsNeverWrittenThroughALink) {
    TempDir dir;
    testsupport::PlantedLinks links;
    CString probe;
    {
        CFileReplacement first;
        ASSERT_TRUE(first.Add(dir("probe").c_str(), probe));
    }
    ASSERT_NO_FATAL_FAILURE(links.PlantAtNextTemporaries(probe.str(), "probe", {"app.ini"}, 40));
    ASSERT_EQ(::symlink(links.OwnFile().c_str(), dir("app.ini").c_str()), 0);
    CWinApp app("settings");
    app.m_strProfileFile = dir("app.ini").c_str();
    ASSERT_TRUE(app.WriteProfileString("View", "Scale", "1000"));
    EXPECT_EQ(ReadFileBytes(dir("app.ini")), "[View]\r\nScale=1000\r\n");
    EXPECT_TRUE(links.NothingWrittenThrough());
    EXPECT_TRUE(links.SavedFilesAreTheirOwn(dir.Path()));
}
