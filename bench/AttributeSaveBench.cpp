// Saving a layer after one attribute value changed, two shapes:
//   - "edit [rounds]" (the default; 15 rounds unless given): 2,000 two-point lines whose records hold
//     twelve Chinese texts of 60 to 100 characters (the database some 40 times the layer file), one value
//     edited and the layer saved through the map, against (a) the same objects saved without a database
//     and (b) the sqlite3 library committing the same one-value UPDATE in place on a copy of the same
//     database file (opened, updated, closed). Fails when the database is not at least 20 times the layer file, or when the value edited
//     does not read back with sqlite3 from the saved file (or from the peer's copy).
//   - "large [MB]": a layer of 2,000 lines whose database is grown to some 1,024 (or MB) megabytes by a
//     table of filler rows, one value edited and the layer saved through the map, (1) where nobody else
//     has the database open (the patch applied in place) and (2) where a viewer keeps it open (the layer
//     loaded a second time, anew before each round: the save publishes a patched copy, the viewer keeps
//     its file), each against
//     sqlite3 committing the same one-value UPDATE in place on a copy of the file. Fails when a value does
//     not read back with sqlite3 or the viewer reads another save than the one it loaded.
//   - "memory [records]": a layer of 10^6 (or `records`) lines with a record of three fields each, saved,
//     loaded again from its files, one record edited and the layer saved: prints the process's peak
//     resident memory growth during that save (the peak mark reset just before it through
//     /proc/self/clear_refs), beside the loaded process's resident memory. Fails when the save fails, the
//     edited value does not read back with sqlite3, or the peak mark cannot be reset.
// Prints ratios (ours / peer); never passes or fails on time.
#include "BenchUtil.h"

#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"

#include <tamsel/GeoAttributeDatabase.h>
#include <win32/codepage.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kHan[] = {"河", "路", "山", "湖", "桥", "村", "镇", "县", "市", "省", "东", "西", "南", "北",
                            "中", "新", "大", "小", "长", "江", "水", "林", "田", "石", "港", "口", "城", "区"};

std::string Han(std::mt19937& rng, int from, int to) {
    std::uniform_int_distribution<int> len(from, to), pick(0, sizeof kHan / sizeof kHan[0] - 1);
    std::string s;
    for (int n = len(rng); n > 0; --n) s += kHan[pick(rng)];
    return s;
}

CDaoFieldInfo Field(const std::string& name, short type, LONG size = 0) {
    CDaoFieldInfo f;
    f.m_strName = name.c_str();
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

long long FileSize(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

void CopyFile(const char* from, const char* to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

// The text in column `column` of the record `userID` of GC_1 in the SQLite file at path, as UTF-8 ("" when
// absent); the check reads the file with sqlite3 itself, not through the library.
std::string ReadWithSqlite(const char* path, const char* column, long long userID) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT \"") + column + "\" FROM GC_1 WHERE UserID = ?";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, userID);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The peer of the edit: the same one-value change committed in place by sqlite3 on its own file.
bool SqliteUpdate(const char* path, const char* column, long long userID, const std::string& utf8) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("UPDATE GC_1 SET \"") + column + "\" = ? WHERE UserID = ?";
    ok = ok && sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, userID);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

CGeoVectorLayer* MakeLines(int n, std::vector<CGeoPLine*>* objects, bool classed) {
    CGeoVectorLayer* layer = CreateVectorLayer(nullptr, nullptr, "bench", "", 0);
    std::mt19937 rng(977);
    std::uniform_int_distribution<int> at(0, 4000000);
    for (int i = 0; i < n; ++i) {
        POINT pts[2] = {{at(rng), at(rng)}, {at(rng), at(rng)}};
        CGeoPLine* line = new CGeoPLine(2, pts, FALSE);
        if (classed) line->SetObjectClassID(1);
        layer->Add(line);
        if (objects) objects->push_back(line);
    }
    return layer;
}

// One value of the record of `userID` (the field `field`, GBK text) set through the layer's database.
bool EditOne(CGeoVectorLayer* layer, UINT userID, const char* field, const std::string& gbk) {
    CGeoValueList one;
    COleVariant v(CString(gbk.c_str()));
    one.AddTail(v);
    return layer->GetAttributeDatabase()->SetIDValue(userID, &one, 1, field) != FALSE;
}

int RunEdit(int rounds) {
    const int kObjects = 2000, kTexts = 12;
    std::vector<CGeoPLine*> objects;
    CGeoVectorLayer* layer = MakeLines(kObjects, &objects, true);
    CGeoVectorLayer* plain = MakeLines(kObjects, nullptr, true);
    CGeoGClass cls;
    cls.SetGCID(1);
    for (int f = 0; f < kTexts; ++f) cls.AddField(Field("T" + std::to_string(f), dbText, 200), -2);
    layer->m_Theme.AddGC(cls, -2);
    std::mt19937 rng(4711);
    for (CGeoPLine* line : objects) {
        CGeoValueList values;
        for (int f = 0; f < kTexts; ++f) {
            COleVariant x(CString(Han(rng, 60, 100).c_str()));
            values.AddTail(x);
        }
        if (!layer->SetAttribute(line, &values)) {
            std::printf("wrong: a record was not written\n");
            return 1;
        }
    }
    std::remove("edit.LYR");
    std::remove("edit.mdb");
    CGeoMap map;
    if (!map.SaveLayer(layer, "edit.LYR") || !map.SaveLayer(plain, "plain.LYR")) {
        std::printf("wrong: the first save failed\n");
        return 1;
    }
    const long long lyr = FileSize("edit.LYR"), mdb = FileSize("edit.mdb"), plainLyr = FileSize("plain.LYR");
    std::printf("layer file %lld bytes (without a database %lld), database %lld bytes (%.1f times)\n", lyr, plainLyr,
                mdb, static_cast<double>(mdb) / static_cast<double>(lyr));
    if (mdb < 20 * lyr) {
        std::printf("wrong: the database is not 20 times the layer file\n");
        return 1;
    }
    CopyFile("edit.mdb", "peer.mdb");

    bench::Header();
    int failed = 0, round = 0;
    std::string value, valueUtf8;
    UINT userID = 0;
    const char* const kField = "T3";
    auto pick = [&] {
        value = Han(rng, 30, 60);
        valueUtf8 = win32::GbkToUtf8(value);
        userID = objects[static_cast<size_t>(rng() % objects.size())]->GetUserID();
    };
    // Each round: a new value for a record picked at random, saved by the layer with its database
    // (timed: the edit and the save), then the layer without a database saved, then sqlite3 committing the
    // same change on its copy. Both peers are paired with the same round of ours.
    bench::Paired vsPlain, vsSqlite;
    for (; round < rounds; ++round) {
        pick();
        bool okEdit = false;
        int saved = 0;
        const bench::Times ours = bench::Measure([&] {
            okEdit = EditOne(layer, userID, kField, value);
            saved = map.SaveLayer(layer, "edit.LYR");
        });
        const bench::Times noDb = bench::Measure([&] { map.SaveLayer(plain, "plain.LYR"); });
        bool okPeer = false;
        const bench::Times peer = bench::Measure([&] { okPeer = SqliteUpdate("peer.mdb", kField, userID, valueUtf8); });
        bench::AddRound(vsPlain, ours, noDb);
        bench::AddRound(vsSqlite, ours, peer);
        if (!okEdit || !saved || ReadWithSqlite("edit.mdb", kField, userID) != valueUtf8) {
            std::printf("wrong: the edited value of record %u does not read back from the saved edit.mdb\n", userID);
            failed = 1;
        }
        if (!okPeer || ReadWithSqlite("peer.mdb", kField, userID) != valueUtf8) {
            std::printf("wrong: sqlite3's update of record %u does not read back\n", userID);
            failed = 1;
        }
    }
    bench::Finish(vsPlain);
    bench::Finish(vsSqlite);
    bench::Row("one value edited, layer of 2,000 + database saved (no database)", vsPlain);
    bench::Row("  the same (sqlite3 UPDATE committed in place on a copy)", vsSqlite);
    const long long after = FileSize("edit.mdb");
    std::printf("database after %d saves: %lld bytes\n", round + 1, after);
    delete layer;
    delete plain;
    for (const char* f : {"edit.LYR", "edit.mdb", "plain.LYR", "peer.mdb"}) std::remove(f);
    return failed;
}

// Resident and peak resident memory of this process in KB (VmRSS, VmHWM).
void Resident(long* rss, long* hwm) {
    *rss = *hwm = -1;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) *rss = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) *hwm = std::atol(line.c_str() + 6);
    }
}

bool ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}

int RunMemory(int records) {
    {
        std::vector<CGeoPLine*> objects;
        CGeoVectorLayer* layer = MakeLines(records, &objects, true);
        CGeoGClass cls;
        cls.SetGCID(1);
        cls.AddField(Field("NAME", dbText, 40), -2);
        cls.AddField(Field("H", dbDouble), -2);
        cls.AddField(Field("CODE", dbLong), -2);
        layer->m_Theme.AddGC(cls, -2);
        // The first record through the layer (which makes the database and the class's table), the rest
        // as one many-record write, then the whole layer saved (a copy of the database).
        CGeoAttributeDatabase::CValueListList lists;
        std::vector<CGeoValueList*> owned;
        for (size_t i = 0; i < objects.size(); ++i) {
            CGeoValueList* values = new CGeoValueList;
            if (i > 0) values->AddTail(COleVariant(static_cast<LONG>(objects[i]->GetUserID())));
            values->AddTail(COleVariant(CString(("road " + std::to_string(i)).c_str())));
            values->AddTail(COleVariant(i * 0.5));
            values->AddTail(COleVariant(static_cast<LONG>(i % 1000)));
            if (i > 0) lists.AddTail(values);
            owned.push_back(values);
        }
        CGeoMap map;
        CGeoAttributeDatabase* db = nullptr;
        if (!layer->SetAttribute(objects[0], owned[0]) || !(db = layer->GetAttributeDatabase()) || !db->NewID(&lists, 1)) {
            std::printf("wrong: the records were not written\n");
            return 1;
        }
        for (CGeoValueList* v : owned) delete v;
        std::remove("memory.LYR");
        std::remove("memory.mdb");
        if (!map.SaveLayer(layer, "memory.LYR")) {
            std::printf("wrong: the first save failed\n");
            return 1;
        }
        delete layer;
    }
    malloc_trim(0);
    CGeoMap map;
    CGeoVectorLayer* loaded = dynamic_cast<CGeoVectorLayer*>(map.LoadLayer("memory.LYR"));
    if (!loaded || !loaded->GetAttributeDatabase()) {
        std::printf("wrong: the layer did not load with its database\n");
        return 1;
    }
    const UINT userID = static_cast<CGeoVectorObject*>(loaded->m_ObjList.GetTail())->GetUserID();
    const std::string value = "edited " + std::to_string(userID);
    long rss0 = 0, hwm0 = 0, rss1 = 0, hwm1 = 0, rss2 = 0, hwm2 = 0;
    Resident(&rss0, &hwm0);
    const bool edited = EditOne(loaded, userID, "NAME", value);
    Resident(&rss1, &hwm1);
    if (!ResetPeak()) {
        std::printf("wrong: the peak mark cannot be reset\n");
        return 1;
    }
    long rssReset = 0, hwmReset = 0;
    Resident(&rssReset, &hwmReset);
    const bench::Times t = bench::Measure([&] { edited && map.SaveLayer(loaded, "memory.LYR"); });
    Resident(&rss2, &hwm2);
    std::printf("%d records: database %lld bytes, layer file %lld bytes\n", records, FileSize("memory.mdb"),
                FileSize("memory.LYR"));
    std::printf("loaded process resident %.1f MB; after the edit %.1f MB; peak mark reset to %.1f MB\n", rss0 / 1024.0,
                rss1 / 1024.0, hwmReset / 1024.0);
    std::printf("save after one edited record: %.3f s wall, %.3f s processor; peak resident during the save %.1f MB, "
                "growth %.2f MB (resident after %.1f MB)\n",
                t.wall, t.cpu, hwm2 / 1024.0, (hwm2 - hwmReset) / 1024.0, rss2 / 1024.0);
    int failed = 0;
    if (!edited || ReadWithSqlite("memory.mdb", "NAME", userID) != value) {
        std::printf("wrong: the edited value does not read back from the saved memory.mdb\n");
        failed = 1;
    }
    delete loaded;
    std::remove("memory.LYR");
    std::remove("memory.mdb");
    return failed;
}

}  // namespace

int RunLarge(int megabytes, int rounds) {
    const int kObjects = 2000;
    std::vector<CGeoPLine*> objects;
    CGeoVectorLayer* layer = MakeLines(kObjects, &objects, true);
    CGeoGClass cls;
    cls.SetGCID(1);
    cls.AddField(Field("NAME", dbText, 200), -2);
    layer->m_Theme.AddGC(cls, -2);
    for (CGeoPLine* line : objects) {
        CGeoValueList values;
        COleVariant x(CString("旧"));
        values.AddTail(x);
        if (!layer->SetAttribute(line, &values)) {
            std::printf("wrong: a record was not written\n");
            return 1;
        }
    }
    for (const char* f : {"large.LYR", "large.mdb", "peer.mdb"}) std::remove(f);
    {
        CGeoMap map;
        if (!map.SaveLayer(layer, "large.LYR")) {
            std::printf("wrong: the first save failed\n");
            return 1;
        }
    }
    // The filler, written by sqlite3 itself: rows of 64 KB, to the size asked.
    {
        sqlite3* db = nullptr;
        const std::string sql = "BEGIN; CREATE TABLE Filler(b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                "FROM n WHERE i < " + std::to_string(megabytes * 16) +
                                ") INSERT INTO Filler SELECT randomblob(65536) FROM n; COMMIT;";
        if (sqlite3_open("large.mdb", &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::printf("wrong: the filler was not written\n");
            sqlite3_close(db);
            return 1;
        }
        sqlite3_close(db);
    }
    CopyFile("large.mdb", "peer.mdb");
    std::printf("database %lld bytes\n", FileSize("large.mdb"));
    CGeoMap map;
    CGeoVectorLayer* loaded = dynamic_cast<CGeoVectorLayer*>(map.LoadLayer("large.LYR"));
    if (!loaded) {
        std::printf("wrong: the layer did not load\n");
        return 1;
    }
    std::vector<UINT> ids;
    for (POSITION p = loaded->m_ObjList.GetHeadPosition(); p;)
        ids.push_back(static_cast<CGeoVectorObject*>(loaded->m_ObjList.GetNext(p))->GetUserID());
    std::mt19937 rng(99);
    bench::Header();
    int failed = 0;
    for (int viewers = 0; viewers < 2; ++viewers) {
        CGeoMap viewerMap;
        CGeoVectorLayer* viewer = nullptr;
        UINT watched = ids.front();
        std::string seen;
        bench::Paired vsSqlite;
        for (int round = 0; round < rounds; ++round) {
            // The viewer loads the last save anew before each round (untimed): the file each save meets is
            // one a viewer has open.
            if (viewers) {
                delete viewer;
                viewer = dynamic_cast<CGeoVectorLayer*>(viewerMap.LoadLayer("large.LYR"));
                COleVariant v;
                if (!viewer || !viewer->GetAttributeDatabase()->GetFieldValue(watched, "NAME", v, 1)) {
                    std::printf("wrong: the viewer did not load\n");
                    return 1;
                }
                seen = v.strVal.str();
            }
            const std::string value = Han(rng, 10, 20), valueUtf8 = win32::GbkToUtf8(value);
            const UINT userID = ids[static_cast<size_t>(rng() % ids.size())];
            bool okEdit = false;
            int saved = 0;
            const bench::Times ours = bench::Measure([&] {
                okEdit = EditOne(loaded, userID, "NAME", value);
                saved = map.SaveLayer(loaded, "large.LYR");
            });
            bool okPeer = false;
            const bench::Times peer = bench::Measure([&] { okPeer = SqliteUpdate("peer.mdb", "NAME", userID, valueUtf8); });
            bench::AddRound(vsSqlite, ours, peer);
            if (!okEdit || !saved || ReadWithSqlite("large.mdb", "NAME", userID) != valueUtf8 || !okPeer) {
                std::printf("wrong: the edited value of record %u does not read back\n", userID);
                failed = 1;
            }
            COleVariant v;
            if (viewer && (!viewer->GetAttributeDatabase()->GetFieldValue(watched, "NAME", v, 1) || v.strVal.str() != seen)) {
                std::printf("wrong: the viewer reads another save than the one it loaded\n");
                failed = 1;
            }
        }
        bench::Finish(vsSqlite);
        bench::Row(viewers ? "one value edited, 1 GB database saved while a viewer keeps it open (sqlite3 UPDATE in place)"
                           : "one value edited, 1 GB database saved, nobody else has it open (sqlite3 UPDATE in place)",
                   vsSqlite);
        delete viewer;
    }
    delete loaded;
    delete layer;
    for (const char* f : {"large.LYR", "large.mdb", "peer.mdb"}) std::remove(f);
    return failed;
}

int main(int argc, char** argv) {
    CWinApp app("bench");
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) return RunMemory(argc > 2 ? std::atoi(argv[2]) : 1000000);
    if (argc > 1 && std::strcmp(argv[1], "large") == 0)
        return RunLarge(argc > 2 ? std::atoi(argv[2]) : 1024, argc > 3 ? std::atoi(argv[3]) : 5);
    const int rounds = argc > 2 && std::strcmp(argv[1], "edit") == 0 ? std::atoi(argv[2]) : 15;
    return RunEdit(rounds > 0 ? rounds : 15);
}
