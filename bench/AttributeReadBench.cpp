// Reading a whole attribute table, as a host fills an attribute grid, against sqlite3 reading the same
// file. The table: 23,461 city records of ten fields (four common to the layer, six of the class: a
// Chinese name, a name in accented Latin letters, a short code, a Chinese province, a population, an
// area, latitude and longitude, a capital flag, an elevation), written through a layer of points and
// saved through the map, then the layer loaded again from its files (its database opened from the saved
// .mdb, as a host opens a layer). Timed, each value of every record turned into text as a grid shows it:
//   - by field: CGeoAttributeDatabase::GetFieldValue of each field name of each record, in the layer's
//     object order, each value formatted with VartoString;
//   - by record: CGeoVectorLayer::GetAttribute of each record whole, each value formatted likewise;
//   - the peer: sqlite3 (its own connection, opened read-only on the same .mdb before the rounds)
//     stepping `SELECT * FROM GC_1` and formatting every value of every row (integers "%lld", reals
//     "%.17g", texts as their bytes).
// The three run in turn in each round; prints each side's best round and the median of the rounds' own
// ratios (library / peer), in wall and processor time. Never passes or fails on time, but fails when
// any value either library side gave differs from the peer's (texts compared as UTF-8, numbers as the
// numbers their texts read as). `bench_AttributeReadBench [rounds]`, seven rounds unless given.
#include "BenchUtil.h"

#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPoint.h"

#include <tamsel/GeoAttributeDatabase.h>
#include <tamsel/ValueConvert.h>
#include <win32/codepage.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const int kRecords = 23461;
const char kFolder[] = "attr-read";
const std::string kLayer = std::string(kFolder) + "/cities.LYR", kDb = std::string(kFolder) + "/cities.mdb";

CDaoFieldInfo Field(const char* name, short type, LONG size = 0) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

const char* const kHan[] = {"北", "京", "上", "海", "广", "州", "深", "圳", "成", "都", "武", "汉", "南", "西",
                            "安", "杭", "重", "庆", "天", "津", "长", "沙", "郑", "青", "岛", "大", "连", "宁",
                            "波", "厦", "门", "苏", "合", "肥", "福", "昆", "明", "兰", "贵", "阳", "太", "原"};
// Latin letters with accents that GBK holds (its pinyin letters), among plain ones.
const char* const kLatin[] = {"a", "e", "i", "o", "u", "n", "r", "s", "t", "l", "m", "g", "h", "z", "c",
                              "à", "á", "é", "è", "ê", "ì", "í", "ò", "ó", "ù", "ú", "ü", "ā", "ē", "ī", "ō",
                              "ū", "ǎ", "ě", "ǐ", "ǒ", "ǔ", "ǘ", "ǚ", "ǜ", "ń", "ň"};

template <size_t N>
std::string Pick(std::mt19937& rng, const char* const (&from)[N], int lo, int hi) {
    std::uniform_int_distribution<int> len(lo, hi), pick(0, static_cast<int>(N) - 1);
    std::string s;
    for (int n = len(rng); n > 0; --n) s += from[pick(rng)];
    return s;
}

struct Table {
    std::vector<CDaoFieldInfo> common, own;
    std::vector<std::vector<COleVariant>> rows;  // common values, then the class's
};

Table MakeTable() {
    Table t;
    t.common = {Field("名称", dbText, 32), Field("NAME_EN", dbText, 64), Field("国家", dbText, 4),
                Field("省份", dbText, 32)};
    t.own = {Field("POP", dbLong), Field("AREA", dbDouble), Field("LAT", dbDouble), Field("LON", dbDouble),
             Field("CAPITAL", dbInteger), Field("ELEV", dbInteger)};
    std::mt19937 rng(23461);
    std::uniform_int_distribution<int> pop(500, 30000000), elev(-100, 4500), cap(0, 30);
    std::uniform_real_distribution<double> area(1, 20000), lat(-60, 75), lon(-180, 180);
    const char* const countries[] = {"CN", "FR", "VN", "CL", "DE", "MX"};
    for (int i = 0; i < kRecords; ++i) {
        std::string latin = Pick(rng, kLatin, 4, 18);
        latin[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(latin[0])));
        const std::vector<std::string> texts = {Pick(rng, kHan, 2, 6), latin, countries[i % 6], Pick(rng, kHan, 2, 4)};
        std::vector<COleVariant> row;
        for (const std::string& s : texts) row.emplace_back(CString(win32::Utf8ToGbk(s).c_str()));
        row.emplace_back(static_cast<LONG>(pop(rng)));
        row.emplace_back(area(rng));
        row.emplace_back(lat(rng));
        row.emplace_back(lon(rng));
        row.emplace_back(static_cast<short>(cap(rng) == 0 ? 1 : 0));
        row.emplace_back(static_cast<short>(elev(rng)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

// Writes the table through a layer of points of class 1 and saves it; false when any step fails.
// (*ids)[user ID] is the row of t the record of that user ID was written from.
bool WriteLayer(const Table& t, std::map<UINT, size_t>* ids) {
    CGeoVectorLayer* layer = CreateVectorLayer(nullptr, nullptr, "cities", "", 0);
    for (CDaoFieldInfo f : t.common) layer->m_Theme.AddField(f, -2);
    CGeoGClass cls;
    cls.SetGCID(1);
    for (CDaoFieldInfo f : t.own) cls.AddField(f, -2);
    layer->m_Theme.AddGC(cls, -2);
    int written = 0;
    for (int i = 0; i < kRecords; ++i) {
        CGeoPoint* point = new CGeoPoint(i % 1000 * 10, i / 1000 * 10);
        point->SetObjectClassID(1);
        layer->Add(point);
        CGeoValueList values;
        for (const COleVariant& v : t.rows[static_cast<size_t>(i)]) values.AddTail(v);
        written += layer->SetAttribute(point, &values);
        (*ids)[point->GetUserID()] = static_cast<size_t>(i);
    }
    CGeoMap map;
    const int saved = map.SaveLayer(layer, kLayer.c_str());
    delete layer;
    return written == kRecords && saved && ids->size() == t.rows.size();
}

// What a host reads: each record's user ID and class, in the layer's order, and the field names.
struct Records {
    std::vector<std::pair<UINT, UINT>> ids;
    std::vector<CString> names;
};

// The peer's rows: each value's text, by user ID.
typedef std::map<long long, std::vector<std::string>> PeerRows;

bool Same(const CString& ours, const std::string& peer, short type) {
    if (type == dbText) return win32::GbkToUtf8(ours.str()) == peer;
    if (ours.IsEmpty() || peer.empty()) return ours.IsEmpty() && peer.empty();
    return std::strtod(ours.str().c_str(), nullptr) == std::strtod(peer.c_str(), nullptr);
}

// Whether `got` (every record's values in the order of r.ids, field by field) holds the peer's values.
bool Matches(const std::vector<CString>& got, const Records& r, const PeerRows& peer, const std::vector<short>& types) {
    const size_t n = types.size();
    if (got.size() != r.ids.size() * n || peer.size() != r.ids.size()) return false;
    for (size_t k = 0; k < r.ids.size(); ++k) {
        auto it = peer.find(r.ids[k].first);
        if (it == peer.end() || it->second.size() != n) return false;
        for (size_t f = 0; f < n; ++f)
            if (!Same(got[k * n + f], it->second[f], types[f])) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CWinApp app("bench");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    ::mkdir(kFolder, 0777);
    const Table table = MakeTable();
    std::map<UINT, size_t> written;
    if (!WriteLayer(table, &written)) {
        std::printf("wrong: the cities' layer could not be written and saved\n");
        return 1;
    }
    CGeoMap map;
    auto* layer = dynamic_cast<CGeoVectorLayer*>(map.LoadLayer(kLayer.c_str()));
    CGeoAttributeDatabase* db = layer ? layer->GetAttributeDatabase() : nullptr;
    sqlite3* peerDb = nullptr;
    if (!db || sqlite3_open_v2(kDb.c_str(), &peerDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::printf("wrong: the saved layer or its database did not open\n");
        return 1;
    }
    Records r;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* o = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        r.ids.emplace_back(o->GetUserID(), o->GetObjectClassID());
    }
    std::vector<short> types;
    for (const auto* list : {&table.common, &table.own})
        for (const CDaoFieldInfo& f : *list) {
            r.names.push_back(f.m_strName);
            types.push_back(f.m_nType);
        }
    const size_t n = r.names.size();
    std::vector<CString> byField(r.ids.size() * n), byRecord(r.ids.size() * n);
    std::vector<std::string> peerValues(r.ids.size() * (n + 1));
    std::vector<long long> peerKeys(r.ids.size());
    size_t peerRows = 0;
    bool fieldOk = true, recordOk = true, peerOk = true;

    auto readByField = [&] {
        size_t k = 0;
        for (const auto& id : r.ids)
            for (const CString& name : r.names) {
                COleVariant v;
                if (!db->GetFieldValue(id.first, name, v, id.second)) fieldOk = false;
                byField[k++] = VartoString(&v);
            }
    };
    auto readByRecord = [&] {
        size_t k = 0;
        for (const auto& id : r.ids) {
            CGeoValueList values;
            if (!layer->GetAttribute(id.first, &values, id.second) || values.GetCount() != static_cast<int>(n))
                recordOk = false;
            for (POSITION p = values.GetHeadPosition(); p && k < byRecord.size();)
                byRecord[k++] = VartoString(&values.GetNext(p));
        }
    };
    auto readPeer = [&] {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(peerDb, "SELECT * FROM GC_1", -1, &st, nullptr) != SQLITE_OK) peerOk = false;
        size_t row = 0, k = 0;
        char buf[32];
        while (st && sqlite3_step(st) == SQLITE_ROW && row < peerKeys.size()) {
            const int columns = sqlite3_column_count(st);
            for (int c = 0; c < columns && k < peerValues.size(); ++c) {
                std::string& out = peerValues[k++];
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        out.assign(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%lld", sqlite3_column_int64(st, c))));
                        break;
                    case SQLITE_FLOAT:
                        out.assign(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, c))));
                        break;
                    case SQLITE_NULL: out.clear(); break;
                    default:
                        out.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                   static_cast<size_t>(sqlite3_column_bytes(st, c)));
                }
            }
            if (columns != static_cast<int>(n) + 1) peerOk = false;
            ++row;
        }
        sqlite3_finalize(st);
        peerRows = row;
    };

    bench::Header();
    bench::Paired field, record, fieldVsRecord;
    for (int round = 0; round < rounds; ++round) {
        const bench::Times f = bench::Measure(readByField);
        const bench::Times rec = bench::Measure(readByRecord);
        const bench::Times p = bench::Measure(readPeer);
        bench::AddRound(field, f, p);
        bench::AddRound(record, rec, p);
        bench::AddRound(fieldVsRecord, f, rec);
    }
    bench::Finish(field);
    bench::Finish(record);
    bench::Finish(fieldVsRecord);

    // The peer's last round, by user ID.
    PeerRows peer;
    for (size_t row = 0; row < peerRows; ++row) {
        std::vector<std::string> values(peerValues.begin() + static_cast<long>(row * (n + 1) + 1),
                                        peerValues.begin() + static_cast<long>((row + 1) * (n + 1)));
        peer[std::atoll(peerValues[row * (n + 1)].c_str())] = std::move(values);
    }
    // The peer's answer is the table written.
    bool tableOk = peer.size() == written.size();
    for (const auto& w : written) {
        auto it = peer.find(w.first);
        for (size_t f = 0; tableOk && f < n; ++f) {
            COleVariant v = table.rows[w.second][f];
            tableOk = it != peer.end() && Same(VartoString(&v), it->second[f], types[f]);
        }
    }
    fieldOk = fieldOk && Matches(byField, r, peer, types);
    recordOk = recordOk && Matches(byRecord, r, peer, types);

    char what[160];
    std::snprintf(what, sizeof what, "read %d records x %zu fields by field name (GetFieldValue; sqlite3 SELECT *)",
                  kRecords, n);
    bench::Row(what, field);
    bench::Row("  each record whole through the layer (GetAttribute; sqlite3 SELECT *)", record);
    bench::Row("  by field name against by record", fieldVsRecord);

    sqlite3_close(peerDb);
    delete layer;
    std::error_code gone;
    std::filesystem::remove_all(kFolder, gone);
    if (!fieldOk || !recordOk || !peerOk || !tableOk) {
        std::printf("wrong: %s\n", !peerOk || !tableOk ? "sqlite3 did not read back the table written"
                                   : !fieldOk      ? "a value read by field name differs from sqlite3's"
                                                   : "a value read by record differs from sqlite3's");
        return 1;
    }
    return 0;
}
