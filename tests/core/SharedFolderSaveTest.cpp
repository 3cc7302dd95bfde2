// Saves where maps are kept and shared: a viewer loading while an editor saves, two programs saving one
// map, a database replaced under an open layer, a map whose layer cannot be saved, a layer saved into
// another folder. Every load gives one save, whole; every refusal is said.
#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "support/MapDocument.h"
#include "support/RoadsWithRecords.h"
#include "support/TempDir.h"

#include <afx/Document.h>
#include <afx/FileReplacement.h>
#include <afx/FolderLock.h>
#include <afx/WinApp.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::TempDir;

const char* const kLayers[] = {"roads.LYR", "rivers.LYR", "lakes/lakes.LYR"};

CString Text(int variant) { return variant ? "v1" : "v0"; }
CString MapName(int variant) { return variant ? "world v1" : "world v0"; }

using testsupport::LoadMapDocument;
using testsupport::SaveMapDocument;

// Every record of the layer says text (and it has count objects).
bool RecordsSay(CGeoVectorLayer* layer, int count, const CString& text) {
    if (!layer || layer->GetObjectCount() != count) return false;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        CGeoValueList values;
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        if (!layer->GetAttribute(object, &values) || values.IsEmpty() || values.GetHead().vt != VT_BSTR ||
            values.GetHead().strVal != text)
            return false;
    }
    return true;
}

int Count(int variant) { return variant ? 30 : 20; }

bool SaveMap(const std::string& folder, int variant) {
    CGeoMap map;
    map.SetObjectName(MapName(variant));
    for (const char* name : kLayers) {
        CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, Count(variant), Text(variant));
        if (!layer) return false;
        layer->SetFileName((folder + "/" + name).c_str());
    }
    return SaveMapDocument(map, folder + "/world.map");
}

// The save the map document loads as, its layers and their records all of one save; -1 otherwise or when
// loading said anything.
int WhichMap(const std::string& folder) {
    CGeoMap map;
    if (!LoadMapDocument(map, folder + "/world.map") || map.GetLayerCount() != 3) return -1;
    for (int v = 0; v < 2; ++v) {
        if (map.GetObjectName() != MapName(v)) continue;
        for (int i = 0; i < 3; ++i)
            if (!RecordsSay(dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i)), Count(v), Text(v))) return -1;
        return v;
    }
    return -1;
}

// The save a layer file loads as alone with its records; -1 otherwise or when loading said anything.
int WhichLayer(const std::string& path) {
    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    std::unique_ptr<CGeoLayer> layer;
    try {
        layer.reset(map.LoadLayer(path.c_str()));
    } catch (...) {
        return -1;
    }
    if (AfxGetMessageLog().size() != before) return -1;
    for (int v = 0; v < 2; ++v)
        if (RecordsSay(dynamic_cast<CGeoVectorLayer*>(layer.get()), Count(v), Text(v))) return v;
    return -1;
}

// Every file of the folder with its bytes, but the lock file (which a saver leaves for good).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename() != CFolderLock::FileName())
            files[e.path().string().substr(folder.size())] = testsupport::ReadFileBytes(e.path().string());
    return files;
}

// Sets every record of the layer to text.
void SetRecords(CGeoVectorLayer* layer, const CString& text) {
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        CGeoValueList values;
        values.AddTail(COleVariant(text));
        ASSERT_TRUE(layer->SetAttribute(object, &values));
    }
}

// ---- a saver stopped inside its commit while another process loads ----

std::vector<std::string>& g_steps() {
    static std::vector<std::string> steps;
    return steps;
}

int g_stopAt = -1;
int g_signal = -1;
void StopHere(const char*) {
    if (g_stopAt-- != 0) return;
    const char c = 's';
    if (::write(g_signal, &c, 1) != 1) ::_exit(3);
    for (;;) ::pause();
}

// A child saving the map's second save, stopped (alive) after step k of its commit; its pid, or -1 when it
// finished or failed before getting there.
pid_t StartStoppedSaver(const std::string& folder, int k) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        g_signal = fds[1];
        g_stopAt = k;
        CFileReplacement::SetStepHook(StopHere);
        SaveMap(folder, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    char c = 0;
    const bool stopped = ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    if (!stopped) {
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

}  // namespace

// A viewer loads a map (and its layers alone) while the editor that saves it is stopped at each step of
// its commit, alive, holding its locks: the viewer waits its while, then sees the previous save whole
// before the commit point and the new one from it (the files the saver committed are read where they
// are), and moves, deletes or rolls back nothing of the live save. Once the saver is killed, the next
// load finishes its commit or keeps the previous save, as for any save cut off.
TEST(SharedFolderSave, AViewerLoadingWhileTheSaverIsStoppedInItsCommitSeesOneSaveAndMovesNothing) {
    std::vector<std::string> steps;
    {
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0));
        CFileReplacement::SetStepHook([](const char* step) { g_steps().push_back(step); });
        g_steps().clear();
        ASSERT_TRUE(SaveMap(dir.Path(), 1));
        CFileReplacement::SetStepHook(nullptr);
        steps = g_steps();
    }
    const size_t commit = std::find(steps.begin(), steps.end(), "record") - steps.begin();
    ASSERT_LT(commit, steps.size());
    const int readWait = CFolderLock::GetWait(CFolderLock::kRead);
    CFolderLock::SetWait(CFolderLock::kRead, 100);
    for (size_t k = 0; k < steps.size(); ++k) {
        const std::string at = "stopped after " + std::to_string(k) + " (" + steps[k] + ")";
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0)) << at;
        const pid_t saver = StartStoppedSaver(dir.Path(), static_cast<int>(k));
        ASSERT_GT(saver, 0) << at;
        const int want = k >= commit ? 1 : 0;
        const auto stopped = Snapshot(dir.Path());
        EXPECT_EQ(WhichLayer(dir(kLayers[2])), want) << at;
        EXPECT_EQ(WhichMap(dir.Path()), want) << at;
        EXPECT_EQ(WhichLayer(dir(kLayers[0])), want) << at;
        EXPECT_EQ(Snapshot(dir.Path()), stopped) << at << ": a load changed the live save's files";
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        EXPECT_EQ(WhichMap(dir.Path()), want) << at << ", then killed";
        for (const char* layer : kLayers) EXPECT_EQ(WhichLayer(dir(layer)), want) << at << ", then killed: " << layer;
    }
    CFolderLock::SetWait(CFolderLock::kRead, readWait);
}

// Two programs save one map over and over while a third loads it: saves take turns (a saver that waits
// too long fails and says so), and every load gives one save, whole.
TEST(SharedFolderSave, TwoProgramsSavingOneMapTakeTurnsAndEveryLoadIsOneSave) {
    TempDir dir;
    std::filesystem::create_directories(dir("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::vector<pid_t> savers;
    for (int variant = 0; variant < 2; ++variant) {
        const pid_t child = ::fork();
        if (child == 0) {
            int saved = 0;
            while (std::chrono::steady_clock::now() < until) {
                const size_t before = AfxGetMessageLog().size();
                if (SaveMap(dir.Path(), variant)) ++saved;
                else if (AfxGetMessageLog().size() == before) ::_exit(2);  // refused unsaid
            }
            ::_exit(saved > 0 ? 0 : 3);
        }
        savers.push_back(child);
    }
    int loads = 0;
    while (std::chrono::steady_clock::now() < until) {
        const int which = WhichMap(dir.Path());
        EXPECT_NE(which, -1) << "load " << loads;
        ++loads;
    }
    for (pid_t p : savers) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saver failed unsaid or never saved";
    }
    EXPECT_GT(loads, 0);
    EXPECT_NE(WhichMap(dir.Path()), -1);
    for (const char* layer : kLayers) EXPECT_NE(WhichLayer(dir(layer)), -1) << layer;
}

// A second saver of a folder whose save lock another process holds waits, then fails with a message
// naming the file; nothing of its save is published.
TEST(SharedFolderSave, ASecondSaverWaitsThenFailsSayingTheFolderIsBeingSaved) {
    TempDir dir;
    std::filesystem::create_directories(dir("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        CFolderLock lock;
        lock.Acquire(dir("world.map").c_str(), CFolderLock::kSave);
        const char c = 'h';
        if (::write(fds[1], &c, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    const int saveWait = CFolderLock::GetWait(CFolderLock::kSave);
    CFolderLock::SetWait(CFolderLock::kSave, 200);
    const size_t before = AfxGetMessageLog().size();
    EXPECT_FALSE(SaveMap(dir.Path(), 1));
    CFolderLock::SetWait(CFolderLock::kSave, saveWait);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_GT(AfxGetMessageLog().size(), before);
    const std::string said = AfxGetMessageLog()[before].text.str();
    EXPECT_NE(said.find("正被另一程序保存"), std::string::npos) << said;
    EXPECT_NE(said.find("world.map"), std::string::npos) << said;
    EXPECT_EQ(WhichMap(dir.Path()), 0);
    // Its process gone, the lock is gone with it.
    EXPECT_TRUE(SaveMap(dir.Path(), 1));
    EXPECT_EQ(WhichMap(dir.Path()), 1);
}

// The database under an open layer is replaced (a sync tool's copy, another saver): every later save
// of the layer goes through with the layer's own records, or fails aloud; never a silent 0.
TEST(SharedFolderSave, ADatabaseReplacedUnderAnOpenLayerIsSavedOver) {
    TempDir dir, other;
    std::filesystem::create_directories(dir("lakes"));
    std::filesystem::create_directories(other("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    ASSERT_TRUE(SaveMap(other.Path(), 1));
    CGeoMap map;
    std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(dir(kLayers[0]).c_str()));
    auto* layer = dynamic_cast<CGeoVectorLayer*>(loaded.get());
    ASSERT_NE(layer, nullptr);
    for (int round = 0; round < 3; ++round) {
        // cp and mv: a new file under the database's name.
        std::filesystem::copy_file(other("roads.mdb"), dir("roads.mdb.new"), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(dir("roads.mdb.new"), dir("roads.mdb"));
        const CString text = round % 2 ? "v0" : "mine";
        SetRecords(layer, text);
        const size_t before = AfxGetMessageLog().size();
        const int saved = map.SaveLayer(layer, "");
        if (!saved) {
            EXPECT_GT(AfxGetMessageLog().size(), before) << "round " << round << ": refused unsaid";
            continue;
        }
        CGeoMap again;
        const size_t quiet = AfxGetMessageLog().size();
        std::unique_ptr<CGeoLayer> reread(again.LoadLayer(dir(kLayers[0]).c_str()));
        EXPECT_TRUE(RecordsSay(dynamic_cast<CGeoVectorLayer*>(reread.get()), Count(0), text)) << "round " << round;
        EXPECT_EQ(AfxGetMessageLog().size(), quiet) << "round " << round;
    }
}

// A map whose one layer cannot be saved (its file marked read-only) saves nothing: the save fails naming
// that layer, every file of the folder stays as it was, the layers keep their file names.
TEST(SharedFolderSave, AMapWithALayerThatCannotBeSavedSavesNothing) {
    TempDir dir;
    std::filesystem::create_directories(dir("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    CGeoMap map;
    ASSERT_TRUE(LoadMapDocument(map, dir("world.map")));
    map.SetObjectName(MapName(1));
    for (int i = 0; i < map.GetLayerCount(); ++i) SetRecords(dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i)), "v1");
    ASSERT_EQ(::chmod(dir("rivers.LYR").c_str(), 0444), 0);
    const auto before = Snapshot(dir.Path());
    std::vector<CString> names;
    for (int i = 0; i < map.GetLayerCount(); ++i) names.push_back(map.FindLayer(i)->GetFileName());
    const size_t said = AfxGetMessageLog().size();
    EXPECT_FALSE(SaveMapDocument(map, dir("world.map")));
    ASSERT_GT(AfxGetMessageLog().size(), said);
    EXPECT_NE(AfxGetMessageLog().back().text.str().find("rivers.LYR"), std::string::npos) << AfxGetMessageLog().back().text.str();
    EXPECT_EQ(Snapshot(dir.Path()), before);
    for (int i = 0; i < map.GetLayerCount(); ++i) EXPECT_EQ(map.FindLayer(i)->GetFileName(), names[i]);
    ::chmod(dir("rivers.LYR").c_str(), 0644);
    EXPECT_EQ(WhichMap(dir.Path()), 0);
    // Once the layer can be saved again, the same map saves whole.
    EXPECT_TRUE(SaveMapDocument(map, dir("world.map")));
    CGeoMap saved;
    ASSERT_TRUE(LoadMapDocument(saved, dir("world.map")));
    EXPECT_EQ(saved.GetObjectName(), MapName(1));
    for (int i = 0; i < saved.GetLayerCount(); ++i)
        EXPECT_TRUE(RecordsSay(dynamic_cast<CGeoVectorLayer*>(saved.FindLayer(i)), Count(0), "v1")) << i;
}

// A layer loaded from one folder and saved into another (Save As) changes no byte of the folder it came
// from, then or when it is closed; the new folder loads with the edited records, the old one with its own.
TEST(SharedFolderSave, SavingALayerElsewhereChangesNoByteOfItsSource) {
    TempDir a, b;
    std::filesystem::create_directories(a("lakes"));
    ASSERT_TRUE(SaveMap(a.Path(), 0));
    const auto source = Snapshot(a.Path());
    {
        CGeoMap map;
        std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(a(kLayers[0]).c_str()));
        auto* layer = dynamic_cast<CGeoVectorLayer*>(loaded.get());
        ASSERT_NE(layer, nullptr);
        SetRecords(layer, "edited");
        ASSERT_EQ(map.SaveLayer(layer, b("roads.LYR").c_str()), 1);
        EXPECT_EQ(Snapshot(a.Path()), source);
        SetRecords(layer, "later");  // pending, never saved
    }
    EXPECT_EQ(Snapshot(a.Path()), source);
    EXPECT_EQ(WhichLayer(a(kLayers[0])), 0);
    CGeoMap map;
    std::unique_ptr<CGeoLayer> copy(map.LoadLayer(b("roads.LYR").c_str()));
    EXPECT_TRUE(RecordsSay(dynamic_cast<CGeoVectorLayer*>(copy.get()), Count(0), "edited"));
}

// A folder saved whole and copied without extended attributes (a USB stick, a zip) loads as its save,
// without a word.
TEST(SharedFolderSave, ACommittedFolderCopiedWithoutAttributesLoadsQuietly) {
    TempDir dir, elsewhere;
    std::filesystem::create_directories(dir("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    ASSERT_TRUE(SaveMap(dir.Path(), 1));
    const std::string plain = elsewhere("plain");
    std::filesystem::copy(dir.Path(), plain, std::filesystem::copy_options::recursive);
    EXPECT_EQ(WhichMap(plain), 1);
    for (const char* layer : kLayers) EXPECT_EQ(WhichLayer(plain + "/" + layer), 1) << layer;
}
