// Every kind of file the library saves, put through what a save must survive: the process killed at a
// random moment of it, a disk that fills up under it, and a power cut (every file's data synced before
// the rename that publishes it, the folder synced after). Each writer saves one of two variants of its
// file; afterwards the file must load as exactly one of them, never as neither, and a save that failed
// must have said so.
#include "annotation/GeoClassLabel.h"
#include "core/GeoGClass.h"
#include "core/GeoMap.h"
#include "core/GeoTemplet.h"
#include "core/GeoTheme.h"
#include "core/GeoVectorLayer.h"
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"
#include "support/CommitSteps.h"
#include "support/MapDocument.h"
#include "support/PlantedLinks.h"
#include "support/RoadsWithRecords.h"
#include "support/TempDir.h"
#include "terrain/DemFixtures.h"
#include "terrain/GeoDEMLayer.h"
#include "ui/Scheme.h"
#include "ui/SchemeReport.h"
#include "vector/GeoPLine.h"
#include "vector/IdentifyPoints.h"

#include <afx/Document.h>
#include <afx/FileReplacement.h>
#include <brisca/NewDIB.h>
#include <afx/WinApp.h>
#include <gtest/gtest.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <win32/codepage.h>
#include <win32/filesync.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;

// A writer: save writes variant 0 or 1 at path (a file in a folder of its own) and tells whether the
// save reported success (an exception counts as a failure, its text as the message); which tells the
// variant the file(s) at path load as, -1 when they do not load as either.
struct Writer {
    std::string name;
    std::string file;
    std::function<bool(const std::string& path, int variant)> save;
    std::function<int(const std::string& path)> which;
};

// A layer saved as a host saves it: an exception out of SaveLayer is shown to the user.
bool SaveAsHost(CGeoMap& map, CGeoLayer* layer, const std::string& path) {
    try {
        return map.SaveLayer(layer, path.c_str()) == 1;
    } catch (CException& e) {
        AfxMessageBox(e.GetErrorText());
        return false;
    }
}

// ---- vector layer files and maps ----

int LayerObjects(int variant) { return variant ? 900 : 600; }

CGeoVectorLayer* MakeVectorLayer(int variant) {
    CRect bounds(0, 0, 100000, 100000);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, "roads", "", 0);
    for (int i = 0; i < LayerObjects(variant); ++i) {
        POINT pts[6];
        for (int k = 0; k < 6; ++k) pts[k] = {i * 10 + k * 3, (i * 7 + k * 11) % 100000};
        layer->Add(new CGeoPLine(6, pts, FALSE));
    }
    return layer;
}

// The layer file loaded through the map, or none when loading throws; quiet is false when loading put a
// message in the log.
std::unique_ptr<CGeoLayer> Load(CGeoMap& map, const std::string& path, bool* quiet = nullptr) {
    const size_t before = AfxGetMessageLog().size();
    std::unique_ptr<CGeoLayer> layer;
    try {
        layer.reset(map.LoadLayer(path.c_str()));
    } catch (...) {
        return nullptr;
    }
    if (quiet) *quiet = AfxGetMessageLog().size() == before;
    return layer;
}

// The variant a loaded layer file holds by its object count; -1 when it does not load.
int LayerVariant(const std::string& path) {
    CGeoMap map;
    const std::unique_ptr<CGeoLayer> layer = Load(map, path);
    auto* vector = dynamic_cast<CGeoVectorLayer*>(layer.get());
    if (!vector) return -1;
    for (int v = 0; v < 2; ++v)
        if (vector->GetObjectCount() == LayerObjects(v)) return v;
    return -1;
}

Writer LayerFileWriter() {
    return {"layer file", "roads.LYR",
            [](const std::string& path, int variant) {
                std::unique_ptr<CGeoVectorLayer> layer(MakeVectorLayer(variant));
                CGeoMap map;
                return SaveAsHost(map, layer.get(), path);
            },
            LayerVariant};
}

using testsupport::LoadMapDocument;
using testsupport::SaveMapDocument;

// The map's own record tells its save too: its name carries the variant.
CString MapName(int variant) { return variant ? "world v1" : "world v0"; }

// A map of three layer files beside it: every layer file must come from one save. (A layer that fails
// on a full disk keeps its previous file, which the new map file names; MapWithDatabases below holds
// the map's own record to the same save as its layers.)
const int kMapLayers = 3;

Writer MapWriter() {
    return {"map", "world.map",
            [](const std::string& path, int variant) {
                CGeoMap map;
                const std::string folder = path.substr(0, path.rfind('/') + 1);
                for (int i = 0; i < kMapLayers; ++i) {
                    CGeoVectorLayer* layer = MakeVectorLayer(variant);
                    layer->SetFileName((folder + "layer" + std::to_string(i) + ".LYR").c_str());
                    map.AddLayer(layer, -1);
                }
                return SaveMapDocument(map, path);
            },
            [](const std::string& path) {
                CGeoMap map;
                if (!LoadMapDocument(map, path) || map.GetLayerCount() != kMapLayers) return -1;
                auto* first = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(0));
                for (int v = 0; v < 2; ++v) {
                    if (!first || first->GetObjectCount() != LayerObjects(v)) continue;
                    for (int i = 0; i < kMapLayers; ++i) {
                        auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i));
                        if (!layer || layer->GetObjectCount() != LayerObjects(v)) return -1;
                    }
                    return v;
                }
                return -1;
            }};
}

// ---- a vector layer with its attribute database ----

// A layer in map whose every object has a record whose text names the variant: the layer file (by its
// object count) and its records must come from the same save. NULL when a record cannot be written.
CGeoVectorLayer* MakeLayerWithRecords(CGeoMap& map, int variant) {
    return testsupport::MakeRoadsWithRecords(map, LayerObjects(variant) / 10, variant ? "v1" : "v0");
}

// The variant a loaded layer and its records hold, -1 when they disagree.
int RecordsVariant(CGeoVectorLayer* vector) {
    for (int v = 0; v < 2; ++v) {
        if (vector->GetObjectCount() != LayerObjects(v) / 10) continue;
        const CString want = v ? "v1" : "v0";
        for (POSITION p = vector->m_ObjList.GetHeadPosition(); p;) {
            CGeoValueList values;
            auto* object = static_cast<CGeoVectorObject*>(vector->m_ObjList.GetNext(p));
            if (!vector->GetAttribute(object, &values) || values.IsEmpty() || values.GetHead().vt != VT_BSTR ||
                values.GetHead().strVal != want)
                return -1;
        }
        return v;
    }
    return -1;
}

Writer LayerWithDatabaseWriter() {
    return {"layer with database", "roads.LYR",
            [](const std::string& path, int variant) {
                CGeoMap map;
                CGeoVectorLayer* layer = MakeLayerWithRecords(map, variant);
                return layer && SaveAsHost(map, layer, path);
            },
            [](const std::string& path) {
                CGeoMap map;
                bool quiet = false;
                const std::unique_ptr<CGeoLayer> layer = Load(map, path, &quiet);
                auto* vector = dynamic_cast<CGeoVectorLayer*>(layer.get());
                if (!vector || !quiet) return -1;
                return RecordsVariant(vector);
            }};
}

// The layer brought to the variant as a user's edits would: every record says it, and roads with such a
// record are added, or the last ones deleted with theirs, to the variant's count. False when an edit fails.
bool EditToVariant(CGeoVectorLayer* layer, int variant) {
    const char* text = variant ? "v1" : "v0";
    const int want = LayerObjects(variant) / 10;
    while (layer->GetObjectCount() > want) {
        auto* last = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetTail());
        if (!layer->Delete(last, 1)) return false;
        delete last;
    }
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        CGeoValueList values;
        values.AddTail(COleVariant(text));
        if (!layer->SetAttribute(static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p)), &values)) return false;
    }
    for (int i = layer->GetObjectCount(); i < want; ++i) {
        const POINT pts[2] = {{i * 10, 100}, {i * 10 + 5, 150}};
        auto* line = new CGeoPLine(2, pts, FALSE);
        line->SetObjectClassID(1);
        CGeoValueList values;
        values.AddTail(COleVariant(text));
        if (!layer->Add(line)) {
            delete line;
            return false;
        }
        if (!layer->SetAttribute(line, &values)) return false;
    }
    return true;
}

// The same layer, loaded and edited to the variant before each save (made anew only for the first): its
// database is saved as a patch of the pages the edits changed. A save that would not patch fails.
Writer EditedLayerWithDatabaseWriter() {
    Writer w = LayerWithDatabaseWriter();
    w.name = "edited layer with database";
    w.save = [](const std::string& path, int variant) {
        if (!std::filesystem::exists(path)) {
            CGeoMap map;
            CGeoVectorLayer* layer = MakeLayerWithRecords(map, variant);
            return layer && SaveAsHost(map, layer, path);
        }
        CGeoMap map;
        const size_t said = AfxGetMessageLog().size();
        // A failing step says which it was and what the library said, so that a rare failure after a
        // kill can be told apart from the file system's doing.
        auto fail = [&](const char* step) {
            std::string messages;
            for (size_t i = said; i < AfxGetMessageLog().size(); ++i)
                messages += " [" + win32::GbkToUtf8(AfxGetMessageLog()[i].text.str()) + "]";
            std::fprintf(stderr, "edited layer with database: %s failed%s\n", step, messages.c_str());
            return false;
        };
        const std::unique_ptr<CGeoLayer> loaded = Load(map, path);
        auto* layer = dynamic_cast<CGeoVectorLayer*>(loaded.get());
        if (!layer || !layer->GetAttributeDatabase()) return fail("the load");
        if (!EditToVariant(layer, variant)) return fail("an edit");
        const std::string mdb = path.substr(0, path.rfind('.')) + ".mdb";
        if (layer->GetAttributeDatabase()->SaveKindFor(mdb.c_str()) != CGeoAttributeDatabase::kSavePatch)
            return fail("a patch save");
        return SaveAsHost(map, layer, path) || fail("the save");
    };
    return w;
}

// A map of two layers with their databases, saved as a host saves its document: the map file, both
// layer files and both databases must come from one save.
Writer MapWithDatabasesWriter() {
    return {"map with databases", "world.map",
            [](const std::string& path, int variant) {
                CGeoMap map;
                map.SetObjectName(MapName(variant));
                const std::string folder = path.substr(0, path.rfind('/') + 1);
                for (const char* name : {"roads.LYR", "rivers.LYR"}) {
                    CGeoVectorLayer* layer = MakeLayerWithRecords(map, variant);
                    if (!layer) return false;
                    layer->SetFileName((folder + name).c_str());
                }
                return SaveMapDocument(map, path);
            },
            [](const std::string& path) {
                CGeoMap map;
                if (!LoadMapDocument(map, path) || map.GetLayerCount() != 2) return -1;
                for (int v = 0; v < 2; ++v) {
                    if (map.GetObjectName() != MapName(v)) continue;
                    for (int i = 0; i < 2; ++i) {
                        auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i));
                        if (!layer || RecordsVariant(layer) != v) return -1;
                    }
                    return v;
                }
                return -1;
            }};
}

// ---- images: an image layer whose image is written with it ----

const int kImageSide = 256;

int PixelOf(int x, int y, int variant) { return (x * 7 + y * 13 + variant * 100) & 0xFF; }

Writer ImageLayerWriter(const char* extension) {
    const std::string image = std::string("photo.") + extension;
    return {std::string("image layer (") + extension + ")", "photo.LYR",
            [image](const std::string& path, int variant) {
                const std::string folder = path.substr(0, path.rfind('/') + 1);
                tagRasterParameter p{};
                p.m_nScale = 10000;
                p.m_dXResolution = p.m_dYResolution = 300.0;
                p.m_dPixelSize = 1.0;
                std::unique_ptr<CGeoImageLayer> layer(CreateImageLayer(nullptr, "", "", 1, 0));
                auto* img = new CGeoImage(kImageSide, kImageSide, 8, 0, 0, p);
                layer->Add(img);
                img->SetRasterFileName((folder + image).c_str());
                BYTE* bits = img->GetDIB()->GetDIBBits();
                const DWORD stride = img->GetDIB()->GetBytesPerLine();
                for (int y = 0; y < kImageSide; ++y)
                    for (int x = 0; x < kImageSide; ++x) bits[y * stride + x] = static_cast<BYTE>(PixelOf(x, y, variant));
                img->Modified(1);
                CGeoMap map;
                return SaveAsHost(map, layer.get(), path);
            },
            [](const std::string& path) {
                CGeoMap map;
                bool quiet = false;
                const std::unique_ptr<CGeoLayer> layer = Load(map, path, &quiet);
                auto* images = dynamic_cast<CGeoImageLayer*>(layer.get());
                if (!images || images->GetObjectCount() != 1 || !quiet) return -1;
                auto* img = static_cast<CGeoImage*>(images->GetObjectList().GetHead());
                const CNewDIB* dib = img->GetDIB();
                if (!dib->Ready() || dib->GetWidth() != kImageSide || dib->GetHeight() != kImageSide) return -1;
                for (int v = 0; v < 2; ++v) {
                    bool all = true;
                    for (int y = 0; y < kImageSide && all; y += 5)
                        for (int x = 0; x < kImageSide && all; x += 3) all = dib->GetPixelIndex(x, y) == PixelOf(x, y, v);
                    if (all) return v;
                }
                return -1;
            }};
}

// ---- DEM grids ----

// The two variants differ in shape as well as values, so that a header of one save read with the
// grid of another cannot pass. Both are made before any child starts: a grid lives in a mapped file,
// which a child under a file-size limit could not make.
using Grids = std::shared_ptr<std::unique_ptr<CGeoDEM>[]>;

Grids MakeGrids() {
    Grids grids(new std::unique_ptr<CGeoDEM>[2]);
    for (int v = 0; v < 2; ++v)
        grids[v] = demtest::MakeDemFn(v ? 120 : 180, v ? 180 : 120, [v](int c, int r) { return c * 3 + r * 7 + v * 1000; },
                                      5000, 90000);
    return grids;
}

std::function<int(const std::string&)> GridVariant(Grids grids) {
    return [grids](const std::string& path) {
        CGeoDEM dem;
        const size_t before = AfxGetMessageLog().size();
        if (!dem.LoadRasterFile(path.c_str()) || AfxGetMessageLog().size() != before) return -1;
        for (int v = 0; v < 2; ++v) {
            const CGeoDEM& want = *grids[v];
            if (dem.GetWidth() != want.GetWidth() || dem.GetHeight() != want.GetHeight()) continue;
            const size_t n = static_cast<size_t>(want.GetWidth()) * want.GetHeight();
            if (std::memcmp(dem.GetNodes(), want.GetNodes(), n * sizeof(LONG)) == 0) return v;
        }
        return -1;
    };
}

Writer GrdWriter() {
    Grids grids = MakeGrids();
    return {"DEM grid (.grd)", "height.grd",
            [grids](const std::string& path, int variant) { return grids[variant]->SaveAsGrd(path.c_str()) == 1; },
            GridVariant(grids)};
}

Writer BilWriter(int bits) {
    Grids grids = MakeGrids();
    return {"DEM grid (.bil, " + std::to_string(bits) + " bits)", "height.bil",
            [grids, bits](const std::string& path, int variant) { return grids[variant]->SaveAsBil(path.c_str(), bits) == 1; },
            GridVariant(grids)};
}

// ---- label sets, scheme files, templets ----

int Entries(int variant) { return variant ? 90 : 60; }

Writer LabelSetWriter() {
    return {"label set", "labels.lab",
            [](const std::string& path, int variant) {
                CGeoProLabel sets[3];
                for (int i = 0; i < Entries(variant); ++i) {
                    CGeoLayerLabel layer;
                    layer.SetLayerName(("layer " + std::to_string(i)).c_str());
                    CGeoClassLabel label;
                    label.SetClassID(static_cast<UINT>(i + 1));
                    layer.Add(label);
                    for (CGeoProLabel& set : sets) set.Add(&layer);
                }
                return WriteGeoAttributeLabel(path.c_str(), sets[0], sets[1], sets[2]) == 1;
            },
            [](const std::string& path) {
                CGeoProLabel sets[3];
                if (!ReadGeoAttributeLabel(path.c_str(), sets[0], sets[1], sets[2])) return -1;
                for (int v = 0; v < 2; ++v)
                    if (sets[0].GetSize() == Entries(v) && sets[2].GetSize() == Entries(v)) return v;
                return -1;
            }};
}

CGeoTheme NamedTheme(int i) {
    CGeoTheme theme;
    theme.SetName(("theme " + std::to_string(i)).c_str());
    return theme;
}

Writer SchemeFileWriter() {
    return {"scheme file", "plan.sch",
            [](const std::string& path, int variant) {
                CTypedPtrList<CObList, CGeoTheme*> list;
                for (int i = 0; i < Entries(variant); ++i) list.AddTail(new CGeoTheme(NamedTheme(i)));
                const bool saved = SaveSchemeFile(list, path.c_str()) == 1;
                while (!list.IsEmpty()) delete list.RemoveHead();
                return saved;
            },
            [](const std::string& path) {
                CTypedPtrList<CObList, CGeoTheme*> list;
                int result = -1;
                try {
                    if (ReadSchemeFile(path.c_str(), list))
                        for (int v = 0; v < 2; ++v)
                            if (list.GetCount() == Entries(v)) result = v;
                } catch (...) {
                }
                while (!list.IsEmpty()) delete list.RemoveHead();
                return result;
            }};
}

Writer TempletWriter() {
    return {"templet", "plan.tpt",
            [](const std::string& path, int variant) {
                CGeoTemplet templet;
                for (int i = 0; i < Entries(variant); ++i) templet.AddTheme(NamedTheme(i), -2);
                return templet.SaveTemplet(path.c_str()) == 1;
            },
            [](const std::string& path) {
                CGeoTemplet templet;
                try {
                    if (!templet.LoadTemplet(path.c_str())) return -1;
                } catch (...) {
                    return -1;
                }
                for (int v = 0; v < 2; ++v)
                    if (templet.GetThemeCount() == Entries(v)) return v;
                return -1;
            }};
}

// The writers, by index (parameters of the tests below).
const char* const kWriterNames[] = {"LayerFile", "Map", "ImageLayerBmp", "ImageLayerTif", "Grd", "Bil32", "Bil16",
                                    "LabelSet", "SchemeFile", "Templet", "LayerWithDatabase", "MapWithDatabases",
                                    "EditedLayerWithDatabase"};

Writer MakeWriter(int i) {
    switch (i) {
    case 0: return LayerFileWriter();
    case 1: return MapWriter();
    case 2: return ImageLayerWriter("bmp");
    case 3: return ImageLayerWriter("tif");
    case 4: return GrdWriter();
    case 5: return BilWriter(32);
    case 6: return BilWriter(16);
    case 7: return LabelSetWriter();
    case 8: return SchemeFileWriter();
    case 9: return TempletWriter();
    case 10: return LayerWithDatabaseWriter();
    case 11: return MapWithDatabasesWriter();
    default: return EditedLayerWithDatabaseWriter();
    }
}

// The temporary files left in the folder.
int Leftovers(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '~') ++n;
    return n;
}

// The file steps of a save, as the one replacement routine (and the database's own) reports them.
struct Step {
    win32::FileStep step;
    std::string path, to;
    long long size;
};
std::mutex g_stepsLock;
std::vector<Step> g_steps;

void RecordStep(win32::FileStep step, const std::string& path, const std::string& to, long long size) {
    std::lock_guard<std::mutex> lock(g_stepsLock);
    g_steps.push_back({step, path, to, size});
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool IsJournal(const std::string& path) { return path.size() > 7 && path.compare(path.size() - 7, 7, ".commit") == 0; }

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// An ext4 file system in an image file, mounted without the rename heuristic that happens to save files
// replaced without a sync (noauto_da_alloc), and committing its journal every second. A power cut is
// the image as it stands at a moment, mounted again (its journal replayed). Needs root and loop devices;
// Ready is false where the machine has neither.
class PowerCutDisk {
public:
    explicit PowerCutDisk(const std::string& folder) : m_image(folder + "/disk.img"), m_mount(folder + "/m") {
        std::filesystem::create_directories(m_mount);
        m_ready = ::geteuid() == 0 && Run("truncate -s 48M " + m_image) == 0 && Run("mkfs.ext4 -q -F " + m_image) == 0 &&
                  Mount();
    }
    ~PowerCutDisk() {
        if (m_mounted) Run("umount " + m_mount);
    }
    bool Ready() const { return m_ready; }
    const std::string& Folder() const { return m_mount; }
    // Everything written so far reaches the image (the state a test starts from).
    void Settle() { Run("sync -f " + m_mount); }
    // The power goes: the image is taken as the disk holds it now; the file system comes back from it.
    bool Cut() {
        const bool copied = Run("cp --sparse=always " + m_image + " " + m_image + ".cut") == 0;
        if (Run("umount " + m_mount) != 0) return false;
        m_mounted = false;
        return copied && Run("mv " + m_image + ".cut " + m_image) == 0 && Mount();
    }

private:
    bool Mount() {
        m_mounted = Run("mount -o loop,noauto_da_alloc,commit=1 " + m_image + " " + m_mount) == 0;
        return m_mounted;
    }
    std::string m_image, m_mount;
    bool m_ready = false, m_mounted = false;
};

// Each case starts from one writer and a folder of its own; the first three from a clean save there.
class SaveSurvival : public ::testing::TestWithParam<int> {
protected:
    const Writer w = MakeWriter(GetParam());
    TempDir dir;
    const std::string path = dir(w.file);

    void SaveFirst() { ASSERT_TRUE(w.save(path, 0)) << w.name; }
};

}  // namespace

TEST_P(SaveSurvival, ASaveKilledAnywhereLeavesThePreviousOrTheNewFile) {
    std::mt19937 random(37 + GetParam());
    // A clean save's length sets the span the kills are spread over: a few saves' worth, so that
    // most land inside a save, at every stage of it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(w.save(path, 0)) << w.name;
    const auto one = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(w.which(path), 0) << w.name;
    std::uniform_int_distribution<long> delay(0, std::max<long>(2000, 3 * one.count()));
    for (int round = 0; round < 24; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 1; i < 100000; ++i) w.save(path, i & 1);
            _exit(0);
        }
        usleep(static_cast<useconds_t>(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const int v = w.which(path);
        ASSERT_TRUE(v == 0 || v == 1) << w.name << ": nothing loads after kill " << round;
    }
    // A file system in a process of its own (FUSE) may still carry out a request of a save killed
    // while it waited for the answer, a rename among them, after the saver is gone; the kernel learns
    // of that rename only when its cached name expires (a second by default), and until then this
    // process would load the file the name had before, and rightly be refused its save over the newer
    // one. That is the file system's doing, so the next save waits out the cached name.
    struct statfs fs;
    if (::statfs(dir.Path().c_str(), &fs) == 0 && fs.f_type == 0x65735546)
        std::this_thread::sleep_for(std::chrono::seconds(2));
    // The next save clears what the killed saves left behind.
    ASSERT_TRUE(w.save(path, 1)) << w.name;
    EXPECT_EQ(w.which(path), 1) << w.name;
    EXPECT_EQ(Leftovers(dir.Path()), 0) << w.name;
}

TEST_P(SaveSurvival, AFullDiskFailsTheSaveWithAMessageAndKeepsThePreviousFile) {
    // These writers' records go into a temporary database under the same limit, before any save starts:
    // that refusal is the database's own, not the save's. (The edited layer's are held in memory.)
    if (GetParam() == 10 || GetParam() == 11) GTEST_SKIP() << "the records cannot be written under the limit before the save";
    ASSERT_NO_FATAL_FAILURE(SaveFirst());
    // The child may write no file past 512 bytes: a write beyond fails with EFBIG, as on a full disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        AfxClearMessageLog();
        const bool saved = w.save(path, 1);
        _exit(saved ? 3 : AfxGetMessageLog().empty() ? 4 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << w.name;
    const char* const outcome[] = {"", "", "", "the failed save reported success", "the failed save said nothing"};
    EXPECT_EQ(WEXITSTATUS(status), 0) << w.name << ": " << (WEXITSTATUS(status) < 5 ? outcome[WEXITSTATUS(status)] : "");
    EXPECT_EQ(w.which(path), 0) << w.name << ": the previous file did not survive";
    EXPECT_EQ(Leftovers(dir.Path()), 0) << w.name;
}

// What a power cut may leave depends on the order in which a save reaches the disk: every file is
// synced whole before the rename that publishes it, a journal is in place (synced, its folder synced)
// before the first file it lists is renamed, and every folder is synced after its last rename, before
// the save says it is done.
TEST_P(SaveSurvival, EveryFileReachesTheDiskBeforeItsRenameAndTheFolderAfter) {
    ASSERT_NO_FATAL_FAILURE(SaveFirst());
    g_steps.clear();
    win32::SetFileStepTrace(RecordStep);
    const bool saved = w.save(path, 1);
    win32::SetFileStepTrace(nullptr);
    ASSERT_TRUE(saved) << w.name;
    ASSERT_EQ(w.which(path), 1) << w.name;
    const std::vector<Step> steps = g_steps;
    bool published = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        // A new name for a file (a journal, a commit record) stands under the same rule as a rename.
        if (steps[i].step != win32::FileStep::Renamed && steps[i].step != win32::FileStep::Linked) continue;
        const Step& rename = steps[i];
        published = published || rename.to == path;
        size_t synced = i;
        for (size_t j = 0; j < i; ++j)
            if (steps[j].step == win32::FileStep::DataSynced && steps[j].path == rename.path) synced = j;
        ASSERT_LT(synced, i) << w.name << ": " << rename.to << " renamed into place unsynced";
        // Nothing was written after the sync: the file in place has the size it was synced at.
        std::error_code ec;
        const auto size = std::filesystem::file_size(rename.to, ec);
        if (!ec) {
            EXPECT_EQ(static_cast<long long>(size), steps[synced].size) << w.name << ": " << rename.to;
        }
        size_t folder = i;
        for (size_t k = i + 1; k < steps.size() && folder == i; ++k)
            if (steps[k].step == win32::FileStep::FolderSynced && steps[k].path == FolderOf(rename.to)) folder = k;
        EXPECT_GT(folder, i) << w.name << ": the folder of " << rename.to << " not synced after its rename";
        // A journal's own entry is on the disk before the first file it lists changes (the journals a
        // save leaves beside each of its targets are put in place first, then their folders synced).
        if (IsJournal(rename.to)) {
            for (size_t k = i + 1; k < folder; ++k) {
                EXPECT_FALSE(steps[k].step == win32::FileStep::Renamed && !IsJournal(steps[k].to))
                    << w.name << ": a file renamed before its journal was synced";
            }
        }
    }
    EXPECT_TRUE(published) << w.name << ": " << w.file << " was not published by a synced rename";
}

// The power cut itself, on a file system that writes a rename ahead of the data it names unless the
// data was synced: cut at random moments in the seconds after a save (its journal commits within one),
// the previous or the new file loads, never an empty one.
TEST_P(SaveSurvival, APowerCutAfterASaveLeavesThePreviousOrTheNewFile) {
    PowerCutDisk disk(dir.Path());
    if (!disk.Ready()) GTEST_SKIP() << "needs root and loop devices to mount an ext4 image";
    const std::string onDisk = disk.Folder() + "/" + w.file;
    ASSERT_TRUE(w.save(onDisk, 0)) << w.name;
    disk.Settle();
    std::mt19937 random(71 + GetParam());
    std::uniform_int_distribution<int> delay(0, 2500);
    int variant = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(w.save(onDisk, 1 - variant)) << w.name;
        usleep(static_cast<useconds_t>(delay(random)) * 1000);
        ASSERT_TRUE(disk.Cut()) << w.name;
        variant = w.which(onDisk);
        ASSERT_TRUE(variant == 0 || variant == 1) << w.name << ": nothing loads after the cut of round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveSurvival,
                         ::testing::Range(0, static_cast<int>(sizeof kWriterNames / sizeof *kWriterNames)),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kWriterNames[info.param]); });

// ---- the commit of a save of several files, step by step ----

namespace {

// The steps of the commit of the save, done whole in this process.
std::vector<std::string> CommitSteps(const std::function<bool()>& save) {
    bool saved = false;
    std::vector<std::string> steps = testsupport::CommitSteps(save, &saved);
    EXPECT_TRUE(saved);
    return steps;
}

using testsupport::StopAfterStep;

// A map of three layers with their databases: two beside the map, one in a folder below it.
const char* const kThreeLayers[] = {"roads.LYR", "rivers.LYR", "lakes/lakes.LYR"};

bool SaveThreeLayerMap(const std::string& folder, int variant) {
    CGeoMap map;
    map.SetObjectName(MapName(variant));
    for (const char* name : kThreeLayers) {
        CGeoVectorLayer* layer = MakeLayerWithRecords(map, variant);
        if (!layer) return false;
        layer->SetFileName((folder + "/" + name).c_str());
    }
    return SaveMapDocument(map, folder + "/world.map");
}

// The map saved by SaveThreeLayerMap loaded, its name and every layer edited to the variant
// (EditToVariant), and saved again: its databases are saved as patches.
bool EditThreeLayerMap(const std::string& folder, int variant) {
    CGeoMap map;
    if (!LoadMapDocument(map, folder + "/world.map") || map.GetLayerCount() != 3) return false;
    map.SetObjectName(MapName(variant));
    for (int i = 0; i < 3; ++i) {
        auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i));
        if (!layer || !EditToVariant(layer, variant)) return false;
    }
    return SaveMapDocument(map, folder + "/world.map");
}

// The variant a layer file loads as alone with its records, -1 when they disagree or loading said anything.
int LayerAlone(const std::string& path) {
    CGeoMap map;
    bool quiet = false;
    const std::unique_ptr<CGeoLayer> layer = Load(map, path, &quiet);
    auto* vector = dynamic_cast<CGeoVectorLayer*>(layer.get());
    return vector && quiet ? RecordsVariant(vector) : -1;
}

// The variant the map document loads as, its name, its layers and their records all of one save; -1
// otherwise or when loading said anything.
int ThreeLayerMap(const std::string& folder) {
    CGeoMap map;
    if (!LoadMapDocument(map, folder + "/world.map") || map.GetLayerCount() != 3) return -1;
    for (int v = 0; v < 2; ++v) {
        if (map.GetObjectName() != MapName(v)) continue;
        for (int i = 0; i < 3; ++i) {
            auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i));
            if (!layer || RecordsVariant(layer) != v) return -1;
        }
        return v;
    }
    return -1;
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().string().substr(folder.size())] = testsupport::ReadFileBytes(e.path().string());
    return files;
}

}  // namespace

// A map saved as a host saves it, with three layers and their databases, its process ended after any
// step of the commit, then opened as a host opens files: a layer alone first (the one in the other
// folder, then one beside the map), then the map, then the layer again; or the map first, then each
// layer alone. Every time the map, each layer file and its records are of one save: the previous one
// up to the commit record, the new one from it. (A layer opened before the map used to put its previous
// records back while the map's journal later published its new layer file.) Two saves: of new layers,
// whose databases are written whole, and of the loaded layers edited, whose databases go as patches
// applied after the record: stopped before the record, between it and a patch, halfway through one, or
// after it.
TEST(CommitJournal, AMapSaveStoppedAfterAnyStepOfItsCommitIsOneSaveInEveryOrder) {
    const struct {
        const char* name;
        bool (*save)(const std::string& folder, int variant);
        long patches;
    } saves[] = {{"new layers", SaveThreeLayerMap, 0}, {"edited layers", EditThreeLayerMap, 3}};
    for (const auto& save : saves) {
        std::vector<std::string> steps;
        {
            TempDir dir;
            std::filesystem::create_directories(dir("lakes"));
            ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 0));
            steps = CommitSteps([&] { return save.save(dir.Path(), 1); });
        }
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "patching"), save.patches) << save.name;
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "patched"), save.patches) << save.name;
        const size_t commit = std::find(steps.begin(), steps.end(), "record") - steps.begin();
        ASSERT_LT(commit, steps.size());
        // Where the saves differ: the edited layers' journals name patches, applied after the record. Its
        // other steps (the journals put in place and removed) are those of the new layers' save.
        size_t first = 0, last = steps.size() - 1;
        if (save.patches) {
            first = commit - 1;
            last = std::find(steps.begin(), steps.end(), "folders synced") - steps.begin();
        }
        for (size_t k = first; k <= last; ++k) {
            for (const bool layerFirst : {true, false}) {
                const std::string at = std::string(save.name) + ", stopped after " + std::to_string(k) + " (" + steps[k] +
                                       "), " + (layerFirst ? "layer first" : "map first");
                TempDir dir;
                std::filesystem::create_directories(dir("lakes"));
                ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 0));
                ASSERT_TRUE(StopAfterStep(k, [&] { return save.save(dir.Path(), 1); })) << at;
                const int want = k >= commit ? 1 : 0;
                if (layerFirst) {
                    EXPECT_EQ(LayerAlone(dir(kThreeLayers[2])), want) << at;
                    EXPECT_EQ(LayerAlone(dir(kThreeLayers[1])), want) << at;
                    EXPECT_EQ(ThreeLayerMap(dir.Path()), want) << at;
                    EXPECT_EQ(LayerAlone(dir(kThreeLayers[2])), want) << at;
                } else {
                    // The stopped folder copied elsewhere first (a zip, another mount), with and without
                    // extended attributes: each copy loads its own layers as the same one save, and neither
                    // changes the original.
                    TempDir elsewhere;
                    const std::string copy = elsewhere("copy"), plain = elsewhere("plain");
                    const std::map<std::string, std::string> stopped = Snapshot(dir.Path());
                    // cp -a also keeps owners and permission bits, which a vfat disk cannot: it copies the
                    // files and reports that, so what counts is that the copy is there.
                    std::system(("cp -a '" + dir.Path() + "' '" + copy + "' 2>/dev/null").c_str());
                    ASSERT_TRUE(std::filesystem::exists(copy + "/world.map")) << at;
                    std::system(("cp -r '" + dir.Path() + "' '" + plain + "' 2>/dev/null").c_str());
                    ASSERT_TRUE(std::filesystem::exists(plain + "/world.map")) << at;
                    EXPECT_EQ(ThreeLayerMap(copy), want) << at << ": the copy";
                    {
                        CGeoMap map;
                        ASSERT_TRUE(LoadMapDocument(map, copy + "/world.map")) << at;
                        for (int i = 0; i < map.GetLayerCount(); ++i)
                            EXPECT_EQ(map.FindLayer(i)->GetFileName().str().rfind(copy + "/", 0), 0u) << at << ": layer " << i;
                    }
                    EXPECT_EQ(ThreeLayerMap(plain), want) << at << ": the plain copy";
                    EXPECT_EQ(Snapshot(dir.Path()), stopped) << at << ": loading the copy changed the original";
                    EXPECT_EQ(ThreeLayerMap(dir.Path()), want) << at;
                    for (const char* layer : kThreeLayers) EXPECT_EQ(LayerAlone(dir(layer)), want) << at << ": " << layer;
                }
                // The next save clears what the stopped one left.
                ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 1 - want)) << at;
                EXPECT_EQ(ThreeLayerMap(dir.Path()), 1 - want) << at;
                EXPECT_EQ(Leftovers(dir.Path()) + Leftovers(dir("lakes")), 0) << at;
            }
        }
    }
}

// A map save of edited layers (its databases go as patches) stopped at any step from its commit record
// on, the last ones among them: its patches applied, some journals removed and others not. The next
// program loads the map whole, edits every layer and saves, as a user would: the save goes through
// unsaid, and the map loads with that edit. Its own load rolled the rest of the stopped commit forward,
// a patch the file held already among it: no copy made of it, none of its own readers' marks taken for
// another program's, and none of its files then taken for another program's save.
TEST(CommitJournal, AMapSaveStoppedLateInItsCommitLetsTheNextProgramLoadEditAndSave) {
    std::vector<std::string> steps;
    {
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 0));
        steps = CommitSteps([&] { return EditThreeLayerMap(dir.Path(), 1); });
    }
    const size_t commit = std::find(steps.begin(), steps.end(), "record") - steps.begin();
    ASSERT_LT(commit, steps.size());
    ASSERT_GT(std::count(steps.begin(), steps.end(), "journal removed"), 1);
    for (size_t k = commit; k + 1 < steps.size(); ++k) {
        const std::string at = "stopped after " + std::to_string(k) + " (" + steps[k] + ")";
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 0));
        ASSERT_TRUE(StopAfterStep(k, [&] { return EditThreeLayerMap(dir.Path(), 1); })) << at;
        EXPECT_TRUE(EditThreeLayerMap(dir.Path(), 0)) << at << ": the next program's save";
        EXPECT_EQ(ThreeLayerMap(dir.Path()), 0) << at;
        EXPECT_EQ(Leftovers(dir.Path()) + Leftovers(dir("lakes")), 0) << at;
        // And the one after it.
        EXPECT_TRUE(EditThreeLayerMap(dir.Path(), 1)) << at << ": the save after it";
        EXPECT_EQ(ThreeLayerMap(dir.Path()), 1) << at;
    }
}

// A BIL grid's save stopped after any step of its commit, its folder copied elsewhere (a zip, another
// mount): the copy loads as one save, the previous one up to the commit record and the new one from it,
// and loading it leaves the original folder as it was.
TEST(CommitJournal, AStoppedSavesFolderCopiedElsewhereLoadsThereAsOneSave) {
    const Writer w = BilWriter(16);
    std::vector<std::string> steps;
    {
        TempDir dir;
        ASSERT_TRUE(w.save(dir(w.file), 0));
        steps = CommitSteps([&] { return w.save(dir(w.file), 1); });
    }
    const size_t commit = std::find(steps.begin(), steps.end(), "record") - steps.begin();
    ASSERT_LT(commit, steps.size());
    for (size_t k = 0; k < steps.size(); ++k) {
        const std::string at = "stopped after " + std::to_string(k) + " (" + steps[k] + ")";
        TempDir dir;
        const std::string original = dir("original");
        std::filesystem::create_directories(original);
        ASSERT_TRUE(w.save(original + "/" + w.file, 0));
        ASSERT_TRUE(StopAfterStep(k, [&] { return w.save(original + "/" + w.file, 1); })) << at;
        const std::map<std::string, std::string> stopped = Snapshot(original);
        std::filesystem::copy(original, dir("copy"), std::filesystem::copy_options::recursive);
        EXPECT_EQ(w.which(dir("copy/" + w.file)), k >= commit ? 1 : 0) << at;
        EXPECT_EQ(Snapshot(original), stopped) << at << ": loading the copy changed the original";
        EXPECT_EQ(w.which(original + "/" + w.file), k >= commit ? 1 : 0) << at;
    }
}

// A journal planted beside a map, a layer file or a grid (a folder from a zip or a share) naming files
// outside its folder: the user's notes would move into the share and the folder's payload become
// ~/.profile. The file opens as it is, nothing anywhere moves, and the refusal is said once.
TEST(CommitJournal, AJournalPlantedBesideAMapALayerOrAGridMovesNothing) {
    TempDir dir;
    const std::string maps = dir("maps"), home = dir("home"), share = dir("share");
    for (const std::string& folder : {maps, home, share}) std::filesystem::create_directories(folder);
    {
        CGeoMap map;
        CGeoVectorLayer* layer = MakeVectorLayer(0);
        layer->SetFileName((maps + "/roads.LYR").c_str());
        map.AddLayer(layer, -1);
        ASSERT_TRUE(SaveMapDocument(map, maps + "/world.map"));
    }
    const Writer grid = BilWriter(32);
    ASSERT_TRUE(grid.save(maps + "/height.bil", 0));
    testsupport::WriteFileBytes(home + "/notes.txt", "notes");
    testsupport::WriteFileBytes(home + "/.profile", "profile");
    testsupport::WriteFileBytes(maps + "/payload", "payload");
    const std::string journal = home + "/notes.txt\t" + share + "/notes.txt\n" + maps + "/payload\t" + home + "/.profile\n";
    struct Case {
        const char* what;
        const char* journal;
        std::function<bool()> open;
    };
    const Case cases[] = {
        {"map", "~world.map.commit",
         [&] {
             CGeoMap map;
             LoadMapDocument(map, maps + "/world.map");
             return map.GetLayerCount() == 1;
         }},
        {"layer file", "~roads.LYR.commit", [&] { return LayerVariant(maps + "/roads.LYR") == 0; }},
        {"grid", "~height.hdr.commit",
         [&] {
             CGeoDEM dem;
             return dem.LoadRasterFile((maps + "/height.bil").c_str()) != 0;
         }},
    };
    for (const Case& c : cases) {
        testsupport::WriteFileBytes(maps + "/" + c.journal, journal);
        const std::map<std::string, std::string> before = Snapshot(dir.Path());
        const size_t said = AfxGetMessageLog().size();
        EXPECT_TRUE(c.open()) << c.what;
        EXPECT_TRUE(c.open()) << c.what;
        EXPECT_EQ(Snapshot(dir.Path()), before) << c.what;
        ASSERT_EQ(AfxGetMessageLog().size(), said + 1) << c.what;
        EXPECT_EQ(AfxGetMessageLog().back().text, CString((maps + "/" + c.journal + ": 提交日志不属于本次保存, 未执行").c_str()))
            << c.what;
        std::filesystem::remove(maps + "/" + c.journal);
    }
}

// A map save stopped just after its commit record, before any rename, whose layer's temporary someone
// has replaced (a folder from a zip or a share): a symbolic link to a file outside the folder, a hard
// link to it, a FIFO. Carrying the save out would rename that into the layer's name, and the outside
// file would load as the layer. Loads (a layer of the save in the folder below first, then the map)
// refuse the save whole, say so once naming the file, and give the previous save; nothing of the folder
// becomes a link and the outside file is untouched. The next save goes through and leaves nothing
// planted.
TEST(CommitJournal, ATemporaryThatIsNotASavesOwnFileIsNeverRenamedIntoPlace) {
    std::vector<std::string> steps;
    {
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 0));
        steps = CommitSteps([&] { return SaveThreeLayerMap(dir.Path(), 1); });
    }
    const size_t committed = std::find(steps.begin(), steps.end(), "record synced") - steps.begin();
    ASSERT_LT(committed + 1, steps.size());
    ASSERT_EQ(steps[committed + 1], "renamed");
    // Every entry of the folder, below it too, is a folder or a file with no other name, bar `planted`
    // and the save's journals and record (one file under several names is how a save writes them).
    auto noLinks = [](const std::string& folder, const std::string& planted) {
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            struct stat st;
            const std::string name = e.path().filename().string();
            if (e.path() == planted || IsJournal(name) ||
                (name.size() > 10 && name.compare(name.size() - 10, 10, ".committed") == 0))
                continue;
            if (::lstat(e.path().c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1)))
                result = ::testing::AssertionFailure() << e.path() << " is not a plain file";
        }
        return result;
    };
    const char* const kinds[] = {"symbolic link", "hard link", "FIFO"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string at = kinds[kind];
        TempDir outside, dir;
        const std::string own = outside("own.LYR"), ownBytes = "the user's own file, not a layer";
        testsupport::WriteFileBytes(own, ownBytes);
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveThreeLayerMap(dir.Path(), 0)) << at;
        ASSERT_TRUE(StopAfterStep(committed, [&] { return SaveThreeLayerMap(dir.Path(), 1); })) << at;
        std::string temp;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind("~rivers.LYR.", 0) == 0 && e.path().extension() == ".tmp") temp = e.path();
        ASSERT_NE(temp, "") << at;
        ASSERT_EQ(::unlink(temp.c_str()), 0) << at;
        const int planted = kind == 0 ? ::symlink(own.c_str(), temp.c_str()) : kind == 1 ? ::link(own.c_str(), temp.c_str())
                                                                                          : ::mkfifo(temp.c_str(), 0644);
        ASSERT_EQ(planted, 0) << at;

        const size_t said = AfxGetMessageLog().size();
        {
            CGeoMap map;
            const std::unique_ptr<CGeoLayer> layer = Load(map, dir(kThreeLayers[2]));
            auto* lakes = dynamic_cast<CGeoVectorLayer*>(layer.get());
            ASSERT_NE(lakes, nullptr) << at;
            EXPECT_EQ(RecordsVariant(lakes), 0) << at;
        }
        {
            CGeoMap map;
            LoadMapDocument(map, dir("world.map"));
            EXPECT_EQ(map.GetObjectName(), MapName(0)) << at;
            ASSERT_EQ(map.GetLayerCount(), 3) << at;
            for (int i = 0; i < 3; ++i) {
                auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i));
                EXPECT_TRUE(layer && RecordsVariant(layer) == 0) << at << ": layer " << i;
            }
        }
        ASSERT_EQ(AfxGetMessageLog().size(), said + 1) << at;
        const std::string real = std::filesystem::canonical(dir.Path()).string() + "/";
        EXPECT_EQ(AfxGetMessageLog().back().text,
                  CString((real + std::filesystem::path(temp).filename().string() + ": 不是保存写下的文件, 提交日志未执行").c_str()))
            << at;
        EXPECT_TRUE(noLinks(dir.Path(), temp)) << at;
        EXPECT_EQ(testsupport::ReadFileBytes(own), ownBytes) << at;

        // The next save replaces the stopped one and takes the planted name away (the name only).
        const size_t before = AfxGetMessageLog().size();
        const bool saved = SaveThreeLayerMap(dir.Path(), 1);
        for (size_t i = before; i < AfxGetMessageLog().size(); ++i)
            ADD_FAILURE() << at << " said: " << win32::GbkToUtf8(AfxGetMessageLog()[i].text.str());
        ASSERT_TRUE(saved) << at;
        EXPECT_EQ(ThreeLayerMap(dir.Path()), 1) << at;
        EXPECT_TRUE(noLinks(dir.Path(), "")) << at;
        EXPECT_EQ(testsupport::ReadFileBytes(own), ownBytes) << at;
        EXPECT_EQ(std::filesystem::hard_link_count(own), 1u) << at;
    }
}

// ---- links planted at the names of a save's temporaries ----

namespace {

// The writers above, and savers that only this test takes (their files are not loaded back as a map's
// are, or their failures are said elsewhere).
Writer DemLayerWriter() {
    Grids grids = MakeGrids();
    return {"DEM layer", "terrain.LYR",
            [](const std::string& path, int variant) {
                // A grid made in memory is written to the grid file the user names as its layer is saved.
                struct Driver : CUserDriver {
                    CString grid;
                    int OnMessageBox(const CString&, UINT, UINT) override { return IDOK; }
                    int OnFileDialog(CFileDialog&, CString& out) override {
                        out = grid;
                        return IDOK;
                    }
                } driver;
                driver.grid = (path.substr(0, path.rfind('/') + 1) + "height.bil").c_str();
                std::unique_ptr<CGeoDEMLayer> layer(CreateDemLayer(CRect(), "dem", "", 1, 0));
                layer->SetUnit(6);
                // The grid of MakeGrids' variant, made anew: its file name is set when it is saved.
                auto dem = demtest::MakeDemFn(variant ? 120 : 180, variant ? 180 : 120,
                                              [variant](int c, int r) { return c * 3 + r * 7 + variant * 1000; }, 5000, 90000);
                layer->Add(dem.release());
                AfxSetUserDriver(&driver);
                CGeoMap map;
                const bool saved = SaveAsHost(map, layer.get(), path);
                AfxSetUserDriver(nullptr);
                return saved;
            },
            [grids](const std::string& path) {
                CGeoMap map;
                bool quiet = false;
                const std::unique_ptr<CGeoLayer> layer = Load(map, path, &quiet);
                auto* dems = dynamic_cast<CGeoDEMLayer*>(layer.get());
                if (!dems || dems->GetObjectCount() != 1 || !quiet) return -1;
                auto* dem = static_cast<CGeoDEM*>(dems->GetObjectList().GetHead());
                for (int v = 0; v < 2; ++v) {
                    const CGeoDEM& want = *grids[v];
                    if (dem->GetWidth() != want.GetWidth() || dem->GetHeight() != want.GetHeight() || !dem->GetNodes()) continue;
                    const size_t n = static_cast<size_t>(want.GetWidth()) * want.GetHeight();
                    if (std::memcmp(dem->GetNodes(), want.GetNodes(), n * sizeof(LONG)) == 0) return v;
                }
                return -1;
            }};
}

Writer IdentificationPointsWriter() {
    return {"identification points", "points.txt",
            [](const std::string& path, int variant) {
                CIPInfoList rows;
                for (int i = 0; i < Entries(variant); ++i) rows.AddTail(new CIPInfo(static_cast<UINT>(i + 1), 10, 0));
                return SaveIdentificationPointFile(path.c_str(), rows) == 1;
            },
            [](const std::string& path) {
                CIPInfoList rows;
                if (!LoadIdentificationPointFile(path.c_str(), rows)) return -1;
                for (int v = 0; v < 2; ++v)
                    if (rows.GetCount() == Entries(v)) return v;
                return -1;
            }};
}

// An image placed on the ground: a BMP with its world file beside it, or a TIFF carrying its placement.
Writer PlacedImageWriter(const char* file) {
    return {std::string("placed image (") + file + ")", file,
            [](const std::string& path, int variant) {
                CNewDIB dib;
                if (!dib.CreateDIB(64, 48, 8)) return false;
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x) dib.SetPixelIndex(x, y, PixelOf(x, y, variant));
                dib.SetGeoPlacement(500000, 3000000, variant + 1.0, variant + 1.0);
                return dib.SaveFile(path.c_str()) == 1;
            },
            [](const std::string& path) {
                CNewDIB dib;
                if (!dib.ReadFile(path.c_str()) || dib.GetWidth() != 64) return -1;
                const std::string world = path.substr(0, path.rfind('.')) + ".bpw";
                const bool bmp = path.compare(path.size() - 4, 4, ".bmp") == 0;
                for (int v = 0; v < 2; ++v) {
                    if (dib.GetPixelIndex(5, 7) != PixelOf(5, 7, v)) continue;
                    if (bmp && testsupport::ReadFileBytes(world).rfind(v ? "2.0" : "1.0", 0) != 0) return -1;
                    return v;
                }
                return -1;
            }};
}

Writer SchemeReportWriter() {
    return {"scheme report", "report.txt",
            [](const std::string& path, int variant) {
                CScheme scheme;
                scheme.m_strPath = variant ? "d:\\maps\\v1.sch" : "d:\\maps\\v0.sch";
                return WriteSchemeToFile(&scheme, path.c_str()) == 1;
            },
            [](const std::string& path) {
                const std::string text = testsupport::ReadFileBytes(path);
                for (int v = 0; v < 2; ++v)
                    if (text.find(v ? "V1.SCH" : "V0.SCH") != std::string::npos) return v;
                return -1;
            }};
}

const char* const kLinkWriterNames[] = {"DemLayer", "IdentificationPoints", "PlacedBmp", "PlacedTif", "SchemeReport"};
const int kWriters = sizeof kWriterNames / sizeof *kWriterNames;

Writer MakeLinkWriter(int i) {
    if (i < kWriters) return MakeWriter(i);
    switch (i - kWriters) {
    case 0: return DemLayerWriter();
    case 1: return IdentificationPointsWriter();
    case 2: return PlacedImageWriter("photo.bmp");
    case 3: return PlacedImageWriter("photo.tif");
    default: return SchemeReportWriter();
    }
}

class PlantedLinkSave : public ::testing::TestWithParam<int> {
protected:
    const Writer w = MakeLinkWriter(GetParam());
    TempDir dir;
    const std::string path = dir(w.file);
};

}  // namespace

// A folder received from someone may hold links at the names a save tries for its temporaries (the
// process id and a counter from 0 are easy to guess), pointing at the user's own files anywhere. Links
// to the user's file, hard links to it and links to a file not there yet are planted at every name the
// next saves of this process would try, for every file the save writes (the temporaries of the
// replacement and of the attribute database), and at the names of the databases' rollback journals: the
// save still succeeds, writes nothing through a link, and leaves no file that is one.
TEST_P(PlantedLinkSave, ASaveNeverWritesThroughALinkAtItsTemporariesNames) {
    ASSERT_TRUE(w.save(path, 0)) << w.name;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    // Where the next temporaries of each kind will be looked for: a name each counter gives now.
    CString replacement;
    {
        CFileReplacement probe;
        ASSERT_TRUE(probe.Add(dir("probe").c_str(), replacement));
    }
    std::string database;
    const int fd = win32::CreateTempBeside(dir("probe"), database);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(database.c_str());
    testsupport::PlantedLinks links;
    ASSERT_NO_FATAL_FAILURE(links.PlantAtNextTemporaries(replacement.str(), "probe", names, 160));
    ASSERT_NO_FATAL_FAILURE(links.PlantAtNextTemporaries(database, "probe", names, 40));
    // SQLite's journals: beside each database copy, whatever name it takes (links to a file not there
    // yet, which SQLite neither follows nor removes), and beside the databases themselves, under their
    // fixed names.
    for (int k = 1; k <= 40; ++k)
        for (const std::string& name : names)
            links.PlantAt(testsupport::PlantedLinks::NextTemporaryName(database, "probe", name, k) + "-journal",
                          testsupport::PlantedLinks::kToNewFile);
    for (const std::string& name : names) links.PlantAt(dir(name + "-journal"));

    AfxClearMessageLog();
    EXPECT_TRUE(w.save(path, 1)) << w.name;
    for (const auto& said : AfxGetMessageLog()) ADD_FAILURE() << w.name << " said: " << said.text.str();
    EXPECT_EQ(w.which(path), 1) << w.name;
    EXPECT_TRUE(links.NothingWrittenThrough()) << w.name;
    EXPECT_TRUE(links.SavedFilesAreTheirOwn(dir.Path())) << w.name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, PlantedLinkSave,
                         ::testing::Range(0, kWriters + static_cast<int>(sizeof kLinkWriterNames / sizeof *kLinkWriterNames)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param < kWriters ? kWriterNames[info.param]
                                                                      : kLinkWriterNames[info.param - kWriters]);
                         });
