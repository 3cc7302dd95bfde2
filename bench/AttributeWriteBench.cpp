// Attribute records written and saved to disk, against raw SQLite doing the same. On each side the
// timing starts with the records in the caller's hands and ends with them committed to a file on disk:
//   - ours: every record written through the layer's attribute API (SetAttribute with a list of values,
//     built by the caller inside the timing as a host builds them: each value made as it goes into the
//     list, or with `copied`, made in a named variable and copied in), then the layer saved through the map
//     (CGeoMap::SaveLayer), which writes its layer file and its database beside it as <title>.mdb, each
//     written, synced and renamed into place, the folder synced;
//   - the peer: sqlite3 opening a new file in the same folder with synchronous=FULL (each commit synced,
//     the rollback journal and its folder too: the durability our save gives), then in one transaction
//     the table made and every row inserted with one prepared INSERT, committed and closed.
// The layer's objects are made before the timing. The peer writes no layer file: the first row of each
// schema counts ours less the save of the same objects without records (the layer file alone, saved as
// a new file in every round; the median of those saves), the second the writes alone against the
// peer's inserts before its COMMIT, the third everything. The schemas:
//   - 100,000 records of a text, a double and a long (a common text and double, the class's long);
//   - 50,000 records of 8 fields, 3 of them Chinese texts of 4 to 30 characters;
//   - 200,000 records of one short text.
// One generator makes each schema's values for both; the peer gets the texts as the UTF-8 SQLite stores.
// Each round is timed in wall time and in the process's processor time: both sides wait on their syncs,
// which wall time counts and processor time does not, so the second shows the work each side does.
// Prints the best round of each side and the median of the rounds' ratios (ours / peer) for both; never
// passes or fails on time, but fails when any value of any record, read back with sqlite3 from either
// side's saved file, differs from what was written. `bench_AttributeWriteBench <n> [rounds] [copied]` runs
// the n-th schema (1-3) alone, nine rounds unless given.
#include "BenchUtil.h"

#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"

#include <tamsel/GeoAttributeDatabase.h>
#include <win32/codepage.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

CDaoFieldInfo Field(const char* name, short type, LONG size = 0) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

// One field's value in both forms: what the layer is given and what the peer binds.
struct Value {
    short type = dbText;
    std::string gbk, utf8;  // text fields
    double number = 0;      // dbDouble
    long whole = 0;         // dbLong, dbInteger
};

struct Schema {
    const char* what;
    int records;
    std::vector<CDaoFieldInfo> common, own;  // the theme's common fields and the class's own
    std::vector<std::vector<Value>> rows;     // common values, then the class's
};

const char* const kHan[] = {"河", "路", "山", "湖", "桥", "村", "镇", "县", "市", "省", "东", "西", "南", "北",
                            "中", "新", "大", "小", "长", "江", "水", "林", "田", "石", "港", "口", "城", "区"};

Value Text(const std::string& gbk) {
    Value v;
    v.type = dbText;
    v.gbk = gbk;
    v.utf8 = win32::GbkToUtf8(gbk);
    return v;
}

Value Number(short type, double x) {
    Value v;
    v.type = type;
    v.number = x;
    v.whole = static_cast<long>(x);
    return v;
}

std::string Han(std::mt19937& rng, int from, int to) {
    std::uniform_int_distribution<int> len(from, to), pick(0, sizeof kHan / sizeof kHan[0] - 1);
    std::string s;
    for (int n = len(rng); n > 0; --n) s += kHan[pick(rng)];
    return s;
}

std::vector<Schema> MakeSchemas() {
    std::vector<Schema> out;
    std::mt19937 rng(4343);
    {
        Schema s{"3 fields x 100,000", 100000, {}, {}, {}};
        s.common = {Field("NAME", dbText, 20), Field("H", dbDouble)};
        s.own = {Field("WIDTH", dbLong)};
        for (int i = 0; i < s.records; ++i)
            s.rows.push_back({Text("road " + std::to_string(i)), Number(dbDouble, i * 0.5), Number(dbLong, i % 50)});
        out.push_back(std::move(s));
    }
    {
        Schema s{"8 fields, 3 Chinese texts, x 50,000", 50000, {}, {}, {}};
        s.common = {Field("名称", dbText, 64), Field("CODE", dbLong), Field("AREA", dbDouble)};
        s.own = {Field("地址", dbText, 64), Field("LEVEL", dbInteger), Field("备注", dbText, 64), Field("LEN", dbDouble),
                 Field("TAG", dbText, 10)};
        std::uniform_int_distribution<int> code(0, 999999), level(0, 9);
        for (int i = 0; i < s.records; ++i)
            s.rows.push_back({Text(Han(rng, 4, 30)), Number(dbLong, code(rng)), Number(dbDouble, i * 1.25),
                              Text(Han(rng, 4, 30)), Number(dbInteger, level(rng)), Text(Han(rng, 4, 30)),
                              Number(dbDouble, i * 0.75), Text("T" + std::to_string(i % 97))});
        out.push_back(std::move(s));
    }
    {
        Schema s{"1 short text x 200,000", 200000, {}, {}, {}};
        s.common = {Field("NAME", dbText, 8)};
        for (int i = 0; i < s.records; ++i) s.rows.push_back({Text("n" + std::to_string(i % 100000))});
        out.push_back(std::move(s));
    }
    return out;
}

COleVariant Variant(const Value& v) {
    switch (v.type) {
        case dbText: return COleVariant(CString(v.gbk.c_str()));
        case dbDouble: return COleVariant(v.number);
        case dbInteger: return COleVariant(static_cast<short>(v.whole));
        default: return COleVariant(static_cast<LONG>(v.whole));
    }
}

// Whether every record of the table GC_1 of the SQLite file at path holds the values written: the rows
// keyed by keys[i] hold s.rows[i] in the columns named (their order the schema's). Read with sqlite3
// itself, not through the library.
bool ReadsBack(const char* path, const Schema& s, const std::vector<std::string>& columns,
               const std::vector<long long>& keys) {
    std::vector<std::pair<long long, size_t>> order;
    for (size_t i = 0; i < keys.size(); ++i) order.emplace_back(keys[i], i);
    std::sort(order.begin(), order.end());
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    std::string sql = "SELECT UserID";
    for (const std::string& c : columns) sql += ",\"" + c + "\"";
    sql += " FROM GC_1 ORDER BY UserID";
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
    size_t n = 0;
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        if (n >= order.size() || sqlite3_column_int64(st, 0) != order[n].first) {
            ok = false;
            break;
        }
        const std::vector<Value>& row = s.rows[order[n++].second];
        for (size_t f = 0; ok && f < row.size(); ++f) {
            const int c = static_cast<int>(f) + 1;
            const Value& v = row[f];
            if (v.type == dbText)
                ok = sqlite3_column_type(st, c) == SQLITE_TEXT &&
                     std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 static_cast<size_t>(sqlite3_column_bytes(st, c))) == v.utf8;
            else if (v.type == dbDouble)
                ok = sqlite3_column_type(st, c) == SQLITE_FLOAT && sqlite3_column_double(st, c) == v.number;
            else
                ok = sqlite3_column_type(st, c) == SQLITE_INTEGER && sqlite3_column_int64(st, c) == v.whole;
        }
    }
    ok = ok && n == order.size();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

const char kFolder[] = "attr-write";
const std::string kOurs = std::string(kFolder) + "/ours.LYR", kOursDb = std::string(kFolder) + "/ours.mdb",
                  kPeer = std::string(kFolder) + "/peer.sqlite", kPlain = std::string(kFolder) + "/plain.LYR";

void RemoveAll() {
    for (const std::string& f : {kOurs, kOursDb, kPeer, kPeer + "-journal", kPlain}) std::remove(f.c_str());
}

// A layer of the schema's fields and one two-point line of class 1 for each record.
CGeoVectorLayer* MakeLayer(const Schema& s, std::vector<CGeoPLine*>* objects) {
    CGeoVectorLayer* layer = CreateVectorLayer(nullptr, nullptr, "bench", "", 0);
    for (CDaoFieldInfo f : s.common) layer->m_Theme.AddField(f, -2);
    CGeoGClass cls;
    cls.SetGCID(1);
    for (CDaoFieldInfo f : s.own) cls.AddField(f, -2);
    layer->m_Theme.AddGC(cls, -2);
    POINT pts[2] = {{0, 0}, {10, 10}};
    for (int i = 0; i < s.records; ++i) {
        CGeoPLine* line = new CGeoPLine(2, pts, FALSE);
        line->SetObjectClassID(1);
        layer->Add(line);
        if (objects) objects->push_back(line);
    }
    return layer;
}

// The save of the layer file alone: `plain`, the same objects without records, saved as a new file.
bench::Times SaveLayerFileAlone(CGeoVectorLayer* plain) {
    std::remove(kPlain.c_str());
    CGeoMap map;
    const bench::Times t = bench::Measure([&] { map.SaveLayer(plain, kPlain.c_str()); });
    std::remove(kPlain.c_str());
    return t;
}

// Writes the schema's records through a layer and saves the layer with its database; *ok says whether
// every value reads back from the saved database as written; *commit is the time of the save alone.
bench::Times WriteThroughLayer(const Schema& s, bool copied, bool* ok, bench::Times* commit) {
    RemoveAll();
    std::vector<CGeoPLine*> objects;
    CGeoVectorLayer* layer = MakeLayer(s, &objects);
    CGeoMap map;
    int written = 0, saved = 0;
    const bench::Times writes = bench::Measure([&] {
        for (int i = 0; i < s.records; ++i) {
            CGeoValueList values;
            for (const Value& v : s.rows[static_cast<size_t>(i)]) {
                if (copied) {
                    COleVariant x = Variant(v);
                    values.AddTail(x);
                } else {
                    values.AddTail(Variant(v));
                }
            }
            written += layer->SetAttribute(objects[static_cast<size_t>(i)], &values);
        }
    });
    const bench::Times save = bench::Measure([&] { saved = map.SaveLayer(layer, kOurs.c_str()); });
    *commit = save;
    std::vector<long long> keys;
    for (CGeoPLine* line : objects) keys.push_back(line->GetUserID());
    delete layer;
    std::vector<std::string> columns;
    for (const auto* list : {&s.common, &s.own})
        for (const CDaoFieldInfo& f : *list) columns.push_back(win32::GbkToUtf8(f.m_strName.str()));
    *ok = written == s.records && saved && ReadsBack(kOursDb.c_str(), s, columns, keys);
    RemoveAll();
    return bench::Times{writes.wall + save.wall, writes.cpu + save.cpu};
}

// The same records inserted by sqlite3 into a new file and committed; *ok and *commit (the COMMIT and
// the close) as above.
bench::Times WriteRawSqlite(const Schema& s, bool* ok, bench::Times* commit) {
    RemoveAll();
    std::string create = "CREATE TABLE GC_1 (UserID INTEGER PRIMARY KEY", insert = "INSERT INTO GC_1 VALUES (?";
    std::vector<std::string> columns;
    for (const auto* list : {&s.common, &s.own})
        for (const CDaoFieldInfo& f : *list) {
            columns.push_back("C" + std::to_string(columns.size() + 1));
            create += ", " + columns.back() +
                      (f.m_nType == dbText ? " TEXT" : f.m_nType == dbDouble ? " REAL" : " INTEGER");
            insert += ", ?";
        }
    create += ")";
    insert += ")";
    bool done = false;
    const bench::Times t = bench::Measure([&] {
        sqlite3* db = nullptr;
        done = sqlite3_open(kPeer.c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        done = done && sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) == SQLITE_OK;
        for (int i = 0; done && i < s.records; ++i) {
            sqlite3_bind_int(st, 1, i + 1);
            int at = 1;
            for (const Value& v : s.rows[static_cast<size_t>(i)]) {
                ++at;
                if (v.type == dbText)
                    sqlite3_bind_text(st, at, v.utf8.c_str(), static_cast<int>(v.utf8.size()), SQLITE_TRANSIENT);
                else if (v.type == dbDouble)
                    sqlite3_bind_double(st, at, v.number);
                else
                    sqlite3_bind_int64(st, at, v.whole);
            }
            done = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        *commit = bench::Measure([&] {
            done = done && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            done = sqlite3_close(db) == SQLITE_OK && done;
        });
    });
    std::vector<long long> keys;
    for (int i = 0; i < s.records; ++i) keys.push_back(i + 1);
    *ok = done && ReadsBack(kPeer.c_str(), s, columns, keys);
    RemoveAll();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    CWinApp app("bench");
    const std::vector<Schema> schemas = MakeSchemas();
    const int only = argc > 1 ? std::atoi(argv[1]) : 0, rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const bool copied = argc > 3 && std::string(argv[3]) == "copied";
    ::mkdir(kFolder, 0777);
    bench::Header();
    int failed = 0;
    for (size_t k = 0; k < schemas.size(); ++k) {
        if (only && static_cast<int>(k) + 1 != only) continue;
        const Schema& s = schemas[k];
        // Rounds of 0.05-0.5 s a side; the ratios printed are the medians of the rounds' own ratios
        // (the two sides of a round meet much the same load on a shared machine), the times the best
        // rounds. Each round: our writes and save, the layer file saved alone, the peer. The first row is
        // the same work as the peer's: ours less the layer file's own save, taken as the median of the
        // rounds' (a difference of two single saves moves too much from round to round).
        CGeoVectorLayer* plain = MakeLayer(s, nullptr);
        std::vector<bench::Times> ours, oursWrites, file, peer, peerInserts;
        for (int r = 0; r < rounds; ++r) {
            bool oursOk = false, peerOk = false;
            bench::Times oursSave, peerCommit;
            ours.push_back(WriteThroughLayer(s, copied, &oursOk, &oursSave));
            oursWrites.push_back({ours.back().wall - oursSave.wall, ours.back().cpu - oursSave.cpu});
            file.push_back(SaveLayerFileAlone(plain));
            peer.push_back(WriteRawSqlite(s, &peerOk, &peerCommit));
            peerInserts.push_back({peer.back().wall - peerCommit.wall, peer.back().cpu - peerCommit.cpu});
            if (!oursOk || !peerOk) {
                std::printf("wrong: the records of %s did not read back as written from %s\n", s.what,
                            !oursOk ? "the layer's saved database" : "sqlite3's file");
                failed = 1;
            }
        }
        delete plain;
        std::vector<double> fileWall, fileCpu;
        for (const bench::Times& t : file) {
            fileWall.push_back(t.wall);
            fileCpu.push_back(t.cpu);
        }
        const bench::Times fileMedian{bench::Median(fileWall), bench::Median(fileCpu)};
        bench::Paired same, writes, whole;
        for (size_t r = 0; r < ours.size(); ++r) {
            bench::AddRound(same, {ours[r].wall - fileMedian.wall, ours[r].cpu - fileMedian.cpu}, peer[r]);
            bench::AddRound(writes, oursWrites[r], peerInserts[r]);
            bench::AddRound(whole, ours[r], peer[r]);
        }
        bench::Finish(same);
        bench::Finish(writes);
        bench::Finish(whole);
        bench::Row(std::string("attribute records, ") + s.what + (copied ? ", values copied in" : "") +
                       ", written and saved (raw sqlite3)",
                   same);
        bench::Row("  the writes alone, before the save (sqlite3's inserts before its COMMIT)", writes);
        bench::Row("  the whole, the layer file's save counted too (raw sqlite3)", whole);
        std::printf("  the layer file alone: median wall %.4f s, processor %.4f s\n", fileMedian.wall, fileMedian.cpu);
    }
    // The folder goes with what the saves left in it (the lock file a folder's saves share).
    std::error_code gone;
    std::filesystem::remove_all(kFolder, gone);
    return failed;
}
