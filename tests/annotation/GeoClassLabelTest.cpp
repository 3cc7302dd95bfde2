// Attribute-label settings and label-set files: template scanning, the setters' limits, the records
// and their version gates, and the collections' add rules.
#include "annotation/GeoClassLabel.h"

#include <afx/WinApp.h>
#include <afx/afx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies the names GetFieldList reports, in its order, into a vector so a whole list can be
// compared with one EXPECT_EQ.
std::vector<CString> Names(const CGeoClassLabel& label) {
    CStringArray names;
    label.GetFieldList(names);
    std::vector<CString> out;
    for (int i = 0; i < names.GetSize(); ++i) out.push_back(names[i]);
    return out;
}

// Serializes obj into a memory file and returns the bytes. The archive is closed inside its own
// scope so that its buffer reaches the file before Data() reads it.
std::vector<BYTE> Store(CObject& obj) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        obj.Serialize(ar);
        ar.Close();
    }
    return file.Data();
}

// Reads bytes back into obj through a loading archive; the archive ends when it goes out of scope.
void LoadInto(const std::vector<BYTE>& bytes, CObject& obj) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    obj.Serialize(ar);
}

// The process id in the name keeps test processes running at the same time from sharing one file.
std::string TempPath(const char* name) {
    return std::string("/tmp/corvane_label_") + std::to_string(getpid()) + "_" + name;
}

CGeoClassLabel Label(UINT id, const char* format) {
    CGeoClassLabel l;
    l.SetClassID(id);
    l.SetFormat(format);
    return l;
}

}  // namespace

// Fields come from %...% pairs. In "%NAME%\%C%H%", NAME closes first, then the backslash escapes
// the next '%', so "C" is plain text and "%H%" gives H. An unclosed "%OPEN" gives no field.
TEST(GeoClassLabel, TemplateNames) {
    struct Case {
        const char* format;
        std::vector<CString> names;
    } cases[] = {
        {"%NAME%\\%C%H%", {"NAME", "H"}},                    // the escaped '%' opens nothing
        {"%A%\x95\x5C%B%", {"A", "B"}},                       // a 0x5C trail byte escapes nothing
        {"高程%高程%米", {"高程"}},
        {"%OPEN", {}},
    };
    // The format is streamed so a failure shows which case broke.
    for (const Case& c : cases) EXPECT_EQ(Names(Label(1, c.format)), c.names) << c.format;
    // copies rebuild the names from the template
    CGeoClassLabel a = Label(1, "%X%-%Y%");
    CGeoClassLabel b(a);
    EXPECT_EQ(Names(b), (std::vector<CString>{"X", "Y"}));
}

// An out-of-range line node (7) falls back to LINENODE_FIRST. Precision 12 becomes 3, while 10 is
// kept.
TEST(GeoClassLabel, SetterLimitsAndFlatView) {
    CGeoClassLabel l;
    l.SetLinePoint(static_cast<LINENODE>(7));
    EXPECT_EQ(l.GetLinePoint(), LINENODE_FIRST);
    l.SetLinePoint(LINENODE_BOTH);
    EXPECT_EQ(l.GetLinePoint(), LINENODE_BOTH);
    l.SetPrecision(12);
    EXPECT_EQ(l.GetPrecision(), 3);
    l.SetPrecision(10);
    EXPECT_EQ(l.GetPrecision(), 10);
    EXPECT_EQ(l.IsLabelLine() + l.IsLabelPoint() + l.IsLabelPoly() + l.GetFormatStyle(), 4);  // flags 0x0F

    // Writing the whole type back sets several things at once: the character size fills both
    // height and width (44), transparency sets text flag 0x80 in the view, the width reaches the
    // format, and flags 0x04 leave point labels on and line labels off.
    tagATTRILABELTYPE t = l.GetAttributeLabelType();
    t.m_nCharSize = 44;
    t.m_bTransparent = 1;
    t.m_fFenShuWidth = 2.5f;
    t.m_dwFlags = 0x04;
    l.SetAttributeLabelType(t);
    int h = 0, w = 0;
    l.GetCharSize(h, w);
    EXPECT_EQ(h, 44);
    EXPECT_EQ(w, 44);
    EXPECT_TRUE(l.GetGeoView().m_dwTextFlags & 0x80);
    EXPECT_EQ(l.GetGeoFor().fen_shu_width, 2.5f);
    EXPECT_EQ(l.IsLabelPoint(), 1);
    EXPECT_EQ(l.IsLabelLine(), 0);
}

// The offsets follow from the layout. The id takes bytes 0-3 and "A" takes 4-5. Offset (3, 9) sits
// at 6 and 10, inside the five ints at 6-25. Precision is byte 26 and the version float is at 27.
// The vertical offsets (4, 8) are at 31 and 35. The format ints run from 39 (hor 11) to 51
// (fen_ver 14), and the float 1.5 is at 55.
TEST(GeoClassLabel, RecordLayoutAndRoundTrip) {
    CGeoClassLabel l = Label(5, "A");
    l.SetOffset(3, 9);
    l.SetOffset2(4, 8);
    tagGEOFORMAT f;
    f.hor = 11;
    f.ver = 12;
    f.fen_hor = 13;
    f.fen_ver = 14;
    f.fen_shu_width = 1.5f;
    l.SetGeoFor(f);
    l.SetItalicAngle(120.0f);
    std::vector<BYTE> bytes = Store(l);
    // class id, "A" (2 bytes), five ints, precision byte, version, vertical offsets, then the spacing
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    EXPECT_EQ(i32(0), 5);
    EXPECT_EQ(i32(6), 3);
    EXPECT_EQ(i32(10), 9);
    EXPECT_EQ(f32(27), 1.38f);
    EXPECT_EQ(i32(31), 4);
    EXPECT_EQ(i32(39), 11);
    EXPECT_EQ(i32(51), 14);
    EXPECT_EQ(f32(55), 1.5f);

    CGeoClassLabel back;
    LoadInto(bytes, back);
    EXPECT_EQ(back.GetClassID(), 5u);
    EXPECT_EQ(back.GetFormat(), CString("A"));
    int s = 0, lim = 0;
    back.GetOffset2(s, lim);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(lim, 8);
    EXPECT_TRUE(back.GetGeoFor() == f);
    EXPECT_EQ(back.GetItalicAngle(), 120.0f);
    // A loaded label reports the version its record carried, here the current 1.38.
    EXPECT_EQ(back.GetOldVersion(), 1.38f);
}

// The record is built by hand from the first 26 bytes of a full one: id, empty format, five ints
// and precision.
TEST(GeoClassLabel, OlderRecordKeepsAbsentItems) {
    // A 1.3 record: no vertical offsets, an int width, no italic angle, no flags, no label settings.
    CGeoClassLabel source = Label(2, "");
    std::vector<BYTE> full = Store(source);
    std::vector<BYTE> old;
    auto put = [&](const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        old.insert(old.end(), b, b + n);
    };
    old.insert(old.end(), full.begin(), full.begin() + 4 + 1 + 20 + 1);  // id, "", five ints, precision
    float v = 1.3f;
    put(&v, 4);
    // In a 1.3 record the fifth spacing value is an int; 7 here must load as fen_shu_width 7.0f.
    int32_t spacing[5] = {1, 2, 3, 4, 7};
    put(spacing, 20);
    int32_t pos = 6;
    put(&pos, 4);
    // These sizes add up to 70, the offset where the field names start in the full record.
    const size_t namesAt = 4 + 1 + 20 + 1 + 4 + 8 + 20 + 4 + 4 + 4;  // in the full record
    // field names and style as the full record has them, without the label settings (27 ints)
    old.insert(old.end(), full.begin() + namesAt, full.end() - 27 * 4);

    CGeoClassLabel back;
    // These values are set before the load so the test can show that items absent from an old
    // record are left as they were.
    back.SetOffset2(5, 6);
    back.SetItalicAngle(99.0f);
    back.SetLabelPoly(0);
    LoadInto(old, back);
    int s = 0, lim = 0;
    back.GetOffset2(s, lim);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(back.GetItalicAngle(), 99.0f);
    EXPECT_EQ(back.IsLabelPoly(), 0);
    EXPECT_EQ(back.GetGeoFor().fen_shu_width, 7.0f);
    EXPECT_EQ(back.GetPositionType(), 6);
}

// Add with a class id already present replaces that entry: adding a2 keeps the size at 2, and slot
// 0 now holds "%A2%". Delete takes a class id.
TEST(GeoClassLabel, CollectionsReplaceAndAssignByKey) {
    CGeoLayerLabel layer;
    layer.SetLayerName("道路");
    CGeoClassLabel a = Label(1, "%A%"), b = Label(2, "%B%"), a2 = Label(1, "%A2%");
    layer.Add(a);
    layer.Add(b);
    layer.Add(a2);
    ASSERT_EQ(layer.GetSize(), 2);
    EXPECT_EQ(layer[0].GetFormat(), CString("%A2%"));
    layer.Delete(2);
    EXPECT_EQ(layer.FindGeoClassLabel(2), -1);

    CGeoProLabel set;
    // The set is handed a heap object, and the test deletes nothing itself.
    CGeoLayerLabel* owned = new CGeoLayerLabel(layer);
    EXPECT_EQ(set.AddGeoLayerLabel(owned), 1);
    CGeoLayerLabel replacement;
    replacement.SetLayerName("道路");
    CGeoClassLabel c = Label(3, "%C%");
    replacement.Add(c);
    // A second layer with the same name is assigned into the existing entry. The stored pointer
    // stays `owned`, so class 1 is gone and class 3 is found.
    EXPECT_EQ(set.AddGeoLayerLabel(&replacement), 1);  // assigned into the one there
    ASSERT_EQ(set.GetSize(), 1);
    EXPECT_EQ(set.GetLayerLabel(0), owned);
    CGeoClassLabel found;
    EXPECT_EQ(set.FindGeoClassLabel("道路", 3, found), 1);
    EXPECT_EQ(set.FindGeoClassLabel("道路", 1, found), 0);
    // Layer names match whole, so a prefix finds nothing.
    EXPECT_EQ(set.FindGeoLayerLabel("道"), nullptr);
    EXPECT_EQ(set.AddGeoLayerLabel(nullptr), 0);
    EXPECT_EQ(set.RemoveGeoLayerLabel("道路"), 1);
    EXPECT_EQ(set.RemoveGeoLayerLabel("道路"), 0);
}

// Three sets, each with its own layer name, class id and precision, pass through one file and each
// comes back into its own slot.
TEST(GeoClassLabel, LabelSetFileRoundTrip) {
    CGeoProLabel sets[3];
    for (int k = 0; k < 3; ++k) {
        CGeoLayerLabel layer;
        layer.SetLayerName(CString("层") + CString(std::to_string(k).c_str()));
        CGeoClassLabel l = Label(10 + k, "%NAME%");
        l.SetPrecision(k);
        layer.Add(l);
        sets[k].Add(&layer);
    }
    const std::string path = TempPath("sets.lab");
    ASSERT_EQ(WriteGeoAttributeLabel(path.c_str(), sets[0], sets[1], sets[2]), 1);
    CGeoProLabel back[3];
    ASSERT_EQ(ReadGeoAttributeLabel(path.c_str(), back[0], back[1], back[2]), 1);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(back[k].GetSize(), 1) << k;
        CGeoClassLabel l;
        ASSERT_EQ(back[k].FindGeoClassLabel(CString("层") + CString(std::to_string(k).c_str()), 10 + k, l), 1);
        EXPECT_EQ(l.GetPrecision(), k);
        EXPECT_EQ(back[k].GetOldVersion(), 1.38f);
    }
    // A label-set file of no bytes (what a save cut off by a power cut leaves) or cut short is said; a
    // missing one is a project without label sets yet.
    std::string whole;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) whole.append(buf, n);
        std::fclose(f);
    }
    const struct {
        std::string bytes;
        const char* said;
    } damaged[] = {{"", "标注文件为空: "}, {whole.substr(0, whole.size() / 2), "标注文件不完整或已损坏: "}};
    for (const auto& d : damaged) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(d.bytes.data(), 1, d.bytes.size(), f);
        std::fclose(f);
        // The log is cleared first so that the size check counts only this read's messages.
        AfxClearMessageLog();
        EXPECT_EQ(ReadGeoAttributeLabel(path.c_str(), back[0], back[1], back[2]), 0) << d.said;
        ASSERT_EQ(AfxGetMessageLog().size(), 1u) << d.said;
        EXPECT_EQ(AfxGetMessageLog()[0].text, CString(d.said) + path.c_str());
    }
    // With no file, the read returns 0 and logs nothing, and back[0] holds no layers.
    std::remove(path.c_str());
    AfxClearMessageLog();
    EXPECT_EQ(ReadGeoAttributeLabel(path.c_str(), back[0], back[1], back[2]), 0);
    EXPECT_EQ(back[0].GetSize(), 0);
    EXPECT_TRUE(AfxGetMessageLog().empty());
}

TEST(GeoClassLabel, FirstSetOfVersionOneHidesTheOthers) {
    // First set: no layer labels and no version flag; then a flagged, empty second set.
    const std::string path = TempPath("old.lab");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        // The first DWORD is the first set's layer count (0). The second carries the flag bit,
        // then comes version 1.38 and a count of 0.
        ar << static_cast<DWORD>(0) << static_cast<DWORD>(0x80000000u) << 1.38f << static_cast<DWORD>(0);
        ar.Close();
    }
    CGeoProLabel a, b, c;
    ASSERT_EQ(ReadGeoAttributeLabel(path.c_str(), a, b, c), 1);
    // The first set, lacking the flag, loads as version 1.0. The read still succeeds, and b keeps
    // its default 1.0 because the flagged bytes after it are not read.
    EXPECT_EQ(a.GetOldVersion(), 1.0f);
    EXPECT_EQ(b.GetOldVersion(), 1.0f);  // not read
    std::remove(path.c_str());
}
