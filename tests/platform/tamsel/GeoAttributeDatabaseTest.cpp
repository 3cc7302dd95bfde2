// The attribute database over SQLite: schema, records, conversions, files and read-only files.
#include <afx/File.h>
#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <tamsel/ValueConvert.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <win32/codepage.h>

#include "support/PlantedLinks.h"
#include "support/Slept.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef CGeoAttributeDatabase::CValueList ValueList;

CDaoFieldInfo MakeField(LPCSTR name, short type, LONG size = 0, LPCSTR defaultValue = "") {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    f.m_strDefaultValue = defaultValue;
    return f;
}

ValueList* Values(std::initializer_list<COleVariant> vs, ValueList* out) {
    for (COleVariant v : vs) out->AddTail(v);
    return out;
}

std::vector<COleVariant> ToVector(ValueList& l) {
    std::vector<COleVariant> r;
    for (POSITION p = l.GetHeadPosition(); p;) r.push_back(l.GetNext(p));
    return r;
}

COleVariant Null() {
    COleVariant v;
    v.vt = VT_NULL;
    return v;
}

std::string TestDir(const char* name) {
    std::string d = std::string(CORVANE_TEST_OUTPUT_DIR) + "/tamsel-" + name;
    std::string cmd = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return d;
}

bool Exists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}

// A database with common fields NAME (text 8) and H (double, default "1.5"), class 7 with CODE (long)
// and class 9 with no fields of its own.
void BuildSchema(CGeoAttributeDatabase& db) {
    CDaoFieldInfo name = MakeField("NAME", dbText, 8), h = MakeField("H", dbDouble, 0, "1.5"),
                  code = MakeField("CODE", dbLong);
    ASSERT_TRUE(db.AddField(name, 0, -1));
    ASSERT_TRUE(db.NewGC(7));
    ASSERT_TRUE(db.AddField(h, 0, -1));  // a common field reaches the table already there
    ASSERT_TRUE(db.AddField(code, 7, -1));
    ASSERT_TRUE(db.NewGC(9));
}

// Records 1..count of class 7, NAME "abcdefgh", H 1.0 and CODE the ID.
void AddRecords(CGeoAttributeDatabase& db, UINT count) {
    ValueList l;
    for (UINT id = 1; id <= count; ++id) {
        l.RemoveAll();
        ASSERT_TRUE(db.NewID(id, Values({COleVariant("abcdefgh"), COleVariant(1.0), COleVariant(LONG(id))}, &l), 7));
    }
}

// A database of BuildSchema with AddRecords(count), saved at path.
void SaveNewDatabase(const std::string& path, UINT count) {
    CGeoAttributeDatabase db(GetDAOEngine());
    BuildSchema(db);
    ASSERT_NO_FATAL_FAILURE(AddRecords(db, count));
    ASSERT_TRUE(db.Save(path.c_str()));
}

// The rows of a table as text, through SQLite itself.
std::vector<std::string> Rows(const std::string& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

}  // namespace

TEST(TamselValues, TextToValueAndBack) {
    struct Case {
        LPCSTR text;
        short type;
        VARTYPE vt;
        LPCSTR back;  // VartoString of the value
    } cases[] = {
        {"12", dbLong, VT_I4, "12"},          {" -7 ", dbInteger, VT_I2, "-7"},
        {"2.5", dbLong, VT_I4, "3"},          {"-2.5", dbLong, VT_I4, "-3"},
        {"255", dbByte, VT_UI1, "255"},       {"256", dbByte, VT_EMPTY, ""},
        {"40000", dbInteger, VT_EMPTY, ""},   {"12.0", dbDouble, VT_R8, "12"},
        {"12.345", dbDouble, VT_R8, "12.345"}, {"0.1", dbSingle, VT_R4, "0.1"},
        {"1e20", dbDouble, VT_R8, "1e+20"},   {"12.50", dbCurrency, VT_CY, "12.5"},
        {"-0.0001", dbCurrency, VT_CY, "-0.0001"}, {"7", dbCurrency, VT_CY, "7"},
        {"yes", dbBoolean, VT_BOOL, "1"},     {"是", dbBoolean, VT_BOOL, "1"},
        {"False", dbBoolean, VT_BOOL, "0"},   {"2", dbBoolean, VT_BOOL, "1"},
        {"2021-03-04", dbDate, VT_DATE, "2021-03-04"},
        {"2021/3/4 05:06:07", dbDate, VT_DATE, "2021-03-04 05:06:07"},
        {"2021-02-30", dbDate, VT_EMPTY, ""}, {"2021-03-04 25:00", dbDate, VT_EMPTY, ""},
        {" 道路 ", dbText, VT_BSTR, " 道路 "}, {"", dbMemo, VT_BSTR, ""},
        {"12m", dbLong, VT_EMPTY, ""},        {"0x10", dbLong, VT_EMPTY, ""},
        {"inf", dbDouble, VT_EMPTY, ""},      {"", dbDouble, VT_EMPTY, ""},
        {"1", 11, VT_EMPTY, ""},
    };
    for (const Case& c : cases) {
        COleVariant v = stringtoVar(c.text, c.type);
        EXPECT_EQ(v.vt, c.vt) << c.text;
        EXPECT_EQ(VartoString(&v), c.back) << c.text;
        if (c.vt != VT_EMPTY && c.type != dbText && c.type != dbMemo) {
            CString t = VartoString(&v);
            EXPECT_TRUE(stringtoVar(t, c.type) == v) << "round trip of " << c.text;
        }
    }
    EXPECT_EQ(VartoString(nullptr), "");
    COleVariant n = Null();
    EXPECT_EQ(VartoString(&n), "");
}

TEST(TamselDatabase, RecordsInClassTablesWithCommonFieldsFirst) {
    CGeoAttributeDatabase db(GetDAOEngine());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_FALSE(db.IsReadOnly());
    BuildSchema(db);
    EXPECT_TRUE(db.IsExistGC(7));
    EXPECT_FALSE(db.IsExistGC(8));
    EXPECT_FALSE(db.IsExistGC(0));
    EXPECT_FALSE(db.NewGC(7));
    EXPECT_FALSE(db.NewGC(0));

    ValueList a, b, c;
    EXPECT_TRUE(db.NewID(5, Values({COleVariant("河流"), COleVariant(2.0), COleVariant(LONG(42))}, &a), 7));
    EXPECT_TRUE(db.NewID(6, Values({COleVariant("湖"), Null()}, &b), 9));
    EXPECT_FALSE(db.NewID(5, &a, 7)) << "the record is there already";
    EXPECT_FALSE(db.NewID(8, Values({COleVariant("x")}, &c), 9)) << "one value too few";
    EXPECT_FALSE(db.NewID(8, &a, 0));
    EXPECT_FALSE(db.NewID(8, &a, 3)) << "no table";

    ValueList got;
    ASSERT_TRUE(db.GetIDValue(5, &got, 7));
    std::vector<COleVariant> v = ToVector(got);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].vt, VT_BSTR);
    EXPECT_EQ(v[0].strVal, "河流");
    EXPECT_EQ(v[1].vt, VT_R8);
    EXPECT_EQ(v[1].dblVal, 2.0);
    EXPECT_EQ(v[2].vt, VT_I4);
    EXPECT_EQ(v[2].lVal, 42);

    // Class 0 looks at the common fields of whichever table holds the user ID.
    EXPECT_TRUE(db.IsExistID(6, 0));
    EXPECT_TRUE(db.IsExistID(6, 9));
    EXPECT_FALSE(db.IsExistID(6, 7));
    EXPECT_FALSE(db.IsExistID(99, 0));
    ValueList common;
    ASSERT_TRUE(db.GetIDValue(6, &common, 0));
    ASSERT_EQ(common.GetCount(), 2);
    EXPECT_EQ(common.GetTail().vt, VT_NULL);

    COleVariant f;
    EXPECT_TRUE(db.GetFieldValue(5, "name", f, 0));
    EXPECT_EQ(f.strVal, "河流");
    EXPECT_FALSE(db.GetFieldValue(5, "CODE", f, 0)) << "a class field is not common";
    EXPECT_TRUE(db.GetFieldValue(5, "CODE", f, 7));
    EXPECT_EQ(f.lVal, 42);
    EXPECT_FALSE(db.GetFieldValue(99, "NAME", f, 7));

    // One field, then the whole record.
    ValueList one;
    COleVariant text("9.25");
    one.AddTail(text);
    EXPECT_TRUE(db.SetIDValue(5, &one, 7, "H"));
    ASSERT_TRUE(db.GetFieldValue(5, "H", f, 7));
    EXPECT_EQ(f.dblVal, 9.25);
    EXPECT_FALSE(db.SetIDValue(5, &one, 7, "MISSING"));
    EXPECT_FALSE(db.SetIDValue(77, &one, 7, "H")) << "no such record";
    ValueList whole;
    EXPECT_TRUE(db.SetIDValue(5, Values({COleVariant("桥"), COleVariant(LONG(1)), COleVariant("7")}, &whole), 7));
    ASSERT_TRUE(db.GetFieldValue(5, "CODE", f, 7));
    EXPECT_EQ(f.lVal, 7);

    EXPECT_EQ(db.GetIDCount(7), 1);
    EXPECT_EQ(db.GetIDCount(9), 1);
    EXPECT_EQ(db.GetIDCount(0), 2);
    EXPECT_EQ(db.GetIDCount(3), -1);
    EXPECT_TRUE(db.HasAnyID(7));
    EXPECT_TRUE(db.HasAnyID(0));
    EXPECT_FALSE(db.HasAnyID(3)) << "no table";
    EXPECT_TRUE(db.DeleteGC(9));
    EXPECT_FALSE(db.IsExistGC(9));
    EXPECT_FALSE(db.DeleteGC(9));
    EXPECT_FALSE(db.IsExistID(6, 0));
}

TEST(TamselDatabase, FailedWritesLeaveNothingBehind) {
    CGeoAttributeDatabase db(GetDAOEngine());
    BuildSchema(db);
    ValueList ok;
    ASSERT_TRUE(db.NewID(1, Values({COleVariant("a"), COleVariant(1.0), COleVariant(LONG(1))}, &ok), 7));

    // Only a text too long for its field is said (the caller cannot tell which value it was): the
    // field, its size and the value's length in bytes, once per refused write.
    struct Case {
        const char* why;
        std::vector<COleVariant> values;
        const char* field;  // the field the single-field write gives the refused value to
        const char* said;
    } cases[] = {
        {"text longer than the field", {COleVariant("123456789"), COleVariant(1.0), COleVariant(LONG(1))}, "NAME",
         "字段[NAME]的长度为8字节, 值的长度为9字节, 超出字段长度, 记录未写入!"},
        {"a number whose text is longer than the field", {COleVariant(123456789.0), COleVariant(1.0), COleVariant(LONG(1))},
         "NAME", "字段[NAME]的长度为8字节, 值的长度为9字节"},
        {"text that is no number", {COleVariant("a"), COleVariant("abc"), COleVariant(LONG(1))}, "H", nullptr},
        {"number out of range", {COleVariant("a"), COleVariant(1.0), COleVariant(3e10)}, "CODE", nullptr},
        {"a value type with no meaning here", {COleVariant("a"), COleVariant(LONG(1), VT_ERROR), COleVariant(LONG(1))},
         "H", nullptr},
    };
    for (const Case& c : cases) {
        ValueList l;
        for (COleVariant v : c.values) l.AddTail(v);
        AfxClearMessageLog();
        EXPECT_FALSE(db.NewID(2, &l, 7)) << c.why;
        EXPECT_FALSE(db.SetIDValue(1, &l, 7)) << c.why;
        ValueList one;
        for (size_t i = 0; i < c.values.size(); ++i)
            if (std::string(c.field) == (i == 0 ? "NAME" : i == 1 ? "H" : "CODE")) one.AddTail(c.values[i]);
        EXPECT_FALSE(db.SetIDValue(1, &one, 7, c.field)) << c.why;
        const std::vector<AfxMessageRecord>& log = AfxGetMessageLog();
        if (!c.said) {
            EXPECT_TRUE(log.empty()) << c.why;
            continue;
        }
        ASSERT_EQ(log.size(), 3u) << c.why;
        for (const AfxMessageRecord& m : log) EXPECT_NE(m.text.Find(c.said), -1) << c.why << ": " << m.text.str();
    }
    EXPECT_FALSE(db.IsExistID(2, 0));
    COleVariant f;
    ASSERT_TRUE(db.GetFieldValue(1, "NAME", f, 7));
    EXPECT_EQ(f.strVal, "a");

    // A required field refuses NULL until NULL is allowed again.
    CStringList names;
    names.AddTail("code");
    ASSERT_TRUE(db.SetFieldsCanNULL(names, 0, 7));
    ValueList nul;
    EXPECT_FALSE(db.NewID(3, Values({COleVariant("b"), COleVariant(1.0), Null()}, &nul), 7));
    ASSERT_TRUE(db.SetFieldsCanNULL(names, 1, 7));
    EXPECT_TRUE(db.NewID(3, &nul, 7));
    CStringList unknown;
    unknown.AddTail("nothing");
    EXPECT_FALSE(db.SetFieldsCanNULL(unknown, 1, 7));

    // Field names are unique within a record, whatever their case.
    CDaoFieldInfo dup = MakeField("Name", dbText, 5), clash = MakeField("code", dbLong), bad = MakeField("X", 11),
                  empty = MakeField("", dbLong), commonClash = MakeField("CODE", dbText);
    EXPECT_FALSE(db.AddField(dup, 7, -1));
    EXPECT_FALSE(db.AddField(clash, 7, -1));
    EXPECT_FALSE(db.AddField(commonClash, 0, -1)) << "class 7 has CODE already";
    EXPECT_FALSE(db.AddField(bad, 7, -1));
    EXPECT_FALSE(db.AddField(empty, 7, -1));
    EXPECT_FALSE(db.AddField(clash, 8, -1)) << "no table";
}

TEST(TamselDatabase, FieldPositionsAndNamesTheColumnsCannotTake) {
    CGeoAttributeDatabase db(GetDAOEngine());
    CDaoFieldInfo b = MakeField("B", dbLong), a = MakeField("A", dbLong), key = MakeField("userid", dbLong),
                  odd = MakeField("\x81", dbText);  // a lone lead byte: not valid GBK
    ASSERT_TRUE(db.AddField(b, 0, -1));
    ASSERT_TRUE(db.AddField(a, 0, 0));  // before B
    ASSERT_TRUE(db.NewGC(1));
    ASSERT_TRUE(db.AddField(key, 1, -1));
    ASSERT_TRUE(db.AddField(odd, 1, 5));  // out of range: appended
    ValueList l;
    ASSERT_TRUE(db.NewID(4, Values({COleVariant(LONG(1)), COleVariant(LONG(2)), COleVariant(LONG(3)),
                                    COleVariant("\x81")}, &l), 1));
    COleVariant v;
    ASSERT_TRUE(db.GetFieldValue(4, "A", v, 0));
    EXPECT_EQ(v.lVal, 1);
    ASSERT_TRUE(db.GetFieldValue(4, "B", v, 0));
    EXPECT_EQ(v.lVal, 2);
    ASSERT_TRUE(db.GetFieldValue(4, "USERID", v, 1));
    EXPECT_EQ(v.lVal, 3);
    ASSERT_TRUE(db.GetFieldValue(4, "\x81", v, 1));
    EXPECT_EQ(v.strVal, "\x81") << "text that is not valid GBK keeps its bytes";
}

TEST(TamselDatabase, BatchWritesAllOrNothing) {
    CGeoAttributeDatabase db(GetDAOEngine());
    BuildSchema(db);
    ValueList a, b, dup;
    Values({COleVariant(LONG(10)), COleVariant("a"), COleVariant(1.0), COleVariant(LONG(1))}, &a);
    Values({COleVariant(11.0), COleVariant("b"), COleVariant(2.0), COleVariant(LONG(2))}, &b);
    Values({COleVariant(LONG(10)), COleVariant("c"), COleVariant(3.0), COleVariant(LONG(3))}, &dup);
    CGeoAttributeDatabase::CValueListList lists;
    lists.AddTail(&a);
    lists.AddTail(&b);
    EXPECT_TRUE(db.NewID(&lists, 0)) << "class 0 checks the lists";
    EXPECT_EQ(db.GetIDCount(0), 0) << "and writes nothing";
    lists.AddTail(&dup);
    EXPECT_TRUE(db.NewID(&lists, 0));
    EXPECT_FALSE(db.NewID(&lists, 7)) << "user ID 10 twice";
    EXPECT_EQ(db.GetIDCount(7), 0);
    EXPECT_FALSE(db.HasAnyID(7)) << "an empty table";
    lists.RemoveTail();
    EXPECT_TRUE(db.NewID(&lists, 7));
    EXPECT_TRUE(db.IsExistID(10, 7));
    EXPECT_TRUE(db.IsExistID(11, 7));

    ValueList noId, badId;
    Values({COleVariant("x")}, &noId);
    Values({COleVariant(1.5)}, &badId);
    for (ValueList* l : {&noId, &badId}) {
        CGeoAttributeDatabase::CValueListList one;
        one.AddTail(l);
        EXPECT_FALSE(db.NewID(&one, 0));
    }
    CGeoAttributeDatabase::CValueListList withNull;
    withNull.AddTail(static_cast<ValueList*>(nullptr));
    EXPECT_FALSE(db.NewID(&withNull, 0));
    EXPECT_FALSE(db.NewID(nullptr, 0));
    EXPECT_TRUE(db.RemoveID(10));
    EXPECT_TRUE(db.RemoveID(10)) << "nothing to remove is no failure";
    EXPECT_EQ(db.GetIDCount(7), 1);
}

// The database answers "is there a record" for a new, higher user ID without a query; the answer must
// still follow every kind of write, including those made before and after the first question.
TEST(TamselDatabase, ExistenceFollowsEveryKindOfWrite) {
    std::string path = TestDir("exists") + "/exists.mdb";
    CGeoAttributeDatabase db(GetDAOEngine());
    BuildSchema(db);
    EXPECT_FALSE(db.IsExistID(5, 7));
    ValueList a;
    ASSERT_TRUE(db.NewID(5, Values({COleVariant("a"), COleVariant(1.0), COleVariant(LONG(1))}, &a), 7));
    EXPECT_TRUE(db.IsExistID(5, 7));
    EXPECT_FALSE(db.IsExistID(4, 7));
    EXPECT_FALSE(db.IsExistID(6, 7));

    ValueList b;
    Values({COleVariant(LONG(20)), COleVariant("b"), COleVariant(2.0), COleVariant(LONG(2))}, &b);
    CGeoAttributeDatabase::CValueListList lists;
    lists.AddTail(&b);
    ASSERT_TRUE(db.NewID(&lists, 7));
    EXPECT_TRUE(db.IsExistID(20, 7)) << "a batch write";
    EXPECT_TRUE(db.RemoveID(20));
    EXPECT_FALSE(db.IsExistID(20, 7)) << "a removal";

    ASSERT_TRUE(db.Save(path.c_str()));
    ValueList c;
    ASSERT_TRUE(db.NewID(30, Values({COleVariant("c"), Null(), Null()}, &c), 7));
    EXPECT_TRUE(db.IsExistID(30, 7)) << "a write after saving elsewhere";
    ASSERT_TRUE(db.Save(path.c_str()));
    CGeoAttributeDatabase reopened(GetDAOEngine(), path.c_str(), 1);
    EXPECT_FALSE(reopened.IsExistID(31, 7));
    EXPECT_TRUE(reopened.IsExistID(30, 7));
    EXPECT_TRUE(reopened.IsExistID(5, 7));
}

TEST(TamselDatabase, WriteIdMakesTheRecordOrReplacesItsValues) {
    CGeoAttributeDatabase db(GetDAOEngine());
    BuildSchema(db);
    ASSERT_NO_FATAL_FAILURE(AddRecords(db, 3));
    ValueList a, b;
    ASSERT_TRUE(db.WriteID(2, Values({COleVariant("two"), COleVariant(2.5), COleVariant(LONG(22))}, &a), 7));
    ASSERT_TRUE(db.WriteID(10, Values({COleVariant("ten"), Null(), COleVariant(LONG(100))}, &b), 7));
    EXPECT_EQ(db.GetIDCount(7), 4) << "one record replaced, one made";
    ValueList two, ten;
    ASSERT_TRUE(db.GetIDValue(2, &two, 7));
    ASSERT_TRUE(db.GetIDValue(10, &ten, 7));
    EXPECT_EQ(ToVector(two)[0].strVal, CString("two"));
    EXPECT_EQ(ToVector(two)[2].lVal, 22);
    EXPECT_EQ(ToVector(ten)[2].lVal, 100);

    // Refused writes leave the table as it was, a new ID as well as one already there.
    ValueList shortList, tooLong;
    Values({COleVariant("x"), COleVariant(1.0)}, &shortList);
    Values({COleVariant("ninechars"), COleVariant(1.0), COleVariant(LONG(1))}, &tooLong);
    struct Case {
        UINT id, cls;
        ValueList* values;
    } refused[] = {{2, 0, &a}, {11, 8, &a}, {11, 7, nullptr}, {2, 7, &shortList}, {11, 7, &shortList},
                   {2, 7, &tooLong}, {11, 7, &tooLong}};
    for (const Case& c : refused) {
        EXPECT_FALSE(db.WriteID(c.id, c.values, c.cls)) << c.id << " in " << c.cls;
        EXPECT_FALSE(db.IsExistID(11, 0));
    }
    EXPECT_EQ(db.GetIDCount(7), 4);
    ValueList again;
    ASSERT_TRUE(db.GetIDValue(2, &again, 7));
    EXPECT_EQ(ToVector(again)[0].strVal, CString("two"));
}

TEST(TamselDatabase, SavedFileOpensElsewhereAndInSqlite) {
    std::string dir = TestDir("save");
    std::string path = dir + "/道路.mdb";
    std::string temp;
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        temp = db.GetPathName().str();
        EXPECT_TRUE(Exists(temp));
        ValueList l;
        ASSERT_TRUE(db.NewID(3, Values({COleVariant("河流"), COleVariant(0.5), COleVariant(LONG(8))}, &l), 7));
        ASSERT_TRUE(db.Save(path.c_str()));
        EXPECT_FALSE(Exists(temp)) << "the temporary file goes once the database has a place";
        EXPECT_EQ(db.GetPathName(), path.c_str());
        // Writes after the save land in the saved file; saving onto it commits them.
        ValueList m;
        ASSERT_TRUE(db.NewID(4, Values({COleVariant("湖"), Null(), Null()}, &m), 7));
        ASSERT_TRUE(db.Save(path.c_str()));
        EXPECT_EQ(Rows(win32::GbkPathToNative(path), "SELECT UserID, NAME, H, CODE FROM GC_7 ORDER BY UserID"),
                  (std::vector<std::string>{"3|\xe6\xb2\xb3\xe6\xb5\x81|0.5|8", "4|\xe6\xb9\x96|NULL|NULL"}));
    }
    EXPECT_TRUE(Exists(win32::GbkPathToNative(path)));

    CGeoAttributeDatabase again(GetDAOEngine(), (dir + "\\道路.mdb").c_str(), 0);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_FALSE(again.IsReadOnly());
    EXPECT_TRUE(again.IsExistGC(7));
    EXPECT_TRUE(again.IsExistGC(9));
    COleVariant v;
    ASSERT_TRUE(again.GetFieldValue(3, "NAME", v, 0));
    EXPECT_EQ(v.strVal, "河流");
    CDaoFieldInfo more = MakeField("MORE", dbText);
    EXPECT_TRUE(again.AddField(more, 9, -1)) << "the fields read back keep their columns";
}

TEST(TamselDatabase, FilesThatCannotBeOpenedOrWritten) {
    std::string dir = TestDir("files");
    EXPECT_FALSE(CGeoAttributeDatabase(GetDAOEngine(), (dir + "/missing.mdb").c_str(), 0).IsOpen());
    EXPECT_FALSE(CGeoAttributeDatabase(nullptr).IsOpen());
    {
        std::ofstream junk(dir + "/junk.mdb", std::ios::binary);
        junk << std::string(5000, 'x');
    }
    EXPECT_FALSE(CGeoAttributeDatabase(GetDAOEngine(), (dir + "/junk.mdb").c_str(), 0).IsOpen());
    {
        sqlite3* other = nullptr;
        sqlite3_open((dir + "/other.mdb").c_str(), &other);
        sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    EXPECT_FALSE(CGeoAttributeDatabase(GetDAOEngine(), (dir + "/other.mdb").c_str(), 0).IsOpen())
        << "an SQLite file of another kind";

    std::string ro = dir + "/ro.mdb";
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        ValueList l;
        ASSERT_TRUE(db.NewID(1, Values({COleVariant("a"), COleVariant(1.0), COleVariant(LONG(1))}, &l), 7));
        ASSERT_TRUE(db.Save(ro.c_str()));
    }
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    {
        CGeoAttributeDatabase db(GetDAOEngine(), ro.c_str(), 0);
        ASSERT_TRUE(db.IsOpen());
        EXPECT_TRUE(db.IsReadOnly());
        COleVariant v;
        EXPECT_TRUE(db.GetFieldValue(1, "NAME", v, 7));
        ValueList l;
        Values({COleVariant("b"), COleVariant(1.0), COleVariant(LONG(1))}, &l);
        EXPECT_FALSE(db.NewID(2, &l, 7));
        EXPECT_FALSE(db.SetIDValue(1, &l, 7));
        EXPECT_FALSE(db.RemoveID(1));
        EXPECT_FALSE(db.NewGC(3));
        EXPECT_FALSE(db.DeleteGC(7));
        CDaoFieldInfo f = MakeField("Z", dbLong);
        EXPECT_FALSE(db.AddField(f, 0, -1));
        EXPECT_TRUE(db.Save(ro.c_str())) << "onto its own file: nothing to write";
        db.RemoveFileWhenDestruct(1);
    }
    EXPECT_TRUE(Exists(ro)) << "a read-only file is never removed";

    // A read-only target is not overwritten.
    CGeoAttributeDatabase db(GetDAOEngine());
    EXPECT_FALSE(db.Save(ro.c_str()));
    EXPECT_FALSE(db.Save(""));
    EXPECT_FALSE(db.Save((dir + "/no/such/folder/x.mdb").c_str()));
    EXPECT_TRUE(db.IsOpen());
    ::chmod(ro.c_str(), 0644);
}

TEST(TamselDatabase, RemovingTheFileAndReleasing) {
    std::string dir = TestDir("remove");
    std::string path = dir + "/x.mdb";
    std::string temp;
    {
        CGeoAttributeDatabase unsaved(GetDAOEngine());
        temp = unsaved.GetPathName().str();
    }
    EXPECT_FALSE(Exists(temp));

    CGeoAttributeDatabase* db = new CGeoAttributeDatabase(GetDAOEngine());
    ASSERT_TRUE(db->Save(path.c_str()));
    db->RemoveFileWhenDestruct(1);
    EXPECT_EQ(db->IsRemoveFileWhenDestruct(), 1);
    db->RemoveDatabase();  // deletes the object
    EXPECT_FALSE(Exists(path));
}

// What SQLite holds for every field type, written by single inserts, whole-record and one-field updates
// and a batch: the storage class and the exact value of each column. Several texts of one record (ASCII,
// GBK that becomes UTF-8, bytes that are not GBK and stay a blob) must each keep their own bytes.
TEST(TamselDatabase, StoredTypesAndBytesOfEveryFieldType) {
    CGeoAttributeDatabase db(GetDAOEngine());
    ASSERT_TRUE(db.IsOpen());
    CDaoFieldInfo common[] = {MakeField("T1", dbText, 20), MakeField("T2", dbText), MakeField("M", dbMemo)};
    CDaoFieldInfo own[] = {MakeField("BO", dbBoolean), MakeField("BY", dbByte),     MakeField("I2", dbInteger),
                           MakeField("I4", dbLong),    MakeField("CY", dbCurrency), MakeField("R4", dbSingle),
                           MakeField("R8", dbDouble),  MakeField("DT", dbDate)};
    for (CDaoFieldInfo& f : common) ASSERT_TRUE(db.AddField(f, 0, -1));
    ASSERT_TRUE(db.NewGC(3));
    for (CDaoFieldInfo& f : own) ASSERT_TRUE(db.AddField(f, 3, -1));

    auto Cy = [](long long units) {
        COleVariant v;
        v.vt = VT_CY;
        v.cyVal.int64 = units;
        return v;
    };
    const COleVariant yes(short(VARIANT_TRUE), VT_BOOL), no(short(VARIANT_FALSE), VT_BOOL);
    const COleVariant when(COleDateTime(2021, 3, 4, 5, 6, 7));
    ValueList r1, r2, r3, plain, r4, one, b5, b6;
    Values({COleVariant("road 1"), COleVariant("河流"), COleVariant("a\x81"), yes, COleVariant(BYTE(255)),
            COleVariant(short(-32768)), COleVariant(LONG(2147483647)), Cy(9223372036854775807LL),
            COleVariant(3.4e38f), COleVariant(1e308), when},
           &r1);
    Values({COleVariant(""), Null(), COleVariant(), no, COleVariant(BYTE(0)), COleVariant(short(32767)),
            COleVariant(LONG(-2147483647 - 1)), Cy(-123456), COleVariant(-1.5f), COleVariant(-0.0),
            COleVariant(COleDateTime(0.0))},
           &r2);
    // Values of other types, converted on the way in.
    Values({COleVariant(LONG(42)), COleVariant(2.5), when, COleVariant("yes"), COleVariant("7"), COleVariant(2.5),
            COleVariant(-2.5), COleVariant(1.23456789), COleVariant("0.1"), COleVariant(LONG(7)),
            COleVariant("2021-03-04")},
           &r3);
    Values({COleVariant("x"), COleVariant("y"), COleVariant("z"), no, COleVariant(BYTE(9)), COleVariant(short(9)),
            COleVariant(LONG(9)), Cy(9), COleVariant(9.0f), COleVariant(9.0), when},
           &plain);
    // GBK in every text, for a whole-record update.
    Values({COleVariant("桥梁"), COleVariant("湖 lake"), COleVariant("\xb0\xa1\xff"), yes, COleVariant(BYTE(1)),
            COleVariant(short(1)), COleVariant(LONG(1)), Cy(1), COleVariant(0.1f), COleVariant(0.1), COleVariant(1.5)},
           &r4);
    ASSERT_TRUE(db.NewID(1, &r1, 3));
    ASSERT_TRUE(db.NewID(2, &r2, 3));
    ASSERT_TRUE(db.NewID(3, &r3, 3));
    ASSERT_TRUE(db.NewID(4, &plain, 3));
    ASSERT_TRUE(db.SetIDValue(4, &r4, 3));
    ASSERT_TRUE(db.SetIDValue(3, Values({COleVariant("道路")}, &one), 3, "T2"));
    CGeoAttributeDatabase::CValueListList batch;
    batch.AddTail(Values({COleVariant(LONG(5)), COleVariant("第五"), COleVariant("five"), COleVariant("五"), no,
                          COleVariant(BYTE(5)), COleVariant(short(5)), COleVariant(LONG(5)), Cy(50000),
                          COleVariant(5.5f), COleVariant(5.5), when},
                         &b5));
    batch.AddTail(Values({COleVariant(LONG(6)), Null(), COleVariant("six"), Null(), Null(), Null(), Null(), Null(),
                          Null(), Null(), Null(), Null()},
                         &b6));
    ASSERT_TRUE(db.NewID(&batch, 3));
    ASSERT_TRUE(db.Save(db.GetPathName()));

    std::string sql = "SELECT UserID";
    for (const char* c : {"T1", "T2", "M", "BO", "BY", "I2", "I4", "CY", "R4", "R8", "DT"})
        sql += std::string(", typeof(") + c + ") || ' ' || quote(" + c + ")";
    EXPECT_EQ(Rows(db.GetPathName().str(), sql + " FROM GC_3 ORDER BY rowid"),
              (std::vector<std::string>{
                  "1|text 'road 1'|text '\xE6\xB2\xB3\xE6\xB5\x81'|blob X'6181'|integer 1|integer 255|"
                  "integer -32768|integer 2147483647|integer 9223372036854775807|real 3.39999995214436424883e+38|"
                  "real 1.0e+308|real 4.42592125810185170855e+04",
                  "2|null NULL|null NULL|null NULL|integer 0|integer 0|integer 32767|integer -2147483648|"
                  "integer -123456|real -1.5|real 0.0|integer 0",
                  "3|text '42'|text '\xE9\x81\x93\xE8\xB7\xAF'|text '2021-03-04 05:06:07'|integer 1|integer 7|"
                  "integer 3|integer -3|integer 12346|real 1.00000001490116119384e-01|real 7.0|integer 44259",
                  "4|text '\xE6\xA1\xA5\xE6\xA2\x81'|text '\xE6\xB9\x96 lake'|blob X'B0A1FF'|integer 1|integer 1|"
                  "integer 1|integer 1|integer 1|real 1.00000001490116119384e-01|real 0.1|real 1.5",
                  "5|text '\xE7\xAC\xAC\xE4\xBA\x94'|text 'five'|text '\xE4\xBA\x94'|integer 0|integer 5|"
                  "integer 5|integer 5|integer 50000|real 5.5|real 5.5|real 4.42592125810185170855e+04",
                  "6|null NULL|text 'six'|null NULL|null NULL|null NULL|null NULL|null NULL|null NULL|null NULL|"
                  "null NULL|null NULL"}));
}

// A run of records converts each text into what it keeps for the field from the last record: a text
// shorter than the one before, after a longer one, or after one that went in as raw bytes, is itself
// and no more; a short whole number reaches a long field unchanged.
TEST(TamselDatabase, ARunOfRecordsKeepsEachTextWholeWhateverCameBefore) {
    CGeoAttributeDatabase db(GetDAOEngine());
    ASSERT_TRUE(db.IsOpen());
    CDaoFieldInfo text = MakeField("T", dbText, 80), code = MakeField("CODE", dbLong);
    ASSERT_TRUE(db.AddField(text, 0, -1));
    ASSERT_TRUE(db.NewGC(2));
    ASSERT_TRUE(db.AddField(code, 2, -1));
    const char* const texts[] = {"河流长江大桥村镇县市省东西南北中新大小水林田石港口城区河路山湖", "河",
                                 "a\x81", "湖 lake", "", "村镇", "\xb0\xa1\xff", "桥"};
    const UINT n = sizeof texts / sizeof texts[0];
    for (UINT id = 1; id <= n; ++id) {
        ValueList l;
        ASSERT_TRUE(db.NewID(id, Values({COleVariant(texts[id - 1]), COleVariant(short(-7 * id))}, &l), 2));
    }
    for (UINT id = 1; id <= n; ++id) {
        SCOPED_TRACE(id);
        ValueList got;
        ASSERT_TRUE(db.GetIDValue(id, &got, 2));
        const std::vector<COleVariant> v = ToVector(got);
        ASSERT_EQ(v.size(), 2u);
        if (*texts[id - 1]) {
            EXPECT_EQ(v[0].vt, VT_BSTR);
            EXPECT_EQ(v[0].strVal, texts[id - 1]);
        }
        EXPECT_EQ(v[1].vt, VT_I4);
        EXPECT_EQ(v[1].lVal, -7 * static_cast<LONG>(id));
    }
}

// Edits are held apart from the file: another program that holds the file's write lock (its own pending
// changes, or a commit under way) delays no edit here, nor is an edit refused for it.
TEST(TamselDatabase, AnotherProgramHoldingTheFileDelaysNoEdit) {
    std::string dir = TestDir("busy");
    const std::string path = dir + "/busy.mdb";
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        ASSERT_TRUE(db.Save(path.c_str()));
    }
    CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(db.IsOpen());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    ValueList l;
    Values({COleVariant("a"), COleVariant(1.0), COleVariant(LONG(1))}, &l);
    AfxClearMessageLog();
    // An edit that waited for the file would sleep out the engine's busy wait (2 s): the time slept is
    // compared, which no busy machine stretches as it does the time taken.
    const testsupport::Slept slept;
    EXPECT_TRUE(db.NewID(1, &l, 7));
    EXPECT_LT(slept.Since(), std::chrono::milliseconds(1500));
    EXPECT_TRUE(AfxGetMessageLog().empty());
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

    // Even a program that holds the file exclusively delays nothing the edits need from memory.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(db.NewID(3, &l, 7));
    EXPECT_TRUE(AfxGetMessageLog().empty());

    // A change refused for its content says nothing; the lock gone, the edit goes through.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    AfxClearMessageLog();
    EXPECT_FALSE(db.NewID(2, &l, 12345));
    EXPECT_TRUE(db.NewID(2, &l, 7));
    EXPECT_TRUE(db.Save(path.c_str()));
    EXPECT_TRUE(AfxGetMessageLog().empty());
}

// SQLite keeps a database's rollback journal beside it under a fixed name. A link planted there in a
// folder from someone else (to the user's file, a hard link to it, a link to a file not there yet) is
// neither written through nor fails the commits of the database opened from that folder.
TEST(TamselDatabase, ALinkAtTheJournalsNameIsNotWrittenThroughNorFailsACommit) {
    const std::string dir = TestDir("journal-links");
    const std::string path = dir + "/roads.mdb";
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        ASSERT_TRUE(db.Save(path.c_str()));
    }
    testsupport::PlantedLinks links;
    for (int kind : {testsupport::PlantedLinks::kToOwnFile, testsupport::PlantedLinks::kHardLink,
                     testsupport::PlantedLinks::kToNewFile}) {
        links.PlantAt(path + "-journal", kind);
        CGeoAttributeDatabase again(GetDAOEngine(), path.c_str(), 0);
        ASSERT_TRUE(again.IsOpen()) << kind;
        ValueList l;
        ASSERT_TRUE(again.NewID(static_cast<UINT>(kind + 1), Values({COleVariant("x"), Null(), Null()}, &l), 7)) << kind;
        EXPECT_TRUE(again.Save(path.c_str())) << kind;
    }
    EXPECT_EQ(Rows(path, "SELECT UserID FROM GC_7 ORDER BY UserID"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(links.NothingWrittenThrough());
}

// A page the disk damaged is said at the first read that meets it, never read as an absent record, and
// said once; a save of it says that the database it saves is damaged.
TEST(TamselDatabase, ADamagedPageIsSaidNeverReadAsNoRecord) {
    const std::string dir = TestDir("damaged");
    const std::string path = dir + "/roads.mdb";
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 2000));
    // The table's last leaf page: every byte of its cell area flipped, its header kept so that the page
    // is found and its cells are what is wrong.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const std::streamoff size = f.tellg();
        const std::streamoff page = size - 4096;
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
    int absentUnsaid = 0;
    for (UINT id = 1; id <= 2000; ++id) {
        ValueList got;
        if (!db.GetIDValue(id, &got, 7) && AfxGetMessageLog().empty()) ++absentUnsaid;
    }
    EXPECT_EQ(absentUnsaid, 0);
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find("属性数据库已损坏"), std::string::npos);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find(path), std::string::npos);
    AfxClearMessageLog();
    EXPECT_NE(db.SaveKindFor((dir + "/copy.mdb").c_str()), CGeoAttributeDatabase::kSaveRefused);
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find("随图层保存的是损坏的数据库"), std::string::npos);
    // Saved as a copy, it goes on working on the copy; the damage it carries has been said, not again.
    AfxClearMessageLog();
    ASSERT_TRUE(db.Save((dir + "/copy.mdb").c_str()));
    EXPECT_EQ(db.GetPathName(), CString((dir + "/copy.mdb").c_str()));
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find("随图层保存的是损坏的数据库"), std::string::npos);
}

// A temporary database saved onto its own file goes on over the file the save wrote there: it keeps its
// records and takes more, its next save is a patch of that file, the file stays when it closes, and
// another program's save of that file since is found (the file read is the new one, not the one the
// save replaced).
TEST(TamselDatabase, ATemporaryDatabaseSavedOntoItsOwnFileGoesOnOverTheSavedFile) {
    std::string path;
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        path = db.GetPathName().str();
        ASSERT_NO_FATAL_FAILURE(AddRecords(db, 500));
        ASSERT_TRUE(db.Save(path.c_str()));
        EXPECT_EQ(db.GetPathName(), CString(path.c_str()));
        ValueList m;
        ASSERT_TRUE(db.NewID(501, Values({COleVariant("after"), Null(), Null()}, &m), 7));
        EXPECT_EQ(db.GetIDCount(7), 501);
        ASSERT_EQ(db.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSavePatch);
        ASSERT_TRUE(db.Save(path.c_str()));
        EXPECT_EQ(Rows(path, "SELECT count(*), max(UserID) FROM GC_7"), (std::vector<std::string>{"501|501"}));

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "DELETE FROM GC_7 WHERE UserID = 1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        ValueList n;
        AfxClearMessageLog();
        ASSERT_TRUE(db.NewID(502, Values({COleVariant("late"), Null(), Null()}, &n), 7));
        EXPECT_EQ(db.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSaveRefused);
        ASSERT_FALSE(AfxGetMessageLog().empty());
        EXPECT_NE(AfxGetMessageLog().back().text.str().find("已被另一程序保存"), std::string::npos);
        AfxClearMessageLog();
    }
    EXPECT_EQ(Rows(path, "SELECT count(*) FROM GC_7"), (std::vector<std::string>{"500"}));
    std::remove(path.c_str());
}

// A whole copy of a database is what the database reads, its held pages among the file's own: the copy
// of a file with edits scattered over it is, byte for byte, that file with the same edits written in
// place (a patch of the held pages).
TEST(TamselDatabase, AWholeCopyIsTheFileWithItsHeldPagesInPlace) {
    const std::string dir = TestDir("whole-copy");
    const std::string a = dir + "/a.mdb", b = dir + "/b.mdb";
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        ASSERT_NO_FATAL_FAILURE(AddRecords(db, 3000));
        ASSERT_TRUE(db.Save(a.c_str()));
    }
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    std::ofstream(b, std::ios::binary) << bytes(a);
    // Every 97th record changed, and a few added at the end: held pages with the file's between them.
    auto edit = [](CGeoAttributeDatabase& db) {
        ValueList l;
        for (UINT id = 5; id <= 3000; id += 97) {
            l.RemoveAll();
            if (!db.SetIDValue(id, Values({COleVariant("changed"), COleVariant(2.0), COleVariant(LONG(-1))}, &l), 7))
                return false;
        }
        for (UINT id = 3001; id <= 3400; ++id) {
            l.RemoveAll();
            if (!db.NewID(id, Values({COleVariant("new"), Null(), Null()}, &l), 7)) return false;
        }
        return true;
    };
    {
        CGeoAttributeDatabase db(GetDAOEngine(), a.c_str(), 0);
        ASSERT_TRUE(edit(db));
        ASSERT_EQ(db.SaveKindFor((dir + "/copy.mdb").c_str()), CGeoAttributeDatabase::kSaveCopy);
        ASSERT_TRUE(db.Save((dir + "/copy.mdb").c_str()));
    }
    {
        CGeoAttributeDatabase db(GetDAOEngine(), b.c_str(), 0);
        ASSERT_TRUE(edit(db));
        ASSERT_EQ(db.SaveKindFor(b.c_str()), CGeoAttributeDatabase::kSavePatch);
        ASSERT_TRUE(db.Save(b.c_str()));
    }
    const std::string copy = bytes(dir + "/copy.mdb");
    EXPECT_GT(copy.size(), bytes(a).size());
    EXPECT_TRUE(copy == bytes(b));
    EXPECT_EQ(Rows(dir + "/copy.mdb", "SELECT count(*), sum(CODE = -1) FROM GC_7"), (std::vector<std::string>{"3400|31"}));
}

// Two editors of one file: neither waits on the other; the first save wins, the second is refused and
// said, and the file keeps the first one's values.
TEST(TamselDatabase, TheSecondOfTwoEditorsToSaveIsRefusedSaid) {
    const std::string dir = TestDir("two-editors");
    const std::string path = dir + "/roads.mdb";
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        BuildSchema(db);
        ValueList l;
        ASSERT_TRUE(db.NewID(1, Values({COleVariant("old"), COleVariant(1.0), COleVariant(LONG(1))}, &l), 7));
        ASSERT_TRUE(db.Save(path.c_str()));
    }
    CGeoAttributeDatabase a(GetDAOEngine(), path.c_str(), 0), b(GetDAOEngine(), path.c_str(), 0);
    ValueList la, lb;
    ASSERT_TRUE(a.SetIDValue(1, Values({COleVariant("A")}, &la), 7, "NAME"));
    ASSERT_TRUE(b.SetIDValue(1, Values({COleVariant("B")}, &lb), 7, "NAME"));
    AfxClearMessageLog();
    EXPECT_EQ(a.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSavePatch);
    ASSERT_TRUE(a.Save(path.c_str()));
    EXPECT_TRUE(AfxGetMessageLog().empty());
    EXPECT_FALSE(b.Save(path.c_str()));
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find("已被另一程序保存"), std::string::npos);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find(path), std::string::npos);
    EXPECT_EQ(Rows(path, "SELECT NAME FROM GC_7"), std::vector<std::string>{"A"});
}

// Pages a refused change wrote past the file's end are let go once the transaction commits, and taken
// again by the next change; the save's patch holds exactly what the reads saw, nothing of the refused
// change.
TEST(TamselDatabase, PagesARefusedChangeHeldAreLetGoAndTheSaveHoldsOnlyWhatIsRead) {
    const std::string path = TestDir("held-reuse") + "/big.mdb";
    {
        CGeoAttributeDatabase db(GetDAOEngine());
        CDaoFieldInfo text = MakeField("T", dbText, 255);
        ASSERT_TRUE(db.AddField(text, 0, -1));
        ASSERT_TRUE(db.NewGC(3));
        ValueList l;
        ASSERT_TRUE(db.NewID(1, Values({COleVariant("first")}, &l), 3));
        ASSERT_TRUE(db.Save(path.c_str()));
    }
    CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(db.IsOpen());
    // Some 2.5 MB of records, more than the engine keeps in its cache, so that pages past the end are
    // held before the change is refused (its last record takes user ID 1 again).
    const CString filler(std::string(200, 'x').c_str());
    auto batch = [&](UINT from, UINT count, bool refused) {
        std::vector<std::unique_ptr<ValueList>> lists;
        CGeoAttributeDatabase::CValueListList all;
        for (UINT i = 0; i <= count; ++i) {
            if (i == count && !refused) break;
            lists.emplace_back(new ValueList);
            Values({COleVariant(LONG(i == count ? 1 : from + i)), COleVariant(filler)}, lists.back().get());
            all.AddTail(lists.back().get());
        }
        return db.NewID(&all, 3);
    };
    EXPECT_FALSE(batch(100, 12000, true));
    EXPECT_EQ(db.GetIDCount(3), 1);
    // Commits what is held (a save begins so): the refused change's pages past the end go.
    EXPECT_EQ(db.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSavePatch);
    EXPECT_TRUE(batch(20000, 6000, false));
    EXPECT_EQ(db.GetIDCount(3), 6001);
    ASSERT_TRUE(db.Save(path.c_str()));
    EXPECT_EQ(Rows(path, "SELECT count(*), min(UserID), max(UserID), sum(length(T)) FROM GC_3"),
              std::vector<std::string>{"6001|1|25999|1200005"});
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}


// Held edits belong to the version of the file they were made on. Another program adds thousands of
// records and saves while edits are held here: every record here still reads, with this program's
// values, none as "no record", no page of the other save mixed in; this program's save is then refused
// and said, and the file keeps the other's save whole.
TEST(TamselDatabase, HeldEditsReadTheirOwnVersionWhileAnotherProgramAddsRecordsAndSaves) {
    const std::string path = TestDir("held-version") + "/roads.mdb";
    const UINT kRecords = 2000, kAdded = 3000;
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, kRecords));
    CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(mine.IsOpen());
    ValueList l;
    for (UINT id = 1; id <= kRecords; id += 7) {
        l.RemoveAll();
        ASSERT_TRUE(mine.SetIDValue(id, Values({COleVariant("mine")}, &l), 7, "NAME"));
    }
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
        ValueList v;
        for (UINT id = kRecords + 1; id <= kRecords + kAdded; ++id) {
            v.RemoveAll();
            if (!db.NewID(id, Values({COleVariant("theirs"), COleVariant(2.0), COleVariant(LONG(id))}, &v), 7)) ::_exit(1);
        }
        ::_exit(db.Save(path.c_str()) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    AfxClearMessageLog();
    EXPECT_EQ(mine.GetIDCount(7), static_cast<LONG>(kRecords));
    int missing = 0, wrong = 0;
    for (UINT id = 1; id <= kRecords; ++id) {
        COleVariant name;
        if (!mine.GetFieldValue(id, "NAME", name, 7)) {
            ++missing;
            continue;
        }
        wrong += name.strVal.str() != std::string((id - 1) % 7 == 0 ? "mine" : "abcdefgh");
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(mine.IsExistID(kRecords + 1, 7));
    EXPECT_TRUE(AfxGetMessageLog().empty());
    EXPECT_FALSE(mine.Save(path.c_str()));
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find("已被另一程序保存"), std::string::npos);
    EXPECT_EQ(Rows(path, "SELECT count(*), sum(NAME = 'theirs'), sum(NAME = 'mine') FROM GC_7"),
              std::vector<std::string>{"5000|3000|0"});
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// A program that writes the file in place without this library (sqlite3 deleting records and vacuuming)
// while edits are held here, on a file larger than the engine caches: reads that meet pages of both
// versions say, once, that the file was saved by another program under these edits, never that it is
// damaged, and the save is refused.
TEST(TamselDatabase, AFileVacuumedInPlaceUnderHeldEditsIsSaidSavedElsewhereNotDamaged) {
    const std::string path = TestDir("vacuumed") + "/roads.mdb";
    const UINT kRecords = 200000;  // more than the engine caches
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, kRecords));
    CGeoAttributeDatabase mine(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(mine.IsOpen());
    ValueList l;
    for (UINT id = 1; id <= kRecords; id += 997) {
        l.RemoveAll();
        ASSERT_TRUE(mine.SetIDValue(id, Values({COleVariant("mine")}, &l), 7, "NAME"));
    }
    // In another process: POSIX locks belong to the process, and a connection of this one closing would
    // drop the database's.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(1);
        sqlite3_busy_timeout(db, 5000);
        const int rc = sqlite3_exec(db, "DELETE FROM GC_7 WHERE UserID % 3 <> 0; VACUUM;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(rc == SQLITE_OK ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    AfxClearMessageLog();
    for (UINT id = 1; id <= kRecords; id += 7) {
        COleVariant name;
        mine.GetFieldValue(id, "NAME", name, 7);
    }
    mine.GetIDCount(7);
    std::string said;
    for (const auto& m : AfxGetMessageLog()) said += m.text.str() + "\n";
    EXPECT_EQ(said.find("已损坏"), std::string::npos) << said;
    EXPECT_NE(said.find("修改期间已被另一程序保存"), std::string::npos) << said;
    EXPECT_EQ(AfxGetMessageLog().size(), 1u) << said;
    EXPECT_FALSE(mine.Save(path.c_str()));
    said.clear();
    for (const auto& m : AfxGetMessageLog()) said += m.text.str() + "\n";
    EXPECT_NE(said.find("已被另一程序保存"), std::string::npos) << said;
    EXPECT_EQ(Rows(path, "SELECT count(*) FROM GC_7"), std::vector<std::string>{std::to_string(kRecords / 3)});
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// Memory for the held pages runs out while changes are held: every change that went through stays
// (a batch larger than the engine's cache, whose pages the engine keeps, and changes each committed into
// the held pages as its call ends, or kept in the engine's transaction when that commit is cut off); a
// change of several statements made then is refused and said, nothing of it kept; the save is refused
// and said, nothing of it written, and goes through whole once memory is there again.
TEST(TamselDatabase, MemoryRunningOutForTheHeldPagesLosesNoChangeThatWentThrough) {
    const std::string path = TestDir("held-memory") + "/roads.mdb";
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 300));
    const std::vector<std::string> before = Rows(path, "SELECT count(*), sum(NAME = 'new') FROM GC_7");
    struct Limit {
        Limit() { tamsel::FailHeldPagesAfterForTest(0); }
        ~Limit() { tamsel::FailHeldPagesAfterForTest(-1); }
    };
    CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(db.IsOpen());
    AfxClearMessageLog();
    {
        Limit limit;
        // Some 3 MB of records, more than the engine's cache: pages it would spill stay with it.
        std::vector<std::unique_ptr<ValueList>> lists;
        CGeoAttributeDatabase::CValueListList all;
        for (UINT id = 1000; id < 81000; ++id) {
            lists.emplace_back(new ValueList);
            Values({COleVariant(LONG(id)), COleVariant("big"), COleVariant(2.0), COleVariant(LONG(id))}, lists.back().get());
            all.AddTail(lists.back().get());
        }
        EXPECT_TRUE(db.NewID(&all, 7));
        ValueList l;
        // Each of these reads the file, so its call commits (or tries to) into the held pages.
        for (UINT id = 1; id <= 300; id += 30) {
            l.RemoveAll();
            ASSERT_TRUE(db.SetIDValue(id, Values({COleVariant("new")}, &l), 7, "NAME")) << id;
        }
        EXPECT_EQ(db.GetIDCount(7), 80300);
        EXPECT_TRUE(AfxGetMessageLog().empty());
        EXPECT_FALSE(db.RemoveID(31));
        ASSERT_EQ(AfxGetMessageLog().size(), 1u);
        EXPECT_NE(AfxGetMessageLog()[0].text.str().find("内存不足，修改未完成"), std::string::npos);
        AfxClearMessageLog();
        EXPECT_FALSE(db.Save(path.c_str()));
        ASSERT_EQ(AfxGetMessageLog().size(), 1u);
        EXPECT_NE(AfxGetMessageLog()[0].text.str().find("内存不足"), std::string::npos);
        EXPECT_NE(AfxGetMessageLog()[0].text.str().find(path), std::string::npos);
        EXPECT_EQ(Rows(path, "SELECT count(*), sum(NAME = 'new') FROM GC_7"), before);
        COleVariant name;
        ASSERT_TRUE(db.GetFieldValue(31, "NAME", name, 7));
        EXPECT_EQ(name.strVal.str(), "new");
    }
    AfxClearMessageLog();
    ASSERT_TRUE(db.Save(path.c_str()));
    EXPECT_TRUE(AfxGetMessageLog().empty());
    EXPECT_EQ(Rows(path, "SELECT count(*), sum(NAME = 'new'), sum(NAME = 'big') FROM GC_7"),
              std::vector<std::string>{"80300|10|80000"});
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// Another program commits to the file after this one's save looked at it and before its commit locked
// it: the commit, checking again under the lock, refuses the save and says so; the other program's
// record stays and the file is sound.
TEST(TamselDatabase, ACommitSlippedBetweenTheSavesCheckAndItsLockRefusesTheSaveAndKeepsTheFileSound) {
    const std::string path = TestDir("slipped") + "/roads.mdb";
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 50));
    CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
    ValueList l;
    for (UINT id = 51; id <= 400; ++id) {
        l.RemoveAll();
        ASSERT_TRUE(db.NewID(id, Values({COleVariant("mine"), COleVariant(1.0), COleVariant(LONG(id))}, &l), 7));
    }
    ASSERT_EQ(db.SaveKindFor(path.c_str()), CGeoAttributeDatabase::kSavePatch);
    // The other program's commit, in between.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO GC_7(UserID, NAME) SELECT 1000 + UserID, 'theirs' FROM GC_7", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    CFileReplacement save;
    CString temp;
    CFileException e;
    ASSERT_TRUE(save.AddPatch(path.c_str(), temp, &e, db.PatchGuard()));
    {
        CFile file;
        ASSERT_TRUE(file.Open(temp, CFile::modeWrite, &e));
        ASSERT_TRUE(db.WriteSave(&file, CGeoAttributeDatabase::kSavePatch));
        file.Close();
    }
    EXPECT_FALSE(save.Commit(&e));
    EXPECT_NE(CFileReplacement::FailureText(path.c_str(), e).str().find("已被另一程序保存"), std::string::npos)
        << CFileReplacement::FailureText(path.c_str(), e).str();
    save.Abort();
    EXPECT_EQ(Rows(path, "SELECT count(*), sum(NAME = 'theirs'), sum(NAME = 'mine') FROM GC_7"),
              std::vector<std::string>{"100|50|0"});
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The next save is refused before it writes anything.
    AfxClearMessageLog();
    EXPECT_FALSE(db.Save(path.c_str()));
    ASSERT_FALSE(AfxGetMessageLog().empty());
    EXPECT_NE(AfxGetMessageLog()[0].text.str().find("已被另一程序保存"), std::string::npos);
}

namespace {

// Puts the database at path in write-ahead-log mode as another program would, and commits into its log
// `sql`, left there: the program closes without the checkpoint that would move it into the file.
void LeaveInWalMode(const std::string& path, const std::string& sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    struct stat st;
    ASSERT_EQ(::stat((path + "-wal").c_str(), &st), 0);
    ASSERT_GT(st.st_size, 0);
}

}  // namespace

// A database another program left in write-ahead-log mode, a record still in its log: it opens with that
// record, takes edits and saves them, and SQLite reads the saved file with every record. Opened read-only,
// it cannot be turned back here: it does not open, says why (IsLeftInWalMode), and its files stay as they were.
TEST(TamselDatabase, ADatabaseLeftInWalModeOpensWithTheRecordsOfItsLog) {
    const std::string dir = TestDir("wal");
    const std::string path = dir + "/roads.mdb";
    ASSERT_NO_FATAL_FAILURE(SaveNewDatabase(path, 3));
    ASSERT_NO_FATAL_FAILURE(LeaveInWalMode(path, "INSERT INTO GC_7(UserID, NAME) VALUES(4, 'inlog')"));
    auto bytes = [](const std::string& file) {
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    const std::string file = bytes(path), log = bytes(path + "-wal");
    {
        CGeoAttributeDatabase readOnly(GetDAOEngine(), path.c_str(), 1);
        EXPECT_FALSE(readOnly.IsOpen());
        EXPECT_TRUE(readOnly.IsLeftInWalMode());
    }
    EXPECT_TRUE(bytes(path) == file);
    EXPECT_TRUE(bytes(path + "-wal") == log);

    AfxClearMessageLog();
    CGeoAttributeDatabase db(GetDAOEngine(), path.c_str(), 0);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_FALSE(db.IsLeftInWalMode());
    EXPECT_EQ(db.GetIDCount(7), 4);
    COleVariant name;
    ASSERT_TRUE(db.GetFieldValue(4, "NAME", name, 7));
    EXPECT_EQ(name.strVal, CString("inlog"));
    ValueList a, b;
    ASSERT_TRUE(db.SetIDValue(4, Values({COleVariant("edited")}, &a), 7, "NAME"));
    ASSERT_TRUE(db.NewID(5, Values({COleVariant("new"), Null(), Null()}, &b), 7));
    ASSERT_TRUE(db.Save(path.c_str()));
    EXPECT_TRUE(AfxGetMessageLog().empty());
    EXPECT_FALSE(Exists(path + "-wal"));
    EXPECT_EQ(Rows(path, "PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    EXPECT_EQ(Rows(path, "SELECT UserID, NAME FROM GC_7 ORDER BY UserID"),
              (std::vector<std::string>{"1|abcdefgh", "2|abcdefgh", "3|abcdefgh", "4|edited", "5|new"}));
    EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}
