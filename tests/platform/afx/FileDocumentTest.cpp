// Files with GBK paths, the document opener's all-or-nothing save, and file status as root sees it.
#include <afx/afx.h>
#include <afx/FolderLock.h>
#include <gtest/gtest.h>
#include "support/TempDir.h"
#include <win32/codepage.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A GBK file path in a fresh folder.
class TempDir {
public:
    CString operator()(const char* gbkName) const { return CString(m_dir(gbkName).c_str()); }

private:
    testsupport::TempDir m_dir{"corvane-afx"};
};

void WriteText(const CString& path, const char* text) {
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    f.Write(text, static_cast<UINT>(std::strlen(text)));
    f.Close();
}

std::string ReadText(const CString& path) {
    CFile f(path, CFile::modeRead);
    std::string s(static_cast<size_t>(f.GetLength()), '\0');
    f.Read(&s[0], static_cast<UINT>(s.size()));
    return s;
}

}  // namespace

TEST(File, GbkPathsAndBackslashes) {
    TempDir dir;
    CString name = dir("图层\xD5\x5C.LYR");  // a trail byte 0x5C is not a separator
    WriteText(name, "abc");
    CString viaBackslash = name;
    int slash = viaBackslash.ReverseFind('/');
    viaBackslash.SetAt(slash, '\\');
    EXPECT_EQ(ReadText(viaBackslash), "abc");
    CFile f(name, CFile::modeRead);
    EXPECT_EQ(f.GetFileName(), "图层\xD5\x5C.LYR");
    EXPECT_EQ(f.GetFileTitle(), "图层\xD5\x5C");
    EXPECT_EQ(f.GetLength(), 3u);
}

TEST(File, OpenFailuresGiveTheirCause) {
    TempDir dir;
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(dir("none.bin"), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(f.Open(dir("no/such/dir.bin"), CFile::modeCreate | CFile::modeWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_THROW(CFile::Remove(dir("none.bin")), CFileException);
}

TEST(File, StatusReadOnlyComesFromPermissionBits) {
    TempDir dir;
    CString name = dir("a.mdb");
    WriteText(name, "x");
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(name, st));
    EXPECT_FALSE(st.m_attribute & CFile::readOnly);
    EXPECT_EQ(st.m_size, 1);
    chmod(win32::GbkPathToNative(name.str()).c_str(), 0444);
    ASSERT_TRUE(CFile::GetStatus(name, st));
    EXPECT_TRUE(st.m_attribute & CFile::readOnly);
    EXPECT_FALSE(CFile::GetStatus(dir("missing"), st));
}

TEST(File, StdioFileWritesCrLfAndReadsLines) {
    TempDir dir;
    CString name = dir("report.txt");
    {
        CStdioFile f(name, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("第一行\n");
        f.WriteString("two\n");
    }
    EXPECT_EQ(ReadText(name), "第一行\r\ntwo\r\n");
    CStdioFile f(name, CFile::modeRead);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "第一行");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(f.ReadString(line));
}

TEST(File, FindFilesIgnoresCase) {
    TempDir dir;
    WriteText(dir("Normal.SLB"), "");
    WriteText(dir("other.sym"), "");
    CFileFind find;
    std::vector<CString> found;
    BOOL more = find.FindFile(dir("*.slb"));
    while (more) {
        more = find.FindNextFile();
        found.push_back(find.GetFileTitle());
    }
    EXPECT_EQ(found, (std::vector<CString>{"Normal"}));
}

TEST(Document, SaveThroughTemporaryFileKeepsOldFileOnFailure) {
    TempDir dir;
    CString target = dir("layer.LYR");
    WriteText(target, "old content");

    CDocument doc;
    CFileException fe;
    CFile* f = doc.GetFile(target, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFilePath(), target);
    try {
        CArchive ar(f, CArchive::store);
        ar << CString("new half");
        ar.Flush();
        throw CArchiveException(CArchiveException::genericException);
    } catch (CArchiveException&) {
        doc.ReleaseFile(f, TRUE);
    }
    EXPECT_EQ(ReadText(target), "old content");

    f = doc.GetFile(target, CFile::modeCreate | CFile::modeReadWrite, &fe);
    ASSERT_NE(f, nullptr);
    {
        CArchive ar(f, CArchive::store);
        ar << CString("new");
        ar.Close();
    }
    doc.ReleaseFile(f, FALSE);
    EXPECT_EQ(ReadText(target), std::string("\x03new"));

    // No temporary file is left behind either way (the folder's lock file stays for its next save).
    CFileFind find;
    int n = 0;
    BOOL more = find.FindFile(dir("*"));
    while (more) {
        more = find.FindNextFile();
        if (!find.IsDots() && find.GetFileName() != CFolderLock::FileName()) ++n;
    }
    EXPECT_EQ(n, 1);
}

TEST(Document, SaveRemovesTemporaryFilesOfDeadProcessesOnly) {
    TempDir dir;
    CString target = dir("图层.LYR");
    WriteText(target, "old content");
    // A process that has ended, one that lives (this one's parent) and this process itself.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    CString dead, live, own, other;
    dead.Format("~图层.LYR.%d.3.tmp", static_cast<int>(child));
    live.Format("~图层.LYR.%d.0.tmp", static_cast<int>(::getppid()));
    own.Format("~图层.LYR.%d.9.tmp", static_cast<int>(::getpid()));
    other.Format("~其他.LYR.%d.0.tmp", static_cast<int>(child));
    for (const CString& name : {dead, live, own, other}) WriteText(dir(name), "half");
    // These names carry no machine (saves from before names did): the dead one is taken once it is old
    // enough not to be another machine's save in progress.
    const struct timespec twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    for (const CString& name : {dead, live, own, other})
        ::utimensat(AT_FDCWD, win32::GbkPathToNative(dir(name).str()).c_str(), twoHoursAgo, 0);

    CDocument doc;
    CFileException fe;
    CFile* f = doc.GetFile(target, CFile::modeCreate | CFile::modeReadWrite, &fe);
    ASSERT_NE(f, nullptr);
    doc.ReleaseFile(f, TRUE);
    EXPECT_FALSE(CFileFind().FindFile(dir(dead)));
    EXPECT_TRUE(CFileFind().FindFile(dir(live)));
    EXPECT_TRUE(CFileFind().FindFile(dir(own)));
    EXPECT_TRUE(CFileFind().FindFile(dir(other)));
    EXPECT_EQ(ReadText(target), "old content");
}

TEST(Document, OpenFailureAndReport) {
    TempDir dir;
    CDocument doc;
    CFileException fe;
    EXPECT_EQ(doc.GetFile(dir("missing.LYR"), CFile::modeRead, &fe), nullptr);
    EXPECT_EQ(fe.m_cause, CFileException::fileNotFound);
    AfxClearMessageLog();
    doc.ReportSaveLoadException(dir("missing.LYR"), &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageLog()[0].nIDHelp, static_cast<UINT>(AFX_IDP_FAILED_TO_OPEN_DOC));
    EXPECT_NE(AfxGetMessageLog()[0].text.Find("missing.LYR"), -1);
}

// An exception without a text of its own (a refusal already said, then CUserException) is reported with
// the file and, for a save, where the user stands and what to do next: the edits are still here, to be
// saved again or under another name.
TEST(Document, AFailureSaidBeforeIsReportedWithWhatToDoNext) {
    for (BOOL saving : {TRUE, FALSE}) {
        CDocument doc;
        CUserException e;
        AfxClearMessageLog();
        doc.ReportSaveLoadException("/data/world.map", &e, saving,
                                    saving ? AFX_IDP_FAILED_TO_SAVE_DOC : AFX_IDP_FAILED_TO_OPEN_DOC);
        ASSERT_EQ(AfxGetMessageLog().size(), 1u);
        EXPECT_EQ(AfxGetMessageLog()[0].text,
                  saving ? "/data/world.map: 保存文档失败, 修改仍保留在本程序中: 请按前面的提示处理后再保存, 或另存为其他文件。"
                         : "/data/world.map: 打开文档失败。");
    }
}

// A save whose commit fails, released the way the class library's hosts release it: ReleaseFile(f,
// FALSE) throws before it frees the file, so the handler's ReleaseFile(f, TRUE) frees it, once (the
// sanitizers would see a second free, or a file never freed). A handler that does not release it again
// leaves it to the document.
TEST(Document, ACommitThatFailsThrowsBeforeTheFileIsFreed) {
    const struct {
        const char* what;
        bool targetTaken;    // the target's name is taken by a folder the rename cannot replace; else
                             // the temporary is deleted under the save
        bool releasedAgain;  // the handler calls ReleaseFile(f, TRUE)
        int cause;
    } cases[] = {
        {"temporary gone", false, true, CFileException::fileNotFound},
        {"target unrenameable", true, true, CFileException::accessDenied},
        {"temporary gone, not released again", false, false, CFileException::fileNotFound},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const CString target = dir("layer.LYR");
        const std::string folder = dir("").str();
        if (c.targetTaken) {
            std::filesystem::create_directory(folder + "layer.LYR");
            WriteText(dir("layer.LYR/inside"), "kept");
        } else {
            WriteText(target, "old content");
        }
        CDocument doc;
        CFileException fe;
        CFile* f = doc.GetFile(target, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
        ASSERT_NE(f, nullptr) << c.what;
        if (!c.targetTaken) {
            for (const auto& e : std::filesystem::directory_iterator(folder))
                if (e.path().filename().string().rfind("~layer.LYR.", 0) == 0) std::filesystem::remove(e.path());
        }
        bool thrown = false;
        try {
            CArchive ar(f, CArchive::store | CArchive::bNoFlushOnDelete);
            ar << CString("new");
            ar.Close();
            doc.ReleaseFile(f, FALSE);
        } catch (CFileException& e) {
            thrown = true;
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
            // A vanished temporary is named itself (another program removed it), not the target.
            if (c.targetTaken)
                EXPECT_EQ(e.m_strFileName, target) << c.what;
            else
                EXPECT_EQ(e.m_strFileName.str().rfind(folder + "~layer.LYR.", 0), 0u) << c.what;
            if (c.releasedAgain) doc.ReleaseFile(f, TRUE);
        }
        EXPECT_TRUE(thrown) << c.what;
        if (c.targetTaken)
            EXPECT_EQ(ReadText(dir("layer.LYR/inside")), "kept") << c.what;
        else
            EXPECT_EQ(ReadText(target), "old content") << c.what;
        // The save left nothing behind: its temporary went with the failure.
        int temporaries = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string()[0] == '~') ++temporaries;
        EXPECT_EQ(temporaries, 0) << c.what;
    }
}

// The files of one save are the files whose documents were told to join it, and no others: a file
// opened for writing while another save is open is a save of its own, published at its release, as on
// another thread; a joined file waits for the save it joined (through a file that itself joined, the
// outermost), and WhenSaved tells how that save ended.
TEST(Document, AFileJoinsOnlyTheSaveItsDocumentWasToldToJoin) {
    for (BOOL abort : {FALSE, TRUE}) {
        TempDir dir;
        for (const char* name : {"map", "own", "layer", "records"}) WriteText(dir(name), "old");
        const auto write = [](CDocument& doc, const CString& path) {
            CFileException fe;
            CFile* f = doc.GetFile(path, CFile::modeCreate | CFile::modeReadWrite, &fe);
            if (f) f->Write("new", 3);
            return f;
        };
        CDocument mapDoc, ownDoc, layerDoc, recordsDoc;
        CFile* map = write(mapDoc, dir("map"));
        ASSERT_NE(map, nullptr);
        std::vector<BOOL> told;
        CDocument::WhenSaved(map, [&told](BOOL published) { told.push_back(published); });

        CFile* own = write(ownDoc, dir("own"));
        ASSERT_NE(own, nullptr);
        ownDoc.ReleaseFile(own, FALSE);
        EXPECT_EQ(ReadText(dir("own")), "new") << "a save of its own, published at its release";

        layerDoc.JoinSave(map);
        CFile* layer = write(layerDoc, dir("layer"));
        ASSERT_NE(layer, nullptr);
        recordsDoc.JoinSave(layer);
        CFile* records = write(recordsDoc, dir("records"));
        ASSERT_NE(records, nullptr);
        recordsDoc.ReleaseFile(records, FALSE);
        // The joined file's own save is the map's: told with it, not at the joined file's release.
        CDocument::WhenSaved(layer, [&told](BOOL published) { told.push_back(published); });
        layerDoc.ReleaseFile(layer, FALSE);
        EXPECT_EQ(ReadText(dir("layer")), "old");
        EXPECT_EQ(ReadText(dir("records")), "old");
        EXPECT_TRUE(told.empty());

        mapDoc.ReleaseFile(map, abort);
        const char* const expected = abort ? "old" : "new";
        for (const char* name : {"map", "layer", "records"}) EXPECT_EQ(ReadText(dir(name)), expected) << name;
        EXPECT_EQ(told, std::vector<BOOL>(2, !abort));
    }
    // Not a file of a save: told at once that nothing was published, and nothing to join.
    TempDir dir;
    WriteText(dir("plain"), "old");
    CFile plain(dir("plain"), CFile::modeReadWrite);
    std::vector<BOOL> told;
    for (CFile* f : {static_cast<CFile*>(nullptr), &plain})
        CDocument::WhenSaved(f, [&told](BOOL published) { told.push_back(published); });
    EXPECT_EQ(told, std::vector<BOOL>(2, FALSE));
    CDocument doc;
    doc.JoinSave(&plain);
    CFileException fe;
    CFile* f = doc.GetFile(dir("alone"), CFile::modeCreate | CFile::modeReadWrite, &fe);
    ASSERT_NE(f, nullptr);
    doc.ReleaseFile(f, FALSE);
    EXPECT_TRUE(std::filesystem::exists(dir("alone").str()));
}

namespace {

// Pages of the file at path in the page cache, by mincore over a mapping of it.
size_t ResidentBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    size_t resident = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> in((static_cast<size_t>(st.st_size) + page - 1) / page);
            if (::mincore(p, static_cast<size_t>(st.st_size), in.data()) == 0)
                for (unsigned char c : in) resident += (c & 1) ? static_cast<size_t>(page) : 0;
            ::munmap(p, static_cast<size_t>(st.st_size));
        }
    }
    ::close(fd);
    return resident;
}

// Whether this folder's file system lets clean pages of a file go when asked (tmpfs keeps them).
bool DropsCleanPages(const std::string& folder) {
    const std::string probe = folder + "/probe";
    std::vector<char> bytes(1 << 20, 'x');
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    if (fd >= 0) ::close(fd);
    const bool drops = written && ResidentBytes(probe) < bytes.size() / 2;
    ::unlink(probe.c_str());
    return drops;
}

}  // namespace

// A save of tens of MB goes to the disk as it is written and holds a window of its pages in the cache,
// not the whole file; whatever the writer does (pieces of odd sizes across the window's chunks, a seek
// back to fill in a header), the file published is every byte written.
TEST(Document, ALargeSaveIsWrittenWholeHoldingAWindowOfTheCache) {
    testsupport::TempDir dir{"corvane-afx-large-save"};
    const std::string target = dir("large.LYR");
    std::string expected(41u * 1024 * 1024 + 123, '\0');
    unsigned x = 12345;
    for (char& c : expected) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    std::memcpy(&expected[0], "HEADER!!", 8);

    CDocument doc;
    CFileException fe;
    CFile* f = doc.GetFile(target.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    ASSERT_NE(f, nullptr);
    f->Write("........", 8);  // the header, filled in at the end
    for (size_t done = 8, piece = 65536 + 7; done < expected.size(); done += piece) {
        piece = std::min(piece, expected.size() - done);
        f->Write(&expected[done], static_cast<UINT>(piece));
    }
    f->SeekToBegin();
    f->Write("HEADER!!", 8);
    doc.ReleaseFile(f, FALSE);

    // Looked at before the file is read back, which brings it all into the cache.
    if (DropsCleanPages(dir.Path())) {
        EXPECT_LT(ResidentBytes(target), expected.size() / 2) << "the save held the whole file in the cache";
    }
    EXPECT_TRUE(testsupport::ReadFileBytes(target) == expected);
}
