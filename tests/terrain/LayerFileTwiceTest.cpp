// One raster layer file opened twice in a map (an image layer, a DEM layer): after a save every layer of
// that file holds what was saved, and an edit in the other one then saves too.
#include "DemFixtures.h"
#include "../raster/ImageFixtures.h"
#include "support/MapDocument.h"
#include "support/TempDir.h"

#include "core/GeoMap.h"
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"
#include "terrain/GeoDEMLayer.h"

#include <afx/WinApp.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The file names of the layer's objects, in order.
std::vector<std::string> ObjectFiles(CGeoLayer* layer) {
    std::vector<std::string> files;
    const CObList& list = static_cast<CGeoRasterLayer*>(layer)->GetObjectList();
    for (POSITION p = list.GetHeadPosition(); p;)
        files.push_back(static_cast<CGeoRasterObject*>(list.GetNext(p))->GetFileName().str());
    return files;
}

}  // namespace

TEST(LayerFileTwice, EveryLayerOfTheFileReadsTheSaveAndItsOwnEditThenSaves) {
    struct Case {
        const char* name;
        std::function<CGeoRasterLayer*()> makeLayer;
        // A raster file made in the folder under that name, and an object of the layer's kind read from it.
        std::function<CGeoRasterObject*(const std::string& file)> makeObject;
    };
    const Case cases[] = {
        {"image",
         [] { return CreateImageLayer(nullptr, "影像", "", 1, 0); },
         [](const std::string& file) -> CGeoRasterObject* {
             if (!imagefixtures::WriteGreyTiff(file + ".tif", 8, 6, [](int x, int y) { return x * 10 + y; }))
                 return nullptr;
             auto image = std::make_unique<CGeoImage>();
             if (!image->LoadRasterFile((file + ".tif").c_str())) return nullptr;
             return image.release();
         }},
        {"DEM",
         [] {
             CGeoDEMLayer* layer = CreateDemLayer(CRect(), "地形", "", 1, 0);
             layer->SetUnit(6);
             return layer;
         },
         [](const std::string& file) -> CGeoRasterObject* {
             auto dem = demtest::MakeDemFn(3, 2, [](int c, int r) { return c + r; }, 0, 20, 10.0, 0.1);
             if (!dem->SaveAsGrd((file + ".grd").c_str())) return nullptr;
             auto owned = std::make_unique<CGeoDEM>(nullptr, CString(""));
             if (!owned->LoadRasterFile((file + ".grd").c_str())) return nullptr;
             return owned.release();
         }},
    };
    AfxSetUserDriver(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir{"corvane-twice-raster"};
        const std::string lyr = dir("layer.LYR"), doc = dir("world.map");
        const auto add = [&](CGeoLayer* layer, const char* file) {
            CGeoRasterObject* object = c.makeObject(dir(file));
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(layer->Add(object), 1);
        };
        {
            CGeoMap map;
            CGeoRasterLayer* layer = c.makeLayer();
            map.AddLayer(layer, -1);
            add(layer, "a");
            ASSERT_EQ(map.SaveLayer(layer, lyr.c_str()), 1);
        }
        CGeoMap map;
        CGeoLayer* one = map.LoadLayer(lyr.c_str());
        CGeoLayer* two = map.LoadLayer(lyr.c_str());
        ASSERT_TRUE(one && two);
        map.AddLayer(one, -1);
        map.AddLayer(two, -1);
        const auto bothHold = [&](const std::vector<std::string>& files) {
            for (CGeoLayer* layer : {one, two}) {
                EXPECT_EQ(ObjectFiles(layer), files);
                EXPECT_FALSE(layer->IsModified());
            }
        };
        const auto loadsWith = [&](const std::vector<std::string>& files) {
            CGeoMap again;
            ASSERT_TRUE(testsupport::LoadMapDocument(again, doc));
            ASSERT_EQ(again.GetLayerCount(), 2);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(ObjectFiles(again.FindLayer(i)), files) << i;
        };
        const auto fileOf = [&](const char* file) { return dir(file) + (c.name[0] == 'i' ? ".tif" : ".grd"); };
        const std::string a = fileOf("a"), b = fileOf("b"), d = fileOf("d");

        // The second gains an object; the map's save writes the file from it, and the first reads it.
        add(two, "b");
        AfxClearMessageLog();
        ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
        bothHold({a, b});
        loadsWith({a, b});

        // The first, which did not write, now loses one: saved through the map and through SaveLayer.
        auto* first = static_cast<CGeoAccessorialObject*>(static_cast<CGeoRasterLayer*>(one)->GetObjectList().GetHead());
        ASSERT_EQ(one->Delete(first, 0), 1);
        CGeoObject::Remove(first);
        ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
        bothHold({b});
        loadsWith({b});
        add(two, "d");
        ASSERT_EQ(map.SaveLayer(two, ""), 1);
        bothHold({b, d});
        loadsWith({b, d});
        EXPECT_TRUE(AfxGetMessageLog().empty()) << AfxGetMessageLog().front().text.str();
    }
}

// A layer of the file that cannot read the save (here a DEM layer given an image layer's file name: the
// file holds another kind of layer) is said, naming it and the file, and keeps what it holds; the save
// stands.
TEST(LayerFileTwice, ALayerThatCannotReadTheSaveIsSaidAndKeepsWhatItHolds) {
    AfxSetUserDriver(nullptr);
    testsupport::TempDir dir{"corvane-twice-other"};
    const std::string lyr = dir("layer.LYR"), doc = dir("world.map");
    ASSERT_TRUE(imagefixtures::WriteGreyTiff(dir("a.tif"), 8, 6, [](int x, int y) { return x + y; }));
    auto dem = demtest::MakeDemFn(3, 2, [](int c, int r) { return c + r; }, 0, 20, 10.0, 0.1);
    ASSERT_EQ(dem->SaveAsGrd(dir("d.grd").c_str()), 1);
    CGeoMap map;
    {
        CGeoImageLayer* images = CreateImageLayer(nullptr, "影像", "", 1, 0);
        map.AddLayer(images, -1);
        ASSERT_EQ(map.SaveLayer(images, lyr.c_str()), 1);
        auto image = std::make_unique<CGeoImage>();
        ASSERT_EQ(image->LoadRasterFile(dir("a.tif").c_str()), 1);
        ASSERT_EQ(images->Add(image.release()), 1);
    }
    CGeoDEMLayer* heights = CreateDemLayer(CRect(), "地形", lyr.c_str(), 1, 0);
    heights->SetUnit(6);
    auto grid = std::make_unique<CGeoDEM>(nullptr, CString(""));
    ASSERT_EQ(grid->LoadRasterFile(dir("d.grd").c_str()), 1);
    ASSERT_EQ(heights->Add(grid.release()), 1);
    heights->Modified(0);
    map.AddLayer(heights, -1);

    AfxClearMessageLog();
    EXPECT_FALSE(testsupport::SaveMapDocument(map, doc));  // said, yet saved
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    const std::string said = AfxGetMessageLog().front().text.str();
    EXPECT_NE(said.find("未能从图层文件"), std::string::npos) << said;
    EXPECT_NE(said.find("地形"), std::string::npos) << said;
    EXPECT_NE(said.find(lyr), std::string::npos) << said;
    EXPECT_EQ(ObjectFiles(heights), std::vector<std::string>{dir("d.grd")});
    CGeoMap again;
    AfxClearMessageLog();
    ASSERT_TRUE(testsupport::LoadMapDocument(again, doc));
    ASSERT_EQ(again.GetLayerCount(), 2);
    EXPECT_EQ(ObjectFiles(again.FindLayer(0)), std::vector<std::string>{dir("a.tif")});
}
