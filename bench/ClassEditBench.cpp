// Feature-class edits at scale, against the simplest loops and the sqlite3 shell:
//   - the used class codes of a layer of 1,000,000 objects with 500 codes, against one hash-map pass
//     over the same objects (a vector of their pointers), reading each one's code;
//   - renumbering a class of that layer (about 2,000 objects move), against a loop over that vector
//     giving another class's objects a new code;
//   - attribute-table changes on 100,000 records x 20 fields: a type change (long to double), a
//     rename and a new field order, against the same change made by the sqlite3 shell on a copy of
//     the same file (the shell rebuilds the table for the type change, as SQLite has no ALTER for it).
// Prints the best round of each side and their ratio (ours / peer), for the two rows over every object the
// median of the rounds' own ratios instead; never passes or fails on time, but fails when the used codes
// differ from the peer's or a renumbering leaves an object with the wrong code.
#include "BenchUtil.h"

#include "core/GeoClassEdit.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPoint.h"

#include <tamsel/GeoAttributeDatabase.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int kObjects = 1000000;
const int kCodes = 500;
const int kRecords = 100000;
const int kFields = 20;

std::string Dir() {
    std::string d = std::filesystem::temp_directory_path().string() + "/corvane-classedit-bench";
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// A database file with class 1 holding F0..F19 (long) and kRecords records.
void BuildDatabase(const std::string& path) {
    CGeoAttributeDatabase db(GetDAOEngine());
    db.NewGC(1);
    for (int f = 0; f < kFields; ++f) {
        CDaoFieldInfo info;
        info.m_strName.Format("F%d", f);
        info.m_nType = dbLong;
        db.AddField(info, 1, -1);
    }
    CGeoAttributeDatabase::CValueListList lists;
    for (int r = 1; r <= kRecords; ++r) {
        auto* values = new CGeoAttributeDatabase::CValueList;
        COleVariant id(static_cast<LONG>(r));
        values->AddTail(id);
        for (int f = 0; f < kFields; ++f) {
            COleVariant v(static_cast<LONG>(r * 31 + f));
            values->AddTail(v);
        }
        lists.AddTail(values);
    }
    db.NewID(&lists, 1);
    for (POSITION p = lists.GetHeadPosition(); p;) delete lists.GetNext(p);
    db.Save(path.c_str());
}

bench::Times Shell(const std::string& file, const std::string& sql) {
    const std::string script = file + ".sql";
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(sql.c_str(), f);
    std::fclose(f);
    const std::string cmd = "sqlite3 '" + file + "' < '" + script + "' > /dev/null";
    return bench::Measure([&] {
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "sqlite3 failed: %s\n", sql.c_str());
    });
}

std::string RebuildSql() {
    std::string cols = "UserID INTEGER PRIMARY KEY";
    for (int f = 0; f < kFields; ++f) cols += ",F" + std::to_string(f) + (f == 3 ? " DOUBLE" : " INTEGER");
    return "BEGIN;ALTER TABLE GC_1 RENAME TO GC_1_old;CREATE TABLE GC_1(" + cols +
           ");INSERT INTO GC_1 SELECT * FROM GC_1_old;DROP TABLE GC_1_old;COMMIT;";
}

}  // namespace

int main() {
    bench::Header();

    // Used codes and renumbering.
    CGeoVectorLayer layer;
    for (UINT c = 1; c <= kCodes; ++c) {
        CGeoGClass gc;
        gc.SetGCID(c);
        layer.m_Theme.AddGC(gc, -2);
    }
    std::mt19937 rng(20261211);
    std::uniform_int_distribution<UINT> code(1, kCodes);
    std::vector<UINT> codes(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        auto* p = new CGeoPoint(i % 1000, i / 1000);
        codes[i] = code(rng);
        p->SetObjectClassID(codes[i]);
        layer.Add(p);
    }
    // The peers walk the very objects the layer walks, in its order, so both sides read the same
    // memory. (Peers over the codes copied into a 4 MB array timed mostly the difference between a
    // cached array and 10^6 objects spread over some 380 MB, which whatever else the machine's memory
    // was busy with moved from run to run: 1.1 to 7 for the used codes, whose peer also made and dropped
    // a map node per object, and 21 to 313 for the renumbering, whose peer took under a millisecond.)
    std::vector<CGeoVectorObject*> objects;
    objects.reserve(kObjects);
    for (POSITION p = layer.m_ObjList.GetHeadPosition(); p;)
        objects.push_back(static_cast<CGeoVectorObject*>(layer.m_ObjList.GetNext(p)));

    CUIntArray ids, counts;
    std::vector<UINT> peerIds, peerCounts;
    // Fifteen rounds of each side for the two rows over every object, a round 10-30 ms; the ratio printed
    // is the median of the rounds' own ratios (see AlternatePaired), the times the best rounds.
    constexpr int kRounds = 15;
    // Odd, so that class 7 ends renumbered and the check below tells a renumbering from none.
    static_assert(kRounds % 2 == 1, "an odd number of rounds");
    bench::Paired used = bench::AlternatePaired(
        kRounds, [&] { layer.GetUsedGCID(ids, &counts); },
        [&] {
            std::unordered_map<UINT, size_t> seen;
            peerIds.clear();
            peerCounts.clear();
            for (const CGeoVectorObject* o : objects) {
                const UINT c = o->GetObjectClassID();
                if (c == 0) continue;
                auto it = seen.try_emplace(c, peerIds.size());
                if (it.second) {
                    peerIds.push_back(c);
                    peerCounts.push_back(0);
                }
                ++peerCounts[it.first->second];
            }
        });
    bench::Row("used class codes, 1e6 objects, 500 codes (hash pass)", used);
    // Both found the codes the objects were given, in the same first-seen order, with the same counts.
    {
        std::unordered_map<UINT, long> want, got;
        for (UINT c : codes) ++want[c];
        for (int i = 0; i < ids.GetSize(); ++i) got[ids[i]] = static_cast<long>(counts[i]);
        bool same = want == got && static_cast<size_t>(ids.GetSize()) == peerIds.size();
        for (size_t i = 0; same && i < peerIds.size(); ++i)
            same = ids[static_cast<INT_PTR>(i)] == peerIds[i] && counts[static_cast<INT_PTR>(i)] == peerCounts[i];
        if (!same) {
            std::printf("wrong: the used class codes differ from the peer's\n");
            return 1;
        }
    }

    // The library renumbers class 7 and back, round by round; the peer moves the objects of class 8 to
    // a new code and back. Each moves about 2,000 of the 10^6 objects it reads.
    UINT from = 7, to = 100000, peerFrom = 8, peerTo = 100001;
    bench::Paired renumber = bench::AlternatePaired(
        kRounds,
        [&] {
            CGeoGClass gc;
            layer.GetGClass(from, gc);
            gc.SetGCID(to);
            ApplyGeoClassEdit(&layer, from, gc);
            std::swap(from, to);
        },
        [&] {
            for (CGeoVectorObject* o : objects)
                if (o->GetObjectClassID() == peerFrom) o->SetObjectClassID(peerTo);
            std::swap(peerFrom, peerTo);
        });
    bench::Row("renumber one class, 1e6 objects (loop over the objects)", renumber);
    // Every object of class 7 (8) carries the code its side gave it last; the rest kept theirs.
    if (layer.m_Theme.FindGC(from) < 0) {
        std::printf("wrong: the theme has no class %u after renumbering\n", from);
        return 1;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const UINT want = codes[i] == 7 ? from : codes[i] == 8 ? peerFrom : codes[i];
        if (objects[i]->GetObjectClassID() != want) {
            std::printf("wrong: renumbering left object %zu with class %u, not %u\n", i,
                        objects[i]->GetObjectClassID(), want);
            return 1;
        }
    }

    // Attribute-table changes.
    const std::string dir = Dir(), base = dir + "/base.mdb", ours = dir + "/ours.mdb", peer = dir + "/peer.mdb";
    BuildDatabase(base);
    struct Change {
        const char* what;
        std::function<void(CGeoAttributeDatabase&)> ours;
        std::string sql;
    } changes[] = {
        {"field type long to double, 1e5 x 20 (sqlite3 rebuild)",
         [](CGeoAttributeDatabase& db) {
             CDaoFieldInfo f;
             f.m_strName = "F3";
             f.m_nType = dbDouble;
             db.ModifyFieldInfo("F3", f, 1);
         },
         RebuildSql()},
        {"field rename, 1e5 x 20 (sqlite3 ALTER RENAME COLUMN)",
         [](CGeoAttributeDatabase& db) {
             CDaoFieldInfo f;
             f.m_strName = "G5";
             f.m_nType = dbLong;
             db.ModifyFieldInfo("F5", f, 1);
         },
         "ALTER TABLE GC_1 RENAME COLUMN F5 TO G5;"},
        {"field order reversed, 1e5 x 20 (sqlite3 rebuild)",
         [](CGeoAttributeDatabase& db) {
             CUIntArray pos;
             CStringArray names;
             for (int f = 0; f < kFields; ++f) {
                 pos.Add(static_cast<UINT>(kFields - 1 - f));
                 CString n;
                 n.Format("F%d", f);
                 names.Add(n);
             }
             db.SetFieldPos(pos, names, 1);
         },
         [] {
             std::string cols, decl = "UserID INTEGER PRIMARY KEY";
             for (int f = kFields - 1; f >= 0; --f) {
                 cols += ",F" + std::to_string(f);
                 decl += ",F" + std::to_string(f) + " INTEGER";
             }
             return "BEGIN;ALTER TABLE GC_1 RENAME TO GC_1_old;CREATE TABLE GC_1(" + decl +
                    ");INSERT INTO GC_1 SELECT UserID" + cols + " FROM GC_1_old;DROP TABLE GC_1_old;COMMIT;";
         }()},
    };
    for (auto& c : changes) {
        bench::Pair t;
        for (int r = 0; r < 3; ++r) {
            std::filesystem::copy_file(base, ours, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(base, peer, std::filesystem::copy_options::overwrite_existing);
            const bench::Times o = bench::Measure([&] {
                CGeoAttributeDatabase db(GetDAOEngine(), ours.c_str(), 0);
                c.ours(db);
            });
            bench::AddRound(t, o, Shell(peer, c.sql));
        }
        bench::Finish(t);
        bench::Row(c.what, t);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
