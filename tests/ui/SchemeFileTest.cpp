// Scheme files: the exact bytes of a small file, round trips, empty files and lists, corrupt files that
// must leave the caller's themes alone, and saves that fail without harming the previous file.
#include "ui/Scheme.h"
#include <afx/FolderLock.h>

#include "core/GeoVectorLayer.h"
#include "core/SchemaRecords.h"
#include "support/TempDir.h"

#include <afx/afxtest.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace schematest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

typedef CTypedPtrList<CObList, CGeoTheme*> ThemeList;

// A theme whose record breaks off halfway, as a full disk would make it.
class CHalfWrittenTheme : public CGeoTheme {
    // DECLARE_SERIAL together with IMPLEMENT_SERIAL at schema 0 lets the save write this type
    // through CArchive under its own class tag, like any other theme.
    DECLARE_SERIAL(CHalfWrittenTheme)
public:
    // The full base record is written before the disk-full exception is thrown, so the save stops
    // partway through this theme's record. The previous theme in the list has already been written
    // whole.
    void Serialize(CArchive& ar) override {
        CGeoTheme::Serialize(ar);
        AfxThrowFileException(CFileException::diskFull);
    }
};
IMPLEMENT_SERIAL(CHalfWrittenTheme, CGeoTheme, 0)

namespace {

// Owns the themes in its list. The destructor frees them through ClearThemeList, so themes are
// released even when an ASSERT leaves the test early.
struct OwnedThemes {
    ThemeList list;
    ~OwnedThemes() { ClearThemeList(&list); }
};

// Builds CArchive's new-class tag: the 0xFFFF marker, schema word 0, the name length, then the
// name without a terminator. For example, "CGeoTheme" gives n = 9 and a tag of 6 + 9 = 15 bytes.
Bytes ClassTag(const char* name) {
    const WORD n = static_cast<WORD>(std::strlen(name));
    return ByteBuilder().w(0xFFFF).w(0).w(n).raw(name, n).get();
}

// Allocates the theme on the heap; the list that receives it owns it. It has one feature class
// with code 10, named "A", with field "W", and one long field "ID". The -2 arguments are passed
// through unchanged.
CGeoTheme* MakeTheme(const char* name) {
    auto* theme = new CGeoTheme;
    theme->SetName(name);
    theme->SetGeoView(TestStyle());
    theme->SetDataType(2);
    theme->AddGC(MakeClass(10, "A", {"W"}), -2);
    theme->AddField(LongField("ID"), -2);
    return theme;
}

// The record of MakeTheme(name) after its class tag.
Bytes ThemeBody(const char* name) {
    // The bytes follow the order in which the theme writes itself. First come the feature-class
    // count 1 and that class's new-class tag and record, then the field list, the style and the
    // name, and last the data type 2 as a DWORD.
    ClassBody gc;
    gc.fields = {"W"};
    gc.code = 10;
    gc.name = "A";
    ByteBuilder b;
    b.w(1).bytes(ClassTag("CGeoGClass")).bytes(gc.get());
    b.bytes(LongFieldListBytes({"ID"})).bytes(TestStyleBytes(1.38f)).str(name).dw(2);
    return b.get();
}

// ReadFileBytes returns a std::string, so the expected bytes are turned into one to compare them.
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Walks the list from head to tail, so comparing the result also checks the order of the themes.
std::vector<std::string> Names(const ThemeList& list) {
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos;) names.push_back(list.GetNext(pos)->GetName().str());
    return names;
}

// Turns any failure the session reports, such as an unexpected dialog, into a gtest failure
// instead of letting it pass silently.
void Strict(afxtest::Session& s) { s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; }); }

}  // namespace

TEST(SchemeFile, OneThemeFileHasTheArchiveBytesAndReadsBack) {
    TempDir dir;
    OwnedThemes themes;
    themes.list.AddTail(MakeTheme("T"));
    ASSERT_EQ(SaveSchemeFile(themes.list, CString(dir("a.sch").c_str())), 1);

    // A file with one theme is the count word 1, then the new-class tag for CGeoTheme, then the
    // theme body.
    const Bytes expect = ByteBuilder().w(1).bytes(ClassTag("CGeoTheme")).bytes(ThemeBody("T")).get();
    EXPECT_EQ(ReadFileBytes(dir("a.sch")), AsString(expect));

    OwnedThemes read;
    ASSERT_EQ(ReadSchemeFile(CString(dir("a.sch").c_str()), read.list), 1);
    ASSERT_EQ(read.list.GetCount(), 1);
    const CGeoTheme* p = read.list.GetHead();
    EXPECT_EQ(p->GetName(), "T");
    EXPECT_EQ(p->GetDataType(), 2);
    EXPECT_EQ(p->GetFieldCount(), 1);
    CGeoGClass gc;
    ASSERT_EQ(p->GetGC(0, gc), 1);
    EXPECT_EQ(gc.GetGCID(), 10u);
    EXPECT_EQ(gc.GetFieldCount(), 1);
}

TEST(SchemeFile, LaterThemesUseTheClassIndexAndAppendInFileOrder) {
    TempDir dir;
    OwnedThemes themes;
    themes.list.AddTail(MakeTheme("\xB5\xC0\xC2\xB7"));  // "道路"
    themes.list.AddTail(MakeTheme("B"));
    ASSERT_EQ(SaveSchemeFile(themes.list, CString(dir("b.sch").c_str())), 1);
    const std::string bytes = ReadFileBytes(dir("b.sch"));
    // After the first theme (class 1, object 2, its class's class 3 and object 4), CGeoTheme is tag 0x8001
    // and the class of the second theme's feature class is 0x8003.
    const Bytes first = ByteBuilder().w(2).bytes(ClassTag("CGeoTheme")).bytes(ThemeBody("\xB5\xC0\xC2\xB7")).get();
    ASSERT_EQ(bytes.substr(0, first.size()), AsString(first));
    // These six bytes are three words: the reference to the CGeoTheme class, the second theme's
    // feature-class count of 1, and the reference to the CGeoGClass class.
    EXPECT_EQ(bytes.substr(first.size(), 6), AsString(ByteBuilder().w(0x8001).w(1).w(0x8003).get()));

    OwnedThemes read;
    // The "old" theme stays at the head, which shows that reading appends the file's themes after
    // what the caller already holds.
    read.list.AddTail(MakeTheme("old"));
    ASSERT_EQ(ReadSchemeFile(CString(dir("b.sch").c_str()), read.list), 1);
    EXPECT_EQ(Names(read.list), (std::vector<std::string>{"old", "\xB5\xC0\xC2\xB7", "B"}));
}

// The library never writes an empty scheme file (an empty list writes nothing), so a file of no bytes
// is what a cut-off save leaves: it is said, and reads nothing.
TEST(SchemeFile, EmptyFileIsSaidAndReadsNothingAndAnEmptyListWritesNothing) {
    TempDir dir;
    WriteFileBytes(dir("empty.sch"), "");
    OwnedThemes read;
    read.list.AddTail(MakeTheme("old"));
    // The log is cleared so that the size check counts only the message from this read.
    AfxClearMessageLog();
    EXPECT_EQ(ReadSchemeFile(CString(dir("empty.sch").c_str()), read.list), 0);
    EXPECT_EQ(read.list.GetCount(), 1);
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageLog()[0].text, CString("方案文件为空: ") + dir("empty.sch").c_str());

    OwnedThemes none;
    EXPECT_EQ(SaveSchemeFile(none.list, CString(dir("new.sch").c_str())), 0);
    EXPECT_FALSE(std::filesystem::exists(dir("new.sch")));
    WriteFileBytes(dir("kept.sch"), "previous");
    // An empty list leaves an existing file as it was; the save does not truncate or replace it.
    EXPECT_EQ(SaveSchemeFile(none.list, CString(dir("kept.sch").c_str())), 0);
    EXPECT_EQ(ReadFileBytes(dir("kept.sch")), "previous");
}

TEST(SchemeFile, MissingFileIsReportedAndGivesZero) {
    TempDir dir;
    afxtest::Session s;
    Strict(s);
    // The session expects a message box answered with IDOK. Verify at the end confirms that it was
    // shown.
    s.ExpectMessageBox("", IDOK);
    OwnedThemes read;
    EXPECT_EQ(ReadSchemeFile(CString(dir("none.sch").c_str()), read.list), 0);
    EXPECT_TRUE(read.list.IsEmpty());
    EXPECT_TRUE(s.Verify());
}

TEST(SchemeFile, CorruptFilesRaiseAndLeaveTheCallersThemes) {
    const Bytes body = ThemeBody("T");
    const Bytes theme = ByteBuilder().bytes(ClassTag("CGeoTheme")).bytes(body).get();
    const Bytes good = ByteBuilder().w(1).bytes(theme).get();
    // Each case pairs the file bytes with the m_cause the read must raise. In "the same theme
    // twice", the trailing w(2) refers back to object index 2, which is the theme already read.
    // The large count form is the 0xFFFF marker followed by a DWORD count.
    struct Case {
        const char* what;
        Bytes data;
        int cause;
    } cases[] = {
        {"count beyond the data", ByteBuilder().w(2).bytes(theme).get(), CArchiveException::endOfFile},
        {"count smaller than the data", ByteBuilder().w(0).bytes(theme).get(), CArchiveException::badIndex},
        {"large count form", ByteBuilder().w(0xFFFF).dw(0x7FFFFFFF).bytes(theme).get(), CArchiveException::endOfFile},
        {"unknown class", ByteBuilder().w(1).bytes(ClassTag("CGeoThemX")).bytes(body).get(), CArchiveException::badClass},
        {"feature class instead of a theme", ByteBuilder().w(1).bytes(ClassTag("CGeoGClass")).get(), CArchiveException::badClass},
        {"null theme", ByteBuilder().w(1).w(0).get(), CArchiveException::badIndex},
        {"the same theme twice", ByteBuilder().w(2).bytes(theme).w(2).get(), CArchiveException::badIndex},
    };
    TempDir dir;
    const std::string path = dir("bad.sch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One path is rewritten for each case. Each read starts with a fresh list that holds only
        // "old", so that list is the only thing that can show a partial load.
        WriteFileBytes(path, AsString(c.data));
        OwnedThemes read;
        read.list.AddTail(MakeTheme("old"));
        try {
            ReadSchemeFile(CString(path.c_str()), read.list);
            ADD_FAILURE() << "no exception";
        } catch (CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        EXPECT_EQ(Names(read.list), std::vector<std::string>{"old"});
    }
    // Every truncation of a good file (other than to nothing) is refused the same way.
    int loaded = 0;
    // The loop cuts the good file to every length from 1 up to one byte short of its full size. A
    // cut file counts as loaded if the read returns without throwing or leaves any theme in its
    // empty list. Either outcome fails the test.
    for (size_t n = 1; n < good.size(); ++n) {
        WriteFileBytes(path, AsString(Bytes(good.begin(), good.begin() + n)));
        OwnedThemes read;
        try {
            ReadSchemeFile(CString(path.c_str()), read.list);
            ++loaded;
        } catch (CArchiveException&) {
        }
        if (!read.list.IsEmpty()) ++loaded;
    }
    EXPECT_EQ(loaded, 0);
}

TEST(SchemeFile, FailedSaveIsReportedAndKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir("s.sch");
    WriteFileBytes(path, "previous scheme");
    OwnedThemes themes;
    themes.list.AddTail(MakeTheme("T"));
    // The first theme is written whole and the second fails partway through. The save therefore
    // breaks after real data has already been produced.
    themes.list.AddTail(new CHalfWrittenTheme);
    afxtest::Session s;
    Strict(s);
    s.ExpectMessageBox("", IDOK);
    // The failed save returns 0, and the message box it shows is checked by Verify below.
    EXPECT_EQ(SaveSchemeFile(themes.list, CString(path.c_str())), 0);
    EXPECT_TRUE(s.Verify());
    EXPECT_EQ(ReadFileBytes(path), "previous scheme");
    int files = 0;
    // Every directory entry except the folder lock file is counted. Only s.sch should remain,
    // holding its previous bytes.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.path().filename() != CFolderLock::FileName();  // the folder's saves share a lock file
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(SchemeFile, LayerListSavesTheVectorLayersThemesUnderTheLayerNames) {
    TempDir dir;
    std::unique_ptr<CGeoTheme> theme(MakeTheme("schema"));
    // Both vector layers share one theme named "schema". The themes read back carry the layer
    // names, not the theme's own name.
    std::unique_ptr<CGeoVectorLayer> roads(CreateVectorLayer(nullptr, theme.get(), "\xB5\xC0\xC2\xB7", "", 0));
    std::unique_ptr<CGeoVectorLayer> rivers(CreateVectorLayer(nullptr, theme.get(), "rivers", "", 0));
    // A plain CGeoLayer is not a vector layer, so the save skips it and only two themes are
    // written.
    CGeoLayer plain;
    CTypedPtrList<CObList, CGeoLayer*> layers;
    layers.AddTail(roads.get());
    layers.AddTail(&plain);
    layers.AddTail(rivers.get());
    // This overload takes the path first and the layer list second.
    ASSERT_EQ(SaveSchemeFile(CString(dir("l.sch").c_str()), layers), 1);
    OwnedThemes read;
    ASSERT_EQ(ReadSchemeFile(CString(dir("l.sch").c_str()), read.list), 1);
    EXPECT_EQ(Names(read.list), (std::vector<std::string>{"\xB5\xC0\xC2\xB7", "rivers"}));
    EXPECT_EQ(read.list.GetHead()->GetGCCount(), 1);

    CTypedPtrList<CObList, CGeoLayer*> noVector;
    noVector.AddTail(&plain);
    // A list with no vector layers saves nothing: it returns 0 and creates no file.
    EXPECT_EQ(SaveSchemeFile(CString(dir("n.sch").c_str()), noVector), 0);
    EXPECT_FALSE(std::filesystem::exists(dir("n.sch")));
}
