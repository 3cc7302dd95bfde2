// The raster property dialogs driven as a person would, opened through the objects' EditProperties:
// the image's fields, its refusals and reset and what OK writes back; the mosaic line's read-only list.
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"
#include "support/UiFixtures.h"
#include "raster/GeoMosaicPLine.h"
#include "ui/MosaicLinePropertyDlg.h"

#include <afx/afxtest.h>

#include <gtest/gtest.h>

#include <string>

namespace {

afxtest::Session* Strict(afxtest::Session& s) {
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    return &s;
}


}  // namespace

// The image's own dialog is checked field by field, then only the X resolution and the name are
// edited before OK.
TEST(ImagePropertyDlg, ShowsTheImageAndAppliesWhatChanged) {
    tagRasterParameter p = fixtures::ScannedImageParameter();
    CGeoImage image(40, 30, 8, 0, 30, p);
    image.SetObjectName("影像");
    afxtest::Session s;
    Strict(s);
    s.ExpectDialog(2001, [](CDialog& d) {
        EXPECT_EQ(afxtest::Text(&d), "图像属性");
        EXPECT_EQ(afxtest::Text(d, 1001), "影像");
        EXPECT_EQ(afxtest::Text(d, 1003), "40");
        EXPECT_EQ(afxtest::Text(d, 1004), "30");
        EXPECT_EQ(afxtest::Text(d, 1005), "400");  // truncated
        EXPECT_EQ(afxtest::Text(d, 1006), "300");
        EXPECT_EQ(afxtest::Text(d, 1007), "50000");
        // The typed 600 ends up in the X resolution, while the Y resolution keeps the 300 it
        // showed.
        afxtest::Type(d, 1005, "600");
        afxtest::Type(d, 1001, "影像甲");
        afxtest::Ok(d);
    });
    // OK with edits makes EditProperties return 1.
    EXPECT_EQ(image.EditProperties(0, 0, nullptr), 1);
    EXPECT_TRUE(s.Verify());
    EXPECT_DOUBLE_EQ(image.GetRasterParameter().m_dXResolution, 600.0);
    EXPECT_DOUBLE_EQ(image.GetRasterParameter().m_dYResolution, 300.0);
    EXPECT_EQ(image.GetObjectName(), CString("影像甲"));
}

// What OK changes is an unsaved change of the image's layer; a Cancel leaves the layer's flag as it was,
// a change made before included.
TEST(ImagePropertyDlg, OkMarksTheLayerModifiedAndCancelClearsNothing) {
    // Four runs, one for each pairing of the layer's starting flag and the way the dialog is
    // closed; the expected flag afterwards is the starting flag or OK.
    for (bool before : {false, true})
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(before ? "modified before" : "saved before") + (ok ? ", OK" : ", Cancel"));
            CGeoImageLayer layer;
            tagRasterParameter p = fixtures::ScannedImageParameter();
            auto* image = new CGeoImage(40, 30, 8, 0, 30, p);
            // The image belongs to a layer here, so its dialog's OK has a layer flag to set.
            ASSERT_TRUE(layer.Add(image));
            // Set after Add, so the run starts from exactly the chosen flag, whatever Add did to
            // it.
            layer.Modified(before);
            afxtest::Session s;
            Strict(s);
            s.ExpectDialog(2001, [ok](CDialog& d) {
                afxtest::Type(d, 1001, "影像乙");
                if (ok)
                    afxtest::Ok(d);
                else
                    afxtest::Cancel(d);
            });
            EXPECT_EQ(image->EditProperties(0, 0, nullptr), ok ? 1 : 0);
            EXPECT_TRUE(s.Verify());
            EXPECT_EQ(layer.IsModified() != 0, before || ok);
        }
}

// The first session sees a refused value, a name cut to the field's limit and a reset to the
// opened values; the second session sees a Cancel; the checks after both show the image unchanged.
TEST(ImagePropertyDlg, ResetRefusalsAndCancelChangeNothing) {
    tagRasterParameter p = fixtures::ScannedImageParameter();
    CGeoImage image(40, 30, 8, 0, 30, p);
    image.SetObjectName("影像");
    {
        afxtest::Session s;
        Strict(s);
        s.ExpectDialog(2001, [](CDialog& d) {
            afxtest::Type(d, 1007, "50");  // below 100: refused, the dialog stays
            // OK with a refused scale leaves the dialog open, so typing can go on in the same
            // dialog.
            afxtest::Ok(d);
            EXPECT_FALSE(d.IsEnded());
            afxtest::Type(d, 1001, "一个超过二十个字符的很长的名字");  // more than 20 bytes: the field stops at 20
            EXPECT_LE(afxtest::Text(d, 1001).size(), 20u);
            afxtest::Type(d, 1007, "25000");
            afxtest::Click(d, 1008);  // back to what the dialog opened with
            EXPECT_EQ(afxtest::Text(d, 1001), "影像");
            EXPECT_EQ(afxtest::Text(d, 1007), "50000");
            afxtest::Ok(d);
        });
        s.ExpectMessageBox("", IDOK);
        // After the reset and OK the call still returns 0.
        EXPECT_EQ(image.EditProperties(0, 0, nullptr), 0);
        EXPECT_TRUE(s.Verify());
    }
    {
        afxtest::Session s;
        Strict(s);
        s.ExpectDialog(2001, [](CDialog& d) {
            afxtest::Type(d, 1006, "150");
            afxtest::Cancel(d);
        });
        // Cancel returns 0 and discards the Y resolution typed just before.
        EXPECT_EQ(image.EditProperties(0, 0, nullptr), 0);
        EXPECT_TRUE(s.Verify());
    }
    EXPECT_EQ(image.GetRasterParameter().m_nScale, 50000);
    EXPECT_DOUBLE_EQ(image.GetRasterParameter().m_dYResolution, 300.0);
    EXPECT_EQ(image.GetObjectName(), CString("影像"));
}

// Two points and both node names are set on a line that belongs to no layer, so the dialog's layer
// field should stay empty.
TEST(MosaicLinePropertyDlg, ListsTheMosaicPoints) {
    CGeoMosaicPLine line;
    line.AddPoint(10.5, 20.25, 1000.0, 2000.125);
    line.AddPoint(30.0, 40.0, 3000.5, 4000.0);
    line.SetHeadNodeName("N1");
    line.SetTailNodeName("N2");
    afxtest::Session s;
    Strict(s);
    s.ExpectDialog(2014, [](CDialog& d) {
        EXPECT_EQ(afxtest::Text(&d), "接边线属性");
        EXPECT_EQ(afxtest::Text(d, 1002), "");  // in no layer
        EXPECT_EQ(afxtest::Text(d, 1003), "N1");
        EXPECT_EQ(afxtest::Text(d, 1004), "N2");
        // The point count shown is 2, and the list has one row per point with its index in column
        // 0 from 0.
        EXPECT_EQ(afxtest::Text(d, 1005), "2");
        auto& dlg = static_cast<CMosaicLinePropertyDlg&>(d);
        CListCtrl& list = dlg.m_ListCtrl;
        EXPECT_EQ(list.GetColumnCount(), 5);
        EXPECT_EQ(list.GetExtendedStyle() & 0x21u, 0x21u);
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetItemText(0, 0), CString("0"));
        // Coordinates are shown with three decimals, for example 10.5 as "10.500" and 2000.125 as
        // "2000.125".
        EXPECT_EQ(list.GetItemText(0, 1), CString("10.500"));
        EXPECT_EQ(list.GetItemText(0, 2), CString("20.250"));
        EXPECT_EQ(list.GetItemText(0, 4), CString("2000.125"));
        EXPECT_EQ(list.GetItemText(1, 3), CString("3000.500"));
        afxtest::Ok(d);
    });
    // OK on the read-only dialog still makes EditProperties return 1.
    EXPECT_EQ(line.EditProperties(0, 0, nullptr), 1);
    EXPECT_TRUE(s.Verify());
}
