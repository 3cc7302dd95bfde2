// The attribute database when memory for its held pages runs out part way through a commit or a
// rollback: no change that answered TRUE is lost, the held pages are never left between two states, and
// the save, once memory allows, writes a sound file with every value that went through.
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef CGeoAttributeDatabase::CValueList ValueList;

// Holding pages fails after `pages` more for as long as it lives (the limit is the process's).
struct HoldLimit {
    explicit HoldLimit(long pages) { tamsel::FailHeldPagesAfterForTest(pages); }
    ~HoldLimit() { tamsel::FailHeldPagesAfterForTest(-1); }
};

// Every (UserID, NAME) of class 7 in the file, through SQLite itself; "!" + the reason when the query fails.
std::map<UINT, std::string> Names(const std::string& file) {
    std::map<UINT, std::string> names;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT UserID, NAME FROM GC_7", -1, &st, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 1);
            names[static_cast<UINT>(sqlite3_column_int64(st, 0))] = t ? reinterpret_cast<const char*>(t) : "";
        }
        if (rc != SQLITE_DONE) names[0] = std::string("!") + sqlite3_errmsg(db);
    } else {
        names[0] = std::string("!") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

std::string IntegrityCheck(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// A batch of new records ids from..to (all or none), named `name`; with `again`, the last one takes the
// user ID from, already written, and the whole batch is refused for its content.
bool Batch(CGeoAttributeDatabase& db, UINT from, UINT to, const char* name, bool again) {
    std::vector<std::unique_ptr<ValueList>> lists;
    CGeoAttributeDatabase::CValueListList all;
    for (UINT id = from; id <= to + (again ? 1 : 0); ++id) {
        lists.emplace_back(new ValueList);
        lists.back()->AddTail(COleVariant(LONG(id <= to ? id : from)));
        lists.back()->AddTail(COleVariant(name));
        all.AddTail(lists.back().get());
    }
    return db.NewID(&all, 7) != FALSE;
}

}  // namespace

// Held pages run out after `limit` more pages, for several limits: at once, part way through the first
// commits, later. Meanwhile every record is set three times (one call a value, each reading records
// the engine does not keep cached, so that calls commit into the held pages), batches go in and are
// refused for their content (undone to their savepoint after a commit cut off part way), and records are
// removed. Every value that answered TRUE reads back, then and after the save that goes through once
// memory is there again; nothing refused is there; the saved file passes SQLite's integrity check.
TEST(TamselHeldMemory, MemoryRunningOutPartWayThroughACommitOrARollbackLosesNoChangeAndTearsNoPage) {
    const UINT kRecords = 30000;
    const std::string dir = std::string(CORVANE_TEST_OUTPUT_DIR) + "/tamsel-held-memory-cut";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    for (const long limit : {0L, 1L, 3L, 20L, 90L, 400L}) {
        SCOPED_TRACE("pages before memory runs out: " + std::to_string(limit));
        const std::string path = dir + "/roads" + std::to_string(limit) + ".mdb";
        std::map<UINT, std::string> expected;
        {
            CGeoAttributeDatabase db(GetDAOEngine());
            CDaoFieldInfo name;
            name.m_strName = "NAME";
            name.m_nType = dbText;
            name.m_lSize = 16;
            ASSERT_TRUE(db.AddField(name, 0, -1));
            ASSERT_TRUE(db.NewGC(7));
            ASSERT_TRUE(Batch(db, 1, kRecords, "loaded", false));
            ASSERT_TRUE(db.Save(path.c_str()));
            for (UINT id = 1; id <= kRecords; ++id) expected[id] = "loaded";
        }
        CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
        ASSERT_TRUE(db.IsOpen());
        AfxClearMessageLog();
        int refused = 0;
        {
            HoldLimit hold(limit);
            UINT next = kRecords + 1;
            for (int pass = 1; pass <= 3; ++pass) {
                for (UINT id = 1; id <= kRecords; ++id) {
                    // Records far apart, so that the reads reach the file and the calls commit.
                    const UINT at = 1 + (id * 7919u) % kRecords;
                    if (!expected.count(at)) continue;
                    const std::string value = "p" + std::to_string(pass) + "-" + std::to_string(at);
                    ValueList l;
                    l.AddTail(COleVariant(value.c_str()));
                    if (db.SetIDValue(at, &l, 7, "NAME")) expected[at] = value;
                    else ++refused;
                    if (id % 1000 == 0) {
                        // Undone to its savepoint: refused whatever memory there is.
                        EXPECT_FALSE(Batch(db, next, next + 300, "refused", true));
                        if (Batch(db, next, next + 50, "batch", false)) {
                            for (UINT n = next; n <= next + 50; ++n) expected[n] = "batch";
                        } else {
                            ++refused;
                        }
                        next += 400;
                        if (db.RemoveID(at)) expected.erase(at);
                        else ++refused;
                    }
                }
            }
            int wrong = 0;
            for (const auto& e : expected) {
                COleVariant name;
                wrong += !db.GetFieldValue(e.first, "NAME", name, 7) || name.strVal.str() != e.second;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(db.GetIDCount(7), static_cast<LONG>(expected.size()));
        }
        // Said where refused; nothing said lost.
        std::string said;
        for (const auto& m : AfxGetMessageLog()) said += m.text.str() + "\n";
        EXPECT_EQ(said.find("已被撤销"), std::string::npos) << said;
        if (refused > 0) {
            EXPECT_NE(said.find("内存不足"), std::string::npos);
        }
        AfxClearMessageLog();
        ASSERT_TRUE(db.Save(path.c_str()));
        EXPECT_EQ(IntegrityCheck(path), "ok");
        const std::map<UINT, std::string> saved = Names(path);
        EXPECT_EQ(saved.size(), expected.size());
        int wrong = 0;
        for (const auto& e : expected) {
            auto it = saved.find(e.first);
            wrong += it == saved.end() || it->second != e.second;
        }
        EXPECT_EQ(wrong, 0);
    }
}
