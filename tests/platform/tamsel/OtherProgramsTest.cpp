// The attribute database beside programs that write its file without this library (sqlite3 and the
// like): a commit of theirs cut off by a kill, a file they turn to write-ahead-log mode under a viewer,
// and a file a disk damaged. Each is said, and no save of this library writes over it unsaid.
#include <afx/File.h>
#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef CGeoAttributeDatabase::CValueList ValueList;

std::string TestDir(const char* name) {
    std::string d = std::string(CORVANE_TEST_OUTPUT_DIR) + "/tamsel-others-" + name;
    EXPECT_EQ(std::system(("rm -rf '" + d + "' && mkdir -p '" + d + "'").c_str()), 0);
    return d;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A database of class 7 with the common field NAME (text 16), records 1..count named "loaded".
void SaveNewDatabase(const std::string& path, UINT count) {
    CGeoAttributeDatabase db(GetDAOEngine());
    CDaoFieldInfo name;
    name.m_strName = "NAME";
    name.m_nType = dbText;
    name.m_lSize = 16;
    ASSERT_TRUE(db.AddField(name, 0, -1));
    ASSERT_TRUE(db.NewGC(7));
    CGeoAttributeDatabase::CValueListList all;
    std::vector<ValueList> lists(count);
    for (UINT id = 1; id <= count; ++id) {
        lists[id - 1].AddTail(COleVariant(LONG(id)));
        lists[id - 1].AddTail(COleVariant("loaded"));
        all.AddTail(&lists[id - 1]);
    }
    ASSERT_TRUE(db.NewID(&all, 7));
    ASSERT_TRUE(db.Save(path.c_str()));
}

// The first row of a query through SQLite itself ("" when none); SQLite rolls back a hot journal first.
std::string Row(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string row;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

std::string Said() {
    std::string all;
    for (const auto& m : AfxGetMessageLog()) all += m.text.str() + "\n";
    return all;
}

// Another program (a child process using SQLite itself) that renames `count` records "theirs" in one
// transaction with a cache of cachePages, and is killed with SIGKILL inside it: its journal stays beside
// the file. Where the cache was too small for the transaction, the pages it spilled are in the file and
// the journal is hot (synced, its head written); else its head is still zeros and it is not (SQLite
// ignores it). *pHot tells which. With pLive, the program is left alive inside its transaction, its pid
// there, for the caller to kill.
void KilledInsideItsCommit(const std::string& path, UINT count, int cachePages, bool* pHot, pid_t* pLive = nullptr) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        sqlite3* db = nullptr;
        const std::string sql = "PRAGMA cache_size=" + std::to_string(cachePages) +
                                "; BEGIN; UPDATE GC_7 SET NAME = 'theirs' WHERE UserID <= " + std::to_string(count);
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        const char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool inside = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (pLive) {
        *pLive = child;
    } else {
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    ASSERT_TRUE(inside);
    std::ifstream journal(path + "-journal", std::ios::binary);
    char first = 0;
    ASSERT_TRUE(journal.get(first)) << "no journal";
    *pHot = first != 0;
}

}  // namespace

// Another program killed inside its commit (sqlite3 with a small cache, its pages spilled into the file)
// leaves its hot journal beside the file. A save of held edits rolls it back first, as SQLite would at
// its next lock, and refuses, said: the file was changed under those edits. The file is then the one
// loaded, sound; the edits stay, to be saved elsewhere; the next save is refused too. A program killed
// before it wrote anything into the file leaves a journal that is not hot: the save goes through, and
// SQLite reads it with no rollback.
TEST(TamselOtherPrograms, AHotJournalBesideTheFileIsRolledBackAndTheSaveOverItRefused) {
    struct Case {
        UINT updated;
        int cachePages;
        bool hot;
    } cases[] = {{4000, 10, true}, {8000, 10, true}, {4000, 2000, false}, {5, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.updated) + " records, cache " + std::to_string(c.cachePages));
        const std::string dir = TestDir("hot-journal");
        const std::string path = dir + "/roads.mdb";
        ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 8000));
        const std::string loaded = Bytes(path);
        CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
        ASSERT_TRUE(mine.IsOpen());
        ValueList l;
        l.AddTail(COleVariant("mine"));
        ASSERT_TRUE(mine.SetIDValue(7999, &l, 7, "NAME"));
        bool hot = false;
        ASSERT_NO_FATAL_FAILURE(KilledInsideItsCommit(path, c.updated, c.cachePages, &hot));
        ASSERT_EQ(hot, c.hot);
        AfxClearMessageLog();
        if (!hot) {
            EXPECT_TRUE(mine.Save(path.c_str()));
            EXPECT_EQ(Said(), "");
            EXPECT_EQ(Row(path, "SELECT count(*), sum(NAME = 'loaded'), sum(NAME = 'mine') FROM GC_7"), "8000|7999|1");
            EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
            continue;
        }
        EXPECT_FALSE(mine.Save(path.c_str()));
        EXPECT_NE(Said().find("未完成的修改已回滚"), std::string::npos) << Said();
        EXPECT_FALSE(Exists(path + "-journal"));
        EXPECT_TRUE(Bytes(path) == loaded);
        EXPECT_EQ(Row(path, "SELECT count(*), sum(NAME = 'loaded') FROM GC_7"), "8000|8000");
        EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
        // The edit stays, refused again over this file, written whole elsewhere.
        COleVariant name;
        ASSERT_TRUE(mine.GetFieldValue(7999, "NAME", name, 7));
        EXPECT_EQ(name.strVal, CString("mine"));
        AfxClearMessageLog();
        EXPECT_FALSE(mine.Save(path.c_str()));
        EXPECT_NE(Said().find("另一程序"), std::string::npos) << Said();
        ASSERT_TRUE(mine.Save((dir + "/elsewhere.mdb").c_str()));
        EXPECT_EQ(Row(dir + "/elsewhere.mdb", "SELECT NAME FROM GC_7 WHERE UserID = 7999"), "mine");
    }
}

// The program dies inside its commit after the save looked at the file and before the commit locked it:
// the commit finds the hot journal under the file's lock, before it compares what its patch was made
// against, and refuses; nothing is written, and the journal stays for SQLite to roll back whole.
TEST(TamselOtherPrograms, AHotJournalThatAppearsBeforeTheCommitsLockRefusesTheCommit) {
    const std::string path = TestDir("hot-journal-late") + "/roads.mdb";
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 8000));
    const std::string loaded = Bytes(path);
    CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
    ValueList l;
    l.AddTail(COleVariant("mine"));
    ASSERT_TRUE(mine.SetIDValue(1, &l, 7, "NAME"));
    ASSERT_EQ(mine.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSavePatch);
    bool hot = false;
    ASSERT_NO_FATAL_FAILURE(KilledInsideItsCommit(path, 4000, 10, &hot));
    ASSERT_TRUE(hot);
    const std::string spilled = Bytes(path);

    CFileReplacement save;
    CString temp;
    CFileException e;
    ASSERT_TRUE(save.AddPatch(path.c_str(), temp, &e, mine.PatchGuard()));
    {
        CFile file;
        ASSERT_TRUE(file.Open(temp, CFile::modeWrite, &e));
        ASSERT_TRUE(mine.WriteSave(&file, CGeoAttributeDatabase::kSavePatch));
        file.Close();
    }
    EXPECT_FALSE(save.Commit(&e));
    save.Abort();
    EXPECT_TRUE(Bytes(path) == spilled);
    EXPECT_TRUE(Exists(path + "-journal"));
    // SQLite rolls it back whole: the file loaded, sound.
    EXPECT_EQ(Row(path, "SELECT count(*), sum(NAME = 'loaded') FROM GC_7"), "8000|8000");
    EXPECT_TRUE(Bytes(path) == loaded);
    EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
}

// Another program still inside its commit, its pages spilled into the file and its journal synced: the
// journal cannot be rolled back under it, and a save of held edits is refused, said, nothing written.
TEST(TamselOtherPrograms, ASaveBesideAProgramStillInsideItsCommitIsRefused) {
    const std::string path = TestDir("live-journal") + "/roads.mdb";
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 8000));
    CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
    ValueList l;
    l.AddTail(COleVariant("mine"));
    ASSERT_TRUE(mine.SetIDValue(1, &l, 7, "NAME"));
    bool hot = false;
    struct Live {
        pid_t pid = -1;
        void Kill() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
        ~Live() { Kill(); }
    } live;
    {
        ASSERT_NO_FATAL_FAILURE(KilledInsideItsCommit(path, 4000, 10, &hot, &live.pid));
        const std::string spilled = Bytes(path);
        AfxClearMessageLog();
        EXPECT_FALSE(mine.Save(path.c_str()));
        EXPECT_NE(Said().find("旁有另一程序未完成的修改"), std::string::npos) << Said();
        EXPECT_TRUE(Bytes(path) == spilled);
    }
    live.Kill();
    EXPECT_TRUE(hot);
    EXPECT_EQ(Row(path, "SELECT count(*), sum(NAME = 'loaded') FROM GC_7"), "8000|8000");
    EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
}

// Another program turns the file to write-ahead-log mode under a viewer and renames 1,000 of its 2,000
// records, its log left (kept) or checkpointed into the file as it closes. The viewer reads every record,
// none as absent: those it loaded while the log stands. It is told, naming WAL; its edits are refused, an
// editor's held edits are refused at their save, naming WAL, and the other program's records stay.
TEST(TamselOtherPrograms, AFileTurnedToWalUnderAViewerIsReadAsLoadedAndItsEditsAndSaveNameWal) {
    for (const bool keepLog : {true, false}) {
        SCOPED_TRACE(keepLog ? "log kept" : "log checkpointed");
        const std::string path = TestDir("wal-under-viewer") + "/roads.mdb";
        ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 2000));
        CGeoAttributeDatabase viewer(GetDAOEngine(), path.c_str(), 0), editor(GetDAOEngine(), path.c_str(), 0);
        ASSERT_TRUE(viewer.IsOpen());
        ASSERT_EQ(viewer.GetIDCount(7), 2000);
        ValueList l;
        l.AddTail(COleVariant("edited"));
        ASSERT_TRUE(editor.SetIDValue(2, &l, 7, "NAME"));

        // In another process: a connection of this one closing would drop this process's locks.
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(1);
            if (keepLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; UPDATE GC_7 SET NAME = 'theirs' WHERE UserID % 2 = 0",
                                        nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(rc == SQLITE_OK ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string file = Bytes(path), log = Bytes(path + "-wal");

        AfxClearMessageLog();
        EXPECT_EQ(viewer.GetIDCount(7), 2000);
        int absent = 0, loaded = 0;
        for (UINT id = 1; id <= 2000; ++id) {
            COleVariant name;
            if (!viewer.GetFieldValue(id, "NAME", name, 7)) ++absent;
            else loaded += name.strVal == CString("loaded");
        }
        EXPECT_EQ(absent, 0);
        if (keepLog) {
            EXPECT_EQ(loaded, 2000);
        }
        ASSERT_EQ(AfxGetMessageLog().size(), 1u) << Said();
        EXPECT_NE(Said().find("WAL"), std::string::npos) << Said();
        EXPECT_FALSE(viewer.SetIDValue(3, &l, 7, "NAME"));

        AfxClearMessageLog();
        EXPECT_FALSE(editor.Save(path.c_str()));
        EXPECT_NE(Said().find("WAL"), std::string::npos) << Said();
        EXPECT_NE(Said().find("保存未完成"), std::string::npos) << Said();
        EXPECT_TRUE(Bytes(path) == file);
        EXPECT_TRUE(Bytes(path + "-wal") == log);
        EXPECT_EQ(Row(path, "SELECT count(*), sum(NAME = 'theirs'), sum(NAME = 'edited') FROM GC_7"), "2000|1000|0");
        EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
    }
}

// A database found damaged when it loads is said then, and again at every save of it, whatever the save
// writes (nothing, a patch of an edit, a copy): it is never saved as if sound, unsaid.
TEST(TamselOtherPrograms, EverySaveOfADamagedDatabaseSaysSo) {
    enum Kind { kNothing, kEdit, kCopy };
    for (const Kind kind : {kNothing, kEdit, kCopy}) {
        SCOPED_TRACE(kind);
        const std::string dir = TestDir("damaged");
        const std::string path = dir + "/roads.mdb";
        ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 2000));
        {
            // The table's last leaf page: its cells flipped, its header kept.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(0, std::ios::end);
            const std::streamoff page = static_cast<std::streamoff>(f.tellg()) - 4096;
            std::vector<char> bytes(4096);
            f.seekg(page);
            f.read(bytes.data(), 4096);
            for (size_t i = 16; i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
            f.seekp(page);
            f.write(bytes.data(), 4096);
        }
        AfxClearMessageLog();
        CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
        ASSERT_TRUE(db.IsOpen());
        EXPECT_NE(Said().find("属性数据库已损坏"), std::string::npos) << Said();
        if (kind == kEdit) {
            ValueList l;
            l.AddTail(COleVariant("edited"));
            ASSERT_TRUE(db.SetIDValue(1, &l, 7, "NAME"));
        }
        const std::string target = kind == kCopy ? dir + "/copy.mdb" : path;
        for (int save = 0; save < 2; ++save) {
            AfxClearMessageLog();
            db.Save(target.c_str());
            EXPECT_NE(Said().find("随图层保存的是损坏的数据库"), std::string::npos) << save << Said();
        }
    }
}
