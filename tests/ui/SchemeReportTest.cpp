// The scheme report: the whole text of a small scheme, the centring of the title, the save dialog and
// Notepad, and the layer-list form.
#include "ui/SchemeReport.h"

#include "core/GeoVectorLayer.h"
#include "support/PlantedLinks.h"
#include "support/TempDir.h"

#include <afx/afxtest.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

// Builds a field description from the name, type, size, default and required flag that fill the
// field table's last five columns; for example, ID with dbLong and size 6 becomes the row "ID |
// 长整数 | 6 | (empty) | 否".
CDaoFieldInfo Field(const char* name, short type, LONG size, const char* def, BOOL required) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    f.m_strDefaultValue = def;
    f.m_bRequired = required;
    return f;
}

// Layer 交通 with a common field ID, a directed line class 道路 [10] with one required text field, a
// scale range and elevations, and an annotation class 注记 [20] without fields.
CGeoTheme* MakeTheme() {
    // The theme is returned as a raw pointer, and each test settles its owner: the scheme's theme
    // list in one test and a unique_ptr in another.
    auto* theme = new CGeoTheme;
    theme->SetName("交通");
    theme->AddField(Field("ID", dbLong, 6, "", FALSE), -2);
    CGeoGClass road;
    road.SetGCID(10);
    road.SetGCName("道路");
    // These type bits are what the report shows as "√线状地物(有向)" together with crosses on the point
    // and annotation kinds.
    road.SetType(GCT_LINE | GCT_LINE_DIRECTED | GCT_GIS_DATA);
    // This range appears in the report as "√限制在1:500到1:10000比例尺范围内显示".
    road.SetMinMaxScale(500, 10000);
    road.ValidElevation(1);
    road.AddField(Field("名称", dbText, 20, "无", TRUE), -2);
    theme->AddGC(road, -2);
    CGeoGClass anno;
    anno.SetGCID(20);
    anno.SetGCName("注记");
    anno.SetType(GCT_ANNO | GCT_GIS_DATA);
    // The annotation class's font size appears in the report as "字宽:30,字高:40".
    anno.SetFontSize(30, 40);
    theme->AddGC(anno, -2);
    return theme;
}

// Every line, the last and empty ones included, ends in CRLF, so the expected text ends in "\r\n"
// just as the written file does.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

std::string Sp(int n) { return std::string(n, ' '); }

// The layer part of the report for MakeTheme at indent 0.
std::vector<std::string> ThemeLines() {
    // Each rule is 63 dashes, the same width as the table rows: an outer bar, 61 inner characters
    // and another outer bar.
    const std::string rule8 = Sp(8) + "-" + std::string(61, '-') + "-";
    const std::string rule16 = Sp(16) + "-" + std::string(61, '-') + "-";
    const std::string head = "| 字段号 |  字段名  | 字段类型 | 字段长度 | 缺省值 | 必填字段 |";
    const std::string mid = "|" + std::string(61, '-') + "|";
    return {
        "★ [交通]层",
        "    层属属性[共1个]",
        rule8,
        Sp(8) + head,
        Sp(8) + mid,
        Sp(8) + "| 1.     | ID       |  长整数  |    6     |        |    否    |",
        rule8,
        "",
        "    地物类[共2个]",
        "        ▲ 道路 [10]",
        "            类属属性[共1个]",
        rule16,
        Sp(16) + head,
        Sp(16) + mid,
        Sp(16) + "| 1.     | 名称     |   文本   |    20    |   无   |    是    |",
        rule16,
        "",
        "            几何特征:    ×点状地物(无向)    √线状地物(有向)    ×注记地物",
        "            √限制在1:500到1:10000比例尺范围内显示",
        "            √需要高程值",
        "",
        "        ▲ 注记 [20]",
        "            类属属性[无]",
        "",
        "            几何特征:    ×点状地物(无向)    ×线状地物(无向)    √注记地物(字宽:30,字高:40)",
        "            ×不限制显示比例尺",
        "            ×不需要高程值",
        "",
    };
}

// Records what the save dialog offered and answers with a path.
class FileDialogProbe : public CUserDriver {
public:
    // Dialogs shown while the probe lives come to it, because it registers itself on construction
    // and clears the driver when destroyed.
    explicit FileDialogProbe(std::string answer) : m_answer(std::move(answer)) { AfxSetUserDriver(this); }
    ~FileDialogProbe() override { AfxSetUserDriver(nullptr); }
    int OnMessageBox(const CString&, UINT, UINT) override { return IDOK; }
    int OnFileDialog(CFileDialog& dlg, CString& rPathName) override {
        // Records six facts as text: the dialog kind, title, default extension, initial file name,
        // filter and flags, with the flags as a decimal number.
        m_seen = {dlg.IsOpenDialog() ? "open" : "save", dlg.GetTitle().str(), dlg.GetDefExt().str(),
                  dlg.GetInitialFileName().str(), dlg.GetFilter().str(), std::to_string(dlg.m_ofn.Flags)};
        // An empty answer cancels the dialog, and WriteSchemeToFile then returns 0.
        if (m_answer.empty()) return IDCANCEL;
        rPathName = m_answer.c_str();
        return IDOK;
    }
    std::vector<std::string> m_seen;

private:
    std::string m_answer;
};

}  // namespace

TEST(SchemeReport, SchemeReportTextAndNotepad) {
    TempDir dir;
    CScheme scheme;
    // The report prints this path in upper case and takes the scheme's name 道路 from the file name
    // without its extension.
    scheme.m_strPath = "d:\\maps\\道路.sch";
    scheme.m_lstThemes.AddTail(MakeTheme());
    // Clearing the log first makes the later count cover only the Notepad launch caused by this
    // write.
    win32::ClearWinExecLog();
    const std::string path = dir("r.txt");
    ASSERT_EQ(WriteSchemeToFile(&scheme, CString(path.c_str())), 1);

    // With the other test's count of 2n + 9 bytes for the title, 道路 gives 13 bytes and (80 - 13) /
    // 2 = 33 leading spaces.
    std::vector<std::string> expect = {
        std::string(80, '='),
        Sp(33) + "道路方案报告",
        std::string(80, '='),
        "对应方案文件:[D:\\MAPS\\道路.SCH]",
        "",
        "方案名: 道路 [共1层]",
    };
    for (const std::string& l : ThemeLines()) expect.push_back(l);
    EXPECT_EQ(ReadFileBytes(path), Lines(expect));

    // Exactly one launch is expected: Notepad opening the written file, shown normally.
    ASSERT_EQ(win32::GetWinExecLog().size(), 1u);
    EXPECT_EQ(win32::GetWinExecLog()[0].commandLine, "notepad.exe " + path);
    EXPECT_EQ(win32::GetWinExecLog()[0].nCmdShow, static_cast<UINT>(SW_SHOWNORMAL));
}

TEST(SchemeReport, TitleIsCentredUnlessItFillsTheLine) {
    const struct {
        int chineseChars;  // of the scheme's name
        int indent;
    } cases[] = {{1, 34}, {34, 1}, {35, 0}, {36, 0}};  // title bytes: 2n + 8 + 1 ("方案报告\n")
    TempDir dir;
    for (const auto& c : cases) {
        std::string name;
        for (int i = 0; i < c.chineseChars; ++i) name += "图";
        CScheme scheme;
        scheme.m_strPath = CString(("c:\\" + name + ".sch").c_str());
        ASSERT_EQ(WriteSchemeToFile(&scheme, CString(dir("t.txt").c_str())), 1);
        const std::string text = ReadFileBytes(dir("t.txt"));
        // The title line starts at byte 82, after the first 80 '=' characters and their CRLF.
        const size_t start = 82, end = text.find("\r\n", start);
        EXPECT_EQ(text.substr(start, end - start), Sp(c.indent) + name + "方案报告") << c.chineseChars;
    }
}

TEST(SchemeReport, SaveDialogOffersTheSchemesTextFile) {
    TempDir dir;
    CScheme scheme;
    scheme.m_strPath = "d:\\maps\\道路.sch";
    {
        // The probe is scoped to this block so that it is gone before the second probe registers.
        FileDialogProbe probe("");
        EXPECT_EQ(WriteSchemeToFile(&scheme), 0);
        // The offered name is the scheme's path with ".txt" in place of ".sch", keeping the path's
        // lower case, unlike the report header.
        EXPECT_EQ(probe.m_seen, (std::vector<std::string>{"save", "输出方案", "txt", "d:\\maps\\道路.txt",
                                                          "文本文件(*.txt)|*.txt||",
                                                          std::to_string(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT)}));
    }
    FileDialogProbe probe(dir("chosen.txt"));
    EXPECT_EQ(WriteSchemeToFile(&scheme), 1);
    EXPECT_TRUE(std::filesystem::exists(dir("chosen.txt")));
}

TEST(SchemeReport, LayerListReportHasNoTitleBlock) {
    TempDir dir;
    std::unique_ptr<CGeoTheme> theme(MakeTheme());
    std::unique_ptr<CGeoVectorLayer> layer(CreateVectorLayer(nullptr, theme.get(), "交通", "", 0));
    // A plain layer adds nothing to the report, so only the vector layer's part is written, with
    // no title block.
    CGeoLayer plain;
    CTypedPtrList<CObList, CGeoLayer*> layers;
    layers.AddTail(&plain);
    layers.AddTail(layer.get());
    ASSERT_EQ(WriteSchemeToFile(CString(dir("l.txt").c_str()), layers), 1);
    EXPECT_EQ(ReadFileBytes(dir("l.txt")), Lines(ThemeLines()));

    CTypedPtrList<CObList, CGeoLayer*> none;
    none.AddTail(&plain);
    // A list with no vector layer yields 0 and creates no file.
    EXPECT_EQ(WriteSchemeToFile(CString(dir("n.txt").c_str()), none), 0);
    EXPECT_FALSE(std::filesystem::exists(dir("n.txt")));
}

TEST(SchemeReport, UncreatableFileIsReported) {
    TempDir dir;
    CScheme scheme;
    afxtest::Session s;
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    // Only one message box is expected, and Notepad must not be launched when the file cannot be
    // created.
    s.ExpectMessageBox("", IDOK);
    win32::ClearWinExecLog();
    EXPECT_EQ(WriteSchemeToFile(&scheme, CString(dir("no/such/folder.txt").c_str())), 0);
    EXPECT_TRUE(s.Verify());
    EXPECT_TRUE(win32::GetWinExecLog().empty());
}

// The report's name is easy to guess (the scheme's own, with ".txt"): a link found there, to the user's
// file or a hard link to it, is replaced by the report, never written through.
TEST(SchemeReport, ALinkAtTheReportsNameIsReplacedNotWrittenThrough) {
    TempDir dir;
    testsupport::PlantedLinks links;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        links.PlantAt(dir(name));
        CScheme scheme;
        scheme.m_strPath = "d:\\maps\\roads.sch";
        win32::ClearWinExecLog();
        EXPECT_EQ(WriteSchemeToFile(&scheme, CString(dir(name).c_str())), 1) << name;
        EXPECT_NE(ReadFileBytes(dir(name)).find("ROADS.SCH"), std::string::npos) << name;
        struct stat st;
        // lstat does not follow links, so a regular file with one link shows that the name now
        // holds its own file and is neither a symbolic link nor a hard link.
        ASSERT_EQ(::lstat(dir(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << name;
    }
    // The planted links' targets must be unchanged after all three writes.
    EXPECT_TRUE(links.NothingWrittenThrough());
}
