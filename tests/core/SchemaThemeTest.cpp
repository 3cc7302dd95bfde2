// Layer themes: classes, copying and the theme record.
#include "core/GeoTheme.h"

#include "core/SchemaRecords.h"

#include <gtest/gtest.h>

using namespace schematest;

namespace {

// The class tag of the first CGeoGClass in an archive: new class, schema 0, the name.
Bytes NewClassTag(const char* name) {
    ByteBuilder b;
    b.w(0xFFFF).w(0).w(static_cast<WORD>(std::strlen(name))).raw(name, std::strlen(name));
    return b.get();
}

CGeoTheme MakeTheme() {
    CGeoTheme theme;
    theme.SetName("\xB5\xC0\xC2\xB7");  // "道路"
    theme.SetGeoView(TestStyle());
    theme.SetDataType(2 | 4);
    // -2 appends at the end, which is why Codes gives 10 then 20 below. Only class 10 gets a
    // field, W.
    theme.AddGC(MakeClass(10, "A", {"W"}), -2);
    theme.AddGC(MakeClass(20, "B"), -2);
    theme.AddField(LongField("ID"), -2);
    return theme;
}

// Each class is copied out by index, so the codes come back in list order.
std::vector<UINT> Codes(const CGeoTheme& theme) {
    std::vector<UINT> codes;
    for (int i = 0; i < theme.GetGCCount(); ++i) {
        CGeoGClass gc;
        theme.GetGC(i, gc);
        codes.push_back(gc.GetGCID());
    }
    return codes;
}

// A theme record with no classes and no fields whose style has the given version.
Bytes EmptyThemeBytes(float styleVersion, bool withDataType, DWORD dataType) {
    // The class count is written as a WORD 0 and the field list as a DWORD 0. The data type is
    // written only when asked. The trailing DWORD is read back after Serialize to show that the
    // theme read exactly its own bytes.
    ByteBuilder b;
    b.w(0).dw(0).bytes(TestStyleBytes(styleVersion)).str("T");
    if (withDataType) b.dw(dataType);
    b.dw(0xC0FFEE);
    return b.get();
}

}  // namespace

TEST(GeoTheme, Defaults) {
    CGeoTheme theme;
    EXPECT_EQ(theme.GetName(), "\xCE\xB4\xC3\xFC\xC3\xFB\xB2\xE3");  // "未命名层"
    EXPECT_EQ(theme.GetDataType(), 1);
    EXPECT_EQ(theme.GetGCCount(), 0);
    EXPECT_EQ(theme.GetFieldCount(), 0);
    EXPECT_EQ(theme.GetFieldFlagCount(), 0);
    EXPECT_EQ(theme.GetGeoView().m_crLineColor, GetDefaultGEOVIEW().m_crLineColor);
    EXPECT_EQ(theme.EditProperties(0, nullptr), 0);
}

TEST(GeoTheme, RecordBytesAndLoadAppends) {
    CGeoTheme theme = MakeTheme();
    Bytes bytes = Store([&](CArchive& ar) { theme.Serialize(ar); });

    ClassBody a, b;
    a.fields = {"W"};
    a.code = 10;
    a.name = "A";
    b.code = 20;
    b.name = "B";
    ByteBuilder expect;
    // The second class follows a different WORD tag and does not repeat the class name. Then come
    // the field list, the style at version 1.38, the name and data type 6 (2|4).
    expect.w(2).bytes(NewClassTag("CGeoGClass")).bytes(a.get()).w(0x8001).bytes(b.get());
    expect.bytes(LongFieldListBytes({"ID"})).bytes(TestStyleBytes(1.38f)).str("\xB5\xC0\xC2\xB7").dw(6);
    EXPECT_EQ(bytes, expect.get());

    // Loading appends classes without the code check of AddGC, and fields after the present ones.
    CGeoTheme back;
    back.AddGC(MakeClass(10, "Old"), -2);
    back.AddField(LongField("PRE"), -2);
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    // Old keeps index 0, and the loaded class 10 sits beside it with the same code.
    EXPECT_EQ(Codes(back), (std::vector<UINT>{10, 10, 20}));
    ASSERT_EQ(back.GetFieldCount(), 2);
    CDaoFieldInfo f;
    back.GetFieldInfo(1, f);
    EXPECT_EQ(f.m_strName, "ID");
    EXPECT_EQ(back.GetName(), "\xB5\xC0\xC2\xB7");
    EXPECT_EQ(back.GetDataType(), 6);
    CGeoGClass gc;
    // Index 1 is the first loaded class, A, which keeps its one field.
    ASSERT_EQ(back.GetGC(1, gc), 1);
    EXPECT_EQ(gc.GetGCName(), "A");
    EXPECT_EQ(gc.GetFieldCount(), 1);
    EXPECT_EQ(back.FindGC(CString("Old")), 0);
}

TEST(GeoTheme, DataTypeReadOnlyAfterStyleVersion136) {
    struct Case { float styleVersion; bool stored; int expect; };
    const Case cases[] = {
        {1.2f, false, 8},
        {1.36f, false, 8},  // kept: the record has no data type
        {1.37f, true, 3},
        {1.38f, true, 3},
    };
    // The theme starts at data type 8. A record at style version 1.37 or later carries data type
    // 3, which replaces it; at 1.36 or earlier the record has none and 8 stays. The sentinel
    // checks that the bytes read match the bytes written in every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styleVersion);
        CGeoTheme theme;
        theme.SetDataType(8);
        DWORD sentinel = 0;
        Load(EmptyThemeBytes(c.styleVersion, c.stored, 3), [&](CArchive& ar) {
            theme.Serialize(ar);
            ar >> sentinel;
        });
        EXPECT_EQ(sentinel, 0xC0FFEEu);
        EXPECT_EQ(theme.GetDataType(), c.expect);
        EXPECT_EQ(theme.GetName(), "T");
    }
}

TEST(GeoTheme, CorruptClassListsAreRefused) {
    ClassBody body;
    body.code = 1;
    body.name = "A";
    const Bytes tail = ByteBuilder().dw(0).bytes(TestStyleBytes(1.38f)).str("T").dw(1).get();
    struct Case { const char* what; Bytes list; int cause; };
    const Case cases[] = {
        {"null element", ByteBuilder().w(1).w(0).get(), CArchiveException::badIndex},
        {"second reference to one class",
         ByteBuilder().w(2).bytes(NewClassTag("CGeoGClass")).bytes(body.get()).w(2).get(),
         CArchiveException::badIndex},
        {"object of another class", ByteBuilder().w(1).bytes(NewClassTag("CGeoTheme")).get(),
         CArchiveException::badClass},
        {"unknown class", ByteBuilder().w(1).bytes(NewClassTag("CNoSuchClass")).get(), CArchiveException::badClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each broken list is followed by a valid tail of no fields, a style, a name and a data
        // type, so the failure can only come from the list.
        Bytes bytes = ByteBuilder().bytes(c.list).bytes(tail).get();
        CGeoTheme theme;
        try {
            Load(bytes, [&](CArchive& ar) { theme.Serialize(ar); });
            ADD_FAILURE() << "loaded";
        } catch (CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }

    CGeoTheme theme = MakeTheme();
    Bytes good = Store([&](CArchive& ar) { theme.Serialize(ar); });
    // A well-formed record must give CountTruncationFailures a count of 0.
    EXPECT_EQ(CountTruncationFailures(good,
                                      [](CArchive& ar) {
                                          CGeoTheme t;
                                          t.Serialize(ar);
                                      }),
              0);
}

TEST(GeoTheme, ClassLookupAndEditing) {
    CGeoTheme theme = MakeTheme();
    // Lookups by code and by name return the index, or -1 when nothing matches.
    EXPECT_EQ(theme.FindGC(20u), 1);
    EXPECT_EQ(theme.FindGC(30u), -1);
    EXPECT_EQ(theme.FindGC(CString("B")), 1);

    CGeoGClass out = MakeClass(77, "Keep");
    // An index out of range returns 0 and leaves out untouched, so out keeps code 77.
    EXPECT_EQ(theme.GetGC(2, out), 0);
    EXPECT_EQ(theme.GetGC(-1, out), 0);
    EXPECT_EQ(out.GetGCID(), 77u);

    // AddGC refuses a code already present even under another name; SetGC does not compare codes.
    EXPECT_EQ(theme.AddGC(MakeClass(20, "Other"), -2), 0);
    EXPECT_EQ(theme.SetGC(0, MakeClass(20, "Twin")), 1);
    EXPECT_EQ(Codes(theme), (std::vector<UINT>{20, 20}));
    // SetGC past the end returns 0 and leaves the list as it was.
    EXPECT_EQ(theme.SetGC(2, MakeClass(1, "X")), 0);
    theme += MakeClass(20, "Third");  // refused quietly
    theme += MakeClass(30, "Third");
    EXPECT_EQ(Codes(theme), (std::vector<UINT>{20, 20, 30}));

    EXPECT_EQ(theme.DeleteGC(20u), 1);  // the first of the two
    // At this point the list holds Twin 20, B 20 and Third 30. Deleting code 20 removes Twin, and
    // Third then goes by name.
    EXPECT_EQ(theme.FindGC(CString("Twin")), -1);
    EXPECT_EQ(theme.DeleteGC(CString("Third")), 1);
    EXPECT_EQ(theme.DeleteGC(CString("Third")), 0);
    EXPECT_EQ(theme.DeleteGC(99u), 0);
    // A plain 1 selects the index overload. Only B is left, at index 0, so index 1 is refused and
    // index 0 empties the list.
    EXPECT_EQ(theme.DeleteGC(1), 0);
    EXPECT_EQ(theme.DeleteGC(0), 1);
    EXPECT_EQ(theme.GetGCCount(), 0);
    theme += MakeClass(1, "A");
    EXPECT_EQ(theme.DeleteAllGCs(), 1);
    EXPECT_EQ(theme.GetGCCount(), 0);

    theme += LongField("id");  // refused quietly: "ID" is there already
    theme += LongField("NAME");
    EXPECT_EQ(theme.GetFieldCount(), 2);
}

// FindGCPtr answers from an index made on first use: after every kind of change to the class list it
// must still give the first class of each code, as FindGC's walk finds it.
TEST(GeoTheme, ClassPointerLookupFollowsEveryChange) {
    // Codes 1 and 99 are never present and must give nullptr. The others must give the very object
    // at the index FindGC walks to.
    auto expectAgrees = [](const CGeoTheme& theme, const char* after) {
        for (UINT code : {1u, 10u, 20u, 30u, 99u}) {
            const int i = theme.FindGC(code);
            const CGeoGClass* want = nullptr;
            if (i >= 0) want = theme.GetGCList().GetAt(theme.GetGCList().FindIndex(i));
            EXPECT_EQ(theme.FindGCPtr(code), want) << "code " << code << " after " << after;
        }
    };
    CGeoTheme theme = MakeTheme();
    expectAgrees(theme, "making");
    theme.SetGC(1, MakeClass(30, "B30"));  // 20 becomes 30
    expectAgrees(theme, "SetGC");
    theme.AddGC(MakeClass(20, "New20"), -1);
    expectAgrees(theme, "AddGC at the head");
    theme.DeleteGC(10u);
    expectAgrees(theme, "DeleteGC");
    const Bytes bytes = Store([&](CArchive& ar) { MakeTheme().Serialize(ar); });
    Load(bytes, [&](CArchive& ar) { theme.Serialize(ar); });  // appends 10 and 20 after the present ones
    expectAgrees(theme, "loading");
    CGeoTheme other;
    other.AddGC(MakeClass(99, "Other"), -2);
    // This lookup builds other's index. Assignment must then answer from theme's classes, not from
    // the old entry for 99.
    EXPECT_NE(other.FindGCPtr(99), nullptr);
    other = theme;
    expectAgrees(other, "assignment");
    theme.DeleteAllGCs();
    expectAgrees(theme, "DeleteAllGCs");
}

TEST(GeoTheme, CopiesAreDeep) {
    CGeoTheme src = MakeTheme();
    auto* flag = new CFlagInfo;
    flag->m_strOldName = "ID";
    src.m_FlagInfoList.AddTail(flag);

    CGeoTheme dst;
    dst.AddGC(MakeClass(99, "Gone"), -2);
    dst = src;
    EXPECT_EQ(Codes(dst), (std::vector<UINT>{10, 20}));
    EXPECT_EQ(dst.GetFieldCount(), 1);
    EXPECT_EQ(dst.GetName(), src.GetName());
    EXPECT_EQ(dst.GetDataType(), 6);
    EXPECT_EQ(dst.GetGeoView().m_nPointSize, 7);
    // "id" finds the flag stored as "ID" at index 0, so the lookup ignores case and the flag list
    // was copied.
    EXPECT_EQ(dst.FindFlagInfoByOldname("id"), 0);
    // Emptying src leaves dst's two classes in place, so the copy does not share the list.
    src.DeleteAllGCs();
    EXPECT_EQ(dst.GetGCCount(), 2);
    // Self-assignment must keep the classes rather than clear them first.
    dst = *&dst;
    EXPECT_EQ(dst.GetGCCount(), 2);

    CTypedPtrList<CObList, CGeoTheme*> a, b;
    a.AddTail(new CGeoTheme(dst));
    b.AddTail(new CGeoTheme);
    b.AddTail(new CGeoTheme);
    // b's two themes are replaced by one new copy of a's theme, not by the same pointer.
    CopyThemeList(&b, &a);
    ASSERT_EQ(b.GetCount(), 1);
    EXPECT_NE(b.GetHead(), a.GetHead());
    EXPECT_EQ(b.GetHead()->GetGCCount(), 2);
    // A null entry is added so that ClearThemeList has to cope with one; the list still ends
    // empty.
    b.AddTail(static_cast<CGeoTheme*>(nullptr));
    ClearThemeList(&a);
    ClearThemeList(&b);
    EXPECT_TRUE(b.IsEmpty());
}
