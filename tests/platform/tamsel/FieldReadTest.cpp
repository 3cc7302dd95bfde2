// Reading records field by field: a record read by field is kept for the reads of its other fields, so
// each read must still see every change made since, and field names must be found exactly as a
// case-insensitive compare of GBK text finds them.
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

typedef CGeoAttributeDatabase::CValueList ValueList;

CDaoFieldInfo MakeField(LPCSTR name, short type, LONG size = 0) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

ValueList* Values(std::initializer_list<COleVariant> vs, ValueList* out) {
    out->RemoveAll();
    for (COleVariant v : vs) out->AddTail(v);
    return out;
}

// The field's value as text ("<none>" when the read fails, "<null>" for NULL), read by field name.
std::string Field(CGeoAttributeDatabase& db, UINT id, LPCSTR name, UINT code) {
    COleVariant v;
    if (!db.GetFieldValue(id, name, v, code)) return "<none>";
    switch (v.vt) {
        case VT_NULL: return "<null>";
        case VT_BSTR: return v.strVal.str();
        case VT_I4: return std::to_string(v.lVal);
        case VT_I2: return std::to_string(v.iVal);
        case VT_R8: return std::to_string(v.dblVal);
        default: return "<type " + std::to_string(v.vt) + ">";
    }
}

// The same value read with the record whole (GetIDValue without a field name), the field found by its
// place among the record's fields.
std::string FieldOfWhole(CGeoAttributeDatabase& db, UINT id, int index, UINT code) {
    ValueList all;
    if (!db.GetIDValue(id, &all, code) || index >= all.GetCount()) return "<none>";
    POSITION p = all.FindIndex(index);
    COleVariant& v = all.GetAt(p);
    switch (v.vt) {
        case VT_NULL: return "<null>";
        case VT_BSTR: return v.strVal.str();
        case VT_I4: return std::to_string(v.lVal);
        case VT_I2: return std::to_string(v.iVal);
        case VT_R8: return std::to_string(v.dblVal);
        default: return "<type " + std::to_string(v.vt) + ">";
    }
}

}  // namespace

// Each kind of change, made right after a field of the record was read (so the record is the one kept):
// the next reads by field give what the whole record now holds.
TEST(TamselFieldRead, EveryKindOfChangeIsSeenByTheNextReadOfAKeptRecord) {
    struct Case {
        const char* what;
        std::function<bool(CGeoAttributeDatabase&)> change;
        // The fields read after it (class 7 unless code says otherwise) and what they must hold.
        std::vector<std::pair<const char*, std::string>> expect;
        UINT code;
    };
    ValueList l;
    const std::vector<Case> cases = {
        {"one field written", [&](CGeoAttributeDatabase& db) { return db.SetIDValue(5, Values({COleVariant("湖")}, &l), 7, "NAME"); },
         {{"NAME", "湖"}, {"CODE", "42"}}, 7},
        {"the record written whole", [&](CGeoAttributeDatabase& db) {
             return db.WriteID(5, Values({COleVariant("桥"), COleVariant(2.5), COleVariant(LONG(9))}, &l), 7); },
         {{"NAME", "桥"}, {"H", std::to_string(2.5)}, {"CODE", "9"}}, 7},
        {"the record removed", [](CGeoAttributeDatabase& db) { return db.RemoveID(5); },
         {{"NAME", "<none>"}, {"CODE", "<none>"}}, 7},
        {"a field renamed", [](CGeoAttributeDatabase& db) {
             CDaoFieldInfo f = MakeField("KEY", dbLong);
             return db.ModifyFieldInfo("CODE", f, 7); },
         {{"CODE", "<none>"}, {"KEY", "42"}}, 7},
        {"a field's type changed", [](CGeoAttributeDatabase& db) {
             CDaoFieldInfo f = MakeField("CODE", dbText, 10);
             return db.ModifyFieldInfo("code", f, 7); },
         {{"CODE", "42"}, {"NAME", "河流"}}, 7},
        {"a field deleted", [](CGeoAttributeDatabase& db) { return db.DeleteField("H", 0); },
         {{"H", "<none>"}, {"NAME", "河流"}, {"CODE", "42"}}, 7},
        {"a field added before the others", [](CGeoAttributeDatabase& db) {
             CDaoFieldInfo f = MakeField("NEW", dbLong);
             return db.AddField(f, 0, 0); },
         {{"NEW", "<null>"}, {"NAME", "河流"}, {"H", std::to_string(1.0)}, {"CODE", "42"}}, 7},
        {"the common fields reordered", [](CGeoAttributeDatabase& db) {
             CUIntArray pos;
             pos.Add(1);
             pos.Add(0);
             CStringArray names;
             names.Add("NAME");
             names.Add("H");
             return db.SetFieldPos(pos, names, 0); },
         {{"NAME", "河流"}, {"H", std::to_string(1.0)}, {"CODE", "42"}}, 7},
        {"the class's code changed", [](CGeoAttributeDatabase& db) { return db.ModifyGCID(7, 8); },
         {{"NAME", "<none>"}}, 7},
        {"the class's code changed, read under the new one", [](CGeoAttributeDatabase& db) { return db.ModifyGCID(7, 8); },
         {{"NAME", "河流"}, {"CODE", "42"}}, 8},
        {"a record of the same ID added to a lower class, read as class 0", [&](CGeoAttributeDatabase& db) {
             return db.NewID(5, Values({COleVariant("山"), COleVariant(3.0)}, &l), 3); },
         {{"NAME", "山"}, {"H", std::to_string(3.0)}}, 0},
        {"the table dropped", [](CGeoAttributeDatabase& db) { return db.DeleteGC(7); },
         {{"NAME", "<none>"}}, 7},
        {"another record written (the kept one unchanged)", [&](CGeoAttributeDatabase& db) {
             return db.NewID(6, Values({COleVariant("江"), COleVariant(4.0), COleVariant(LONG(1))}, &l), 7); },
         {{"NAME", "河流"}, {"CODE", "42"}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGeoAttributeDatabase db(GetDAOEngine());
        CDaoFieldInfo name = MakeField("NAME", dbText, 8), h = MakeField("H", dbDouble), code = MakeField("CODE", dbLong);
        ASSERT_TRUE(db.AddField(name, 0, -1));
        ASSERT_TRUE(db.AddField(h, 0, -1));
        ASSERT_TRUE(db.NewGC(3));
        ASSERT_TRUE(db.NewGC(7));
        ASSERT_TRUE(db.AddField(code, 7, -1));
        ValueList v;
        ASSERT_TRUE(db.NewID(5, Values({COleVariant("河流"), COleVariant(1.0), COleVariant(LONG(42))}, &v), 7));
        // Read by field, under the class and under class 0, so that the record is kept.
        ASSERT_EQ(Field(db, 5, "name", 0), "河流");
        ASSERT_EQ(Field(db, 5, "CODE", 7), "42");
        ASSERT_TRUE(c.change(db));
        for (const auto& e : c.expect) EXPECT_EQ(Field(db, 5, e.first, c.code), e.second) << e.first;
    }
}

// A write the database refuses (a value too long, a required field left NULL) leaves the record as it
// was, and a batch that fails halfway takes back the records it wrote: the reads after either see no
// part of them, whatever was kept before.
TEST(TamselFieldRead, RefusedAndUndoneWritesLeaveTheKeptRecordAsItIs) {
    CGeoAttributeDatabase db(GetDAOEngine());
    CDaoFieldInfo name = MakeField("NAME", dbText, 4), code = MakeField("CODE", dbLong);
    code.m_bRequired = TRUE;
    ASSERT_TRUE(db.AddField(name, 0, -1));
    ASSERT_TRUE(db.NewGC(7));
    ASSERT_TRUE(db.AddField(code, 7, -1));
    ValueList v;
    ASSERT_TRUE(db.NewID(1, Values({COleVariant("ab"), COleVariant(LONG(10))}, &v), 7));
    ASSERT_EQ(Field(db, 1, "NAME", 7), "ab");
    EXPECT_FALSE(db.WriteID(1, Values({COleVariant("abcdefgh"), COleVariant(LONG(11))}, &v), 7));
    COleVariant null;
    null.vt = VT_NULL;
    EXPECT_FALSE(db.WriteID(1, Values({COleVariant("cd"), null}, &v), 7)) << "a required field left NULL";
    EXPECT_EQ(Field(db, 1, "NAME", 7), "ab");
    EXPECT_EQ(Field(db, 1, "CODE", 7), "10");

    // Record 2 is written, then the batch writing 3 and 2 again fails at 2 after writing 3.
    ASSERT_TRUE(db.NewID(2, Values({COleVariant("x"), COleVariant(LONG(20))}, &v), 7));
    ASSERT_EQ(Field(db, 3, "NAME", 7), "<none>");
    ValueList three, two;
    Values({COleVariant(3.0), COleVariant("y"), COleVariant(LONG(30))}, &three);
    Values({COleVariant(2.0), COleVariant("z"), COleVariant(LONG(21))}, &two);
    CGeoAttributeDatabase::CValueListList batch;
    batch.AddTail(&three);
    batch.AddTail(&two);
    EXPECT_FALSE(db.NewID(&batch, 7));
    EXPECT_EQ(Field(db, 3, "NAME", 7), "<none>");
    EXPECT_EQ(Field(db, 2, "CODE", 7), "20");
    EXPECT_EQ(Field(db, 1, "CODE", 7), "10");
}

// Reads by field of many records in any order, each interleaved with writes to other records and with
// reads of whole records, give what the whole record holds.
TEST(TamselFieldRead, ReadsByFieldAgreeWithWholeRecordsUnderInterleavedWrites) {
    CGeoAttributeDatabase db(GetDAOEngine());
    CDaoFieldInfo name = MakeField("名称", dbText, 20), h = MakeField("H", dbDouble), code = MakeField("CODE", dbLong);
    ASSERT_TRUE(db.AddField(name, 0, -1));
    ASSERT_TRUE(db.AddField(h, 0, -1));
    for (UINT c : {2u, 4u}) {
        ASSERT_TRUE(db.NewGC(c));
        ASSERT_TRUE(db.AddField(code, c, -1));
    }
    const char* const names[] = {"名称", "H", "code"};
    std::mt19937 rng(91);
    std::uniform_int_distribution<int> id(1, 40), pick(0, 2), coin(0, 3);
    ValueList v;
    for (int step = 0; step < 2000; ++step) {
        const UINT uid = static_cast<UINT>(id(rng));
        const UINT cls = uid % 2 ? 2 : 4;
        switch (coin(rng)) {
            case 0:
                db.WriteID(uid, Values({COleVariant(CString(("名" + std::to_string(step)).c_str())), COleVariant(step * 0.5),
                                        COleVariant(LONG(step))}, &v), cls);
                break;
            case 1:
                if (step % 7 == 0) db.RemoveID(uid);
                break;
            default: {
                const int f = pick(rng);
                const UINT asked = f < 2 && step % 3 == 0 ? 0 : cls;
                ASSERT_EQ(Field(db, uid, names[f], asked), FieldOfWhole(db, uid, f, asked)) << "step " << step;
            }
        }
    }
}

// Field names are found as CString::CompareNoCase finds them: single-byte letters in either case, the
// second byte of a two-byte character as it is (0x81 0x61 is not 0x81 0x41), for generated names and
// look-ups of every shape (letters, two-byte characters, a lead byte at the end).
TEST(TamselFieldRead, FieldNamesAreFoundAsACaseInsensitiveCompareFindsThem) {
    const char* const parts[] = {"a", "A", "b", "B", "_", "1", "\x81\x61", "\x81\x41", "\xB5\xD8", "\xC3\xFB"};
    std::mt19937 rng(936);
    std::uniform_int_distribution<int> len(1, 4), pick(0, sizeof parts / sizeof parts[0] - 1);
    auto make = [&] {
        std::string s;
        for (int n = len(rng); n > 0; --n) s += parts[pick(rng)];
        return s;
    };
    for (int round = 0; round < 20; ++round) {
        CGeoAttributeDatabase db(GetDAOEngine());
        std::vector<std::string> fields;
        while (fields.size() < 6) {
            std::string n = make();
            CDaoFieldInfo f = MakeField(n.c_str(), dbLong);
            if (db.AddField(f, 0, -1)) fields.push_back(n);  // a name taken (ignoring case) is refused
        }
        ASSERT_TRUE(db.NewGC(1));
        ValueList v;
        for (int i = 0; i < 6; ++i) v.AddTail(COleVariant(LONG(i)));
        ASSERT_TRUE(db.NewID(1, &v, 1));
        for (int q = 0; q < 60; ++q) {
            std::string asked = q % 2 ? make() : fields[static_cast<size_t>(q / 2 % 6)];
            if (q % 4 == 1) asked += "\x81";  // a lead byte with nothing after it
            if (q % 3 == 0)
                for (char& c : asked)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            std::string expected = "<none>";
            for (size_t i = 0; i < fields.size(); ++i)
                if (CString(fields[i].c_str()).CompareNoCase(asked.c_str()) == 0) {
                    expected = std::to_string(i);
                    break;
                }
            EXPECT_EQ(Field(db, 1, asked.c_str(), 1), expected) << asked;
            EXPECT_EQ(Field(db, 1, asked.c_str(), 0), expected) << asked;
        }
    }
}

// A walk through a table in order reads it a run of records at a time: records missing between those
// kept, the end of the table, a change made ahead of the walk inside the run already read, a record
// added inside it, and walks backwards and by class 0 all read what the table holds (checked against
// a model of it).
TEST(TamselFieldRead, WalksThroughATableReadWhatItHoldsWhateverChangesOnTheWay) {
    CGeoAttributeDatabase db(GetDAOEngine());
    CDaoFieldInfo name = MakeField("NAME", dbText, 20), code = MakeField("CODE", dbLong);
    ASSERT_TRUE(db.AddField(name, 0, -1));
    ASSERT_TRUE(db.NewGC(7));
    ASSERT_TRUE(db.AddField(code, 7, -1));
    std::map<UINT, std::pair<std::string, std::string>> model;
    ValueList v;
    auto write = [&](UINT id, const std::string& text, LONG n) {
        ASSERT_TRUE(db.WriteID(id, Values({COleVariant(text.c_str()), COleVariant(n)}, &v), 7));
        model[id] = {text, std::to_string(n)};
    };
    for (UINT id = 1; id <= 1500; ++id)
        if (id % 5 != 0) write(id, "名" + std::to_string(id), static_cast<LONG>(id * 3));
    auto expectRecord = [&](UINT id, UINT code) {
        auto it = model.find(id);
        const std::string n = it == model.end() ? "<none>" : it->second.first;
        const std::string c = it == model.end() || code == 0 ? "<none>" : it->second.second;
        ASSERT_EQ(Field(db, id, "NAME", code), n) << id;
        ASSERT_EQ(Field(db, id, "CODE", code), c) << id;
        ASSERT_EQ(FieldOfWhole(db, id, 0, code), n) << id;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (UINT id = 1; id <= 1510; ++id) {
            ASSERT_NO_FATAL_FAILURE(expectRecord(id, pass ? 0 : 7));
            if (id == 700) write(720, "改", 1);      // ahead of the walk, inside the run read
            if (id == 900) write(905, "新", 2);      // a record added where there was none
            if (id == 1200) {
                ASSERT_TRUE(db.RemoveID(1211));  // a record removed ahead of the walk
                model.erase(1211);
            }
        }
        for (UINT id = 1510; id >= 1; --id) ASSERT_NO_FATAL_FAILURE(expectRecord(id, 7));
    }
}
