// Held edits against another program's save: what the edits read meanwhile, and whether their save is let
// through. The other program is a child process, started before this one opens the file (so that it
// inherits none of this process's marks) and let go by a pipe once this one holds its edits.
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef CGeoAttributeDatabase::CValueList ValueList;

std::string TestDir(const char* name) {
    std::string d = std::string(CORVANE_TEST_OUTPUT_DIR) + "/tamsel-witness-" + name;
    std::string cmd = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return d;
}

ValueList* Values(std::initializer_list<COleVariant> vs, ValueList* out) {
    out->RemoveAll();
    for (COleVariant v : vs) out->AddTail(v);
    return out;
}

// A database with the common fields NAME (text 8) and NOTE (text 255), and class 7 with CODE (long);
// records 1..count of class 7, NAME "abcdefgh", NOTE noteLength letters and CODE the ID, written as one
// batch; saved at path.
void SaveNewDatabase(const std::string& path, UINT count, int noteLength) {
    CGeoAttributeDatabase db(GetDAOEngine());
    CDaoFieldInfo name, note, code;
    name.m_strName = "NAME";
    name.m_nType = dbText;
    name.m_lSize = 8;
    note.m_strName = "NOTE";
    note.m_nType = dbText;
    note.m_lSize = 255;
    code.m_strName = "CODE";
    code.m_nType = dbLong;
    ASSERT_TRUE(db.AddField(name, 0, -1));
    ASSERT_TRUE(db.AddField(note, 0, -1));
    ASSERT_TRUE(db.NewGC(7));
    ASSERT_TRUE(db.AddField(code, 7, -1));
    const CString text(std::string(noteLength, 'n').c_str());
    std::vector<std::unique_ptr<ValueList>> lists;
    CGeoAttributeDatabase::CValueListList all;
    for (UINT id = 1; id <= count; ++id) {
        lists.emplace_back(new ValueList);
        Values({COleVariant(LONG(id)), COleVariant("abcdefgh"), COleVariant(text), COleVariant(LONG(id))},
               lists.back().get());
        all.AddTail(lists.back().get());
    }
    ASSERT_TRUE(db.NewID(&all, 7));
    ASSERT_TRUE(db.Save(path.c_str()));
}

// One row of a query, as text, through SQLite itself.
std::string Row(const std::string& file, const std::string& sql) {
    std::string row;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (st && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

// The change counter in the file's header (bytes 24-27, big-endian), as SQLite keeps it.
uint32_t ChangeCounter(const std::string& path) {
    unsigned char b[4] = {0, 0, 0, 0};
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_TRUE(f && std::fseek(f, 24, SEEK_SET) == 0 && std::fread(b, 1, 4, f) == 4) << path;
    if (f) std::fclose(f);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

std::string Said() {
    std::string said;
    for (const auto& m : AfxGetMessageLog()) said += m.text.str() + "\n";
    return said;
}

// Another program: body runs in a child process once Go is called, and its answer is the child's exit
// status. A child never let go exits without running it.
class OtherProgram {
public:
    explicit OtherProgram(std::function<int()> body) {
        int p[2];
        if (::pipe(p) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(p[1]);
            char c = 0;
            const bool go = ::read(p[0], &c, 1) == 1;
            ::_exit(go ? body() : 100);
        }
        ::close(p[0]);
        m_go = p[1];
    }
    ~OtherProgram() { Wait(); }
    bool Started() const { return m_pid > 0; }
    // Lets the child run its body and waits for it: its exit status, -1 when it did not exit.
    int GoAndWait() {
        const char c = 'g';
        if (m_go >= 0 && ::write(m_go, &c, 1) != 1) return -1;
        return Wait();
    }

private:
    int Wait() {
        if (m_go >= 0) ::close(m_go);
        m_go = -1;
        if (m_pid <= 0) return -1;
        int status = 0;
        const pid_t pid = m_pid;
        m_pid = -1;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    pid_t m_pid = -1;
    int m_go = -1;
};

}  // namespace

// Held pages belong to the version of the file they were made on. The table is many times the engine's
// cache, so that reading it through after another program's save goes to the file for most of its pages.
// The other program changes values all over the table and adds records, and saves: every record here
// still reads with this program's values and its own file's, none of the other save, none missing,
// nothing said; this program's save is then refused, said, and the file keeps the other save whole.
TEST(TamselDatabase, HeldEditsOfALargeTableReadTheirOwnVersionFromTheFileAfterAnotherProgramsSave) {
    const std::string path = TestDir("held-version") + "/roads.mdb";
    const UINT kRecords = 40000, kMine = 97, kTheirs = 101, kAdded = 500;
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, kRecords, 200));
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_GT(before.st_size, 4 * 2048000);  // four times the engine's cache (2000 KiB)

    OtherProgram other([&] {
        CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
        ValueList v;
        for (UINT id = 1; id <= kRecords; id += kTheirs)
            if (!db.SetIDValue(id, Values({COleVariant("theirs")}, &v), 7, "NAME")) return 1;
        for (UINT id = kRecords + 1; id <= kRecords + kAdded; ++id)
            if (!db.NewID(id, Values({COleVariant("theirs"), COleVariant("t"), COleVariant(LONG(id))}, &v), 7)) return 2;
        return db.Save(path.c_str()) ? 0 : 3;
    });
    ASSERT_TRUE(other.Started());

    CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(mine.IsOpen());
    ValueList l;
    for (UINT id = 1; id <= kRecords; id += kMine)
        ASSERT_TRUE(mine.SetIDValue(id, Values({COleVariant("mine")}, &l), 7, "NAME"));
    ASSERT_EQ(other.GoAndWait(), 0);
    // Its save is a new file: this one's mark is on the old.
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);

    AfxClearMessageLog();
    int missing = 0, wrong = 0;
    for (UINT id = 1; id <= kRecords; ++id) {
        COleVariant name;
        if (!mine.GetFieldValue(id, "NAME", name, 7)) {
            ++missing;
            continue;
        }
        wrong += name.strVal.str() != std::string((id - 1) % kMine == 0 ? "mine" : "abcdefgh");
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(mine.GetIDCount(7), static_cast<LONG>(kRecords));
    EXPECT_FALSE(mine.IsExistID(kRecords + 1, 7));
    EXPECT_EQ(Said(), "");

    EXPECT_FALSE(mine.Save(path.c_str()));
    EXPECT_NE(Said().find("已被另一程序保存"), std::string::npos) << Said();
    const UINT theirs = (kRecords + kTheirs - 1) / kTheirs + kAdded;
    EXPECT_EQ(Row(path, "SELECT count(*), sum(NAME = 'theirs'), sum(NAME = 'mine') FROM GC_7"),
              std::to_string(kRecords + kAdded) + "|" + std::to_string(theirs) + "|0");
    EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
}

// No save silently undoes another program's, even where nothing but the file's change counter tells:
// the other program commits in place (sqlite3 itself), leaving the file's inode and length as they were,
// after this one read all it needs. The save is refused before it writes anything, said; the edits stay
// held here, and the file keeps the other program's commit. Cases: a change undone within the commit
// (the records read as before), another record's value, the record edited here.
TEST(TamselDatabase, ACommitThatOnlyTheChangeCounterTellsRefusesTheSaveAndTheEditsStay) {
    struct Case {
        const char* name;
        const char* sql;
        const char* record2;  // NAME of record 2 in the file after the other program's commit
    } const cases[] = {
        {"a change undone in the same commit",
         "BEGIN; UPDATE GC_7 SET NAME = 'x' WHERE UserID = 2; UPDATE GC_7 SET NAME = 'abcdefgh' WHERE UserID = 2; COMMIT",
         "abcdefgh"},
        {"another record", "UPDATE GC_7 SET NAME = 'theirs' WHERE UserID = 2", "theirs"},
        {"the record edited here", "UPDATE GC_7 SET NAME = 'theirs' WHERE UserID IN (1, 2)", "theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = TestDir("counter");
        const std::string path = dir + "/roads.mdb";
        ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 50, 20));
        const std::string sql = c.sql;
        // The counter is read in the child: a descriptor of the file closed in this process would drop
        // the record locks the database holds on it.
        OtherProgram other([&] {
            const uint32_t counter = ChangeCounter(path);
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
            sqlite3_busy_timeout(db, 5000);
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            const int changed = sqlite3_changes(db);
            sqlite3_close(db);
            if (rc != SQLITE_OK || changed == 0) return 2;
            return ChangeCounter(path) != counter ? 0 : 3;
        });
        ASSERT_TRUE(other.Started());

        CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
        ASSERT_TRUE(mine.IsOpen());
        ValueList l;
        ASSERT_TRUE(mine.SetIDValue(1, Values({COleVariant("mine")}, &l), 7, "NAME"));
        ASSERT_EQ(mine.GetIDCount(7), 50);
        struct stat before, after;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_EQ(other.GoAndWait(), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);

        AfxClearMessageLog();
        EXPECT_EQ(mine.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSaveRefused);
        EXPECT_NE(Said().find("已被另一程序保存"), std::string::npos) << Said();
        EXPECT_NE(Said().find(path), std::string::npos) << Said();
        AfxClearMessageLog();
        EXPECT_FALSE(mine.Save(path.c_str()));
        EXPECT_NE(Said().find("已被另一程序保存"), std::string::npos) << Said();

        EXPECT_TRUE(mine.HasUnsavedChanges());
        COleVariant name;
        ASSERT_TRUE(mine.GetFieldValue(1, "NAME", name, 7));
        EXPECT_EQ(name.strVal.str(), "mine");
        EXPECT_EQ(Row(path, "SELECT NAME FROM GC_7 WHERE UserID = 2"), c.record2);
        EXPECT_EQ(Row(path, "SELECT sum(NAME = 'mine') FROM GC_7"), "0");
        EXPECT_EQ(Row(path, "PRAGMA integrity_check"), "ok");
    }
}
