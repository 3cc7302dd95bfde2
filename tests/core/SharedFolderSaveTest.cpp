// Saves where maps are kept and shared: a viewer loading while an editor saves, two programs saving one
// map, a database replaced under an open layer, a map whose layer cannot be saved, a layer saved into
// another folder. Every load gives one save, whole; every refusal is said.
#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "support/MapDocument.h"
#include "support/RoadsWithRecords.h"
#include "support/Slept.h"
#include "support/TempDir.h"

#include <afx/Document.h>
#include <afx/FileReplacement.h>
#include <afx/FolderLock.h>
#include <afx/WinApp.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::Slept;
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

const char* g_stopStep = nullptr;
void StopAtNamedStep(const char* step) {
    if (std::string(step) != g_stopStep) return;
    g_stopAt = 0;
    StopHere(step);
}

// A child that runs body, which writes a byte to the descriptor it is given once it has got where the
// test wants it and never returns there (it _exits otherwise); the child's pid once that byte came, or -1
// (the child reaped) when it ended without it.
pid_t StartChildThatSignals(const std::function<void(int)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    char c = 0;
    const bool signalled = ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    if (!signalled) {
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// A child saving the map's second save, stopped (alive) after step k of its commit (or after the first
// step of that name); its pid, or -1 when it finished or failed before getting there.
pid_t StartStoppedSaver(const std::string& folder, int k, const char* step = nullptr) {
    return StartChildThatSignals([&](int fd) {
        g_signal = fd;
        g_stopAt = k;
        g_stopStep = step;
        CFileReplacement::SetStepHook(step ? StopAtNamedStep : StopHere);
        SaveMap(folder, 1);
    });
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
// too long fails and says so), and every load gives one save, whole, or says that a save was published
// while it read. Each saver goes on past the few seconds until it has saved once, and the loader loads
// at least once: a busy machine may give a process no turn within them, or keep a saver waiting out its
// whole wait while the other saves again and again.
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
            while (saved == 0 || std::chrono::steady_clock::now() < until) {
                const size_t before = AfxGetMessageLog().size();
                if (SaveMap(dir.Path(), variant)) ++saved;
                else if (AfxGetMessageLog().size() == before) ::_exit(2);  // refused unsaid
            }
            ::_exit(0);
        }
        savers.push_back(child);
    }
    int loads = 0;
    while (loads == 0 || std::chrono::steady_clock::now() < until) {
        const size_t said = AfxGetMessageLog().size();
        const int which = WhichMap(dir.Path());
        ++loads;
        if (which != -1) continue;
        // A load that waited its while for the folder's lock (a save's sync held up by a busy disk) reads
        // without it, and tells when a save published meanwhile: read again, not read as one.
        if (AfxGetMessageLog().size() == said) {
            ADD_FAILURE() << "load " << loads << " failed unsaid";
            continue;
        }
        std::string told;
        for (size_t i = said; i < AfxGetMessageLog().size(); ++i) told += AfxGetMessageLog()[i].text.str() + "\n";
        EXPECT_NE(told.find("读取期间已被另一程序保存"), std::string::npos) << "load " << loads << ": " << told;
    }
    for (pid_t p : savers) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saver failed unsaid: " << status;
    }
    EXPECT_GT(loads, 0);
    EXPECT_NE(WhichMap(dir.Path()), -1);
    for (const char* layer : kLayers) EXPECT_NE(WhichLayer(dir(layer)), -1) << layer;
}

// A second saver of a folder whose save lock another process holds waits, then fails with a message
// naming the file, the folder and the process that holds it; nothing of its save is published.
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
    EXPECT_NE(said.find(std::filesystem::canonical(dir.Path()).string() + "/"), std::string::npos) << said;
    EXPECT_NE(said.find("保存者: 进程 " + std::to_string(holder) + " ("), std::string::npos) << said;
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

// ---- one saver at a time wherever the lock file cannot serve ----

namespace {

const int kSaid = -2;  // a load that said something, whatever it gave

// The save the map and all its layers hold; -1 when they are not one save whole.
int SaveIn(CGeoMap& map) {
    if (map.GetLayerCount() != 3) return -1;
    for (int v = 0; v < 2; ++v) {
        if (map.GetObjectName() != MapName(v)) continue;
        for (int i = 0; i < 3; ++i)
            if (!RecordsSay(dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i)), Count(v), Text(v))) return -1;
        return v;
    }
    return -1;
}

// How a load of the map came out: the save it gave whole and unsaid (0, 1), kSaid, or -1 when it said
// nothing and gave no one save whole (the fault these tests look for).
int LoadOutcome(const std::string& folder) {
    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    const bool loaded = LoadMapDocument(map, folder + "/world.map");
    if (AfxGetMessageLog().size() != before) return kSaid;
    return loaded ? SaveIn(map) : -1;
}

// The save the map document holds, whatever loading said (a folder read as another account may say its
// databases open read-only).
int MapContent(const std::string& folder) {
    CGeoMap map;
    LoadMapDocument(map, folder + "/world.map");
    return SaveIn(map);
}

// The error the preloaded shim (tests/support/nolocks) refuses folder locks with in this run; 0 when the
// run has none. Where it is named, the shim must be in: a test that passed without it would show nothing.
int LocksRefused() {
    const char* name = std::getenv("CORVANE_LOCKS_REFUSED");
    if (!name) return 0;
    const int err = std::string(name) == "EINVAL" ? EINVAL : ENOLCK;
    TempDir dir;
    const int fd = ::open(dir("probe").c_str(), O_RDWR | O_CREAT, 0644);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_len = 1;
    const int got = ::fcntl(fd, F_OFD_SETLK, &fl);
    const int why = errno;
    ::close(fd);
    EXPECT_TRUE(got == -1 && why == err) << "CORVANE_LOCKS_REFUSED is set but the shim is not preloaded";
    return err;
}

// Puts kind ("link": a symbolic link out of the folder, "fifo", "folder") at the lock file's name.
void PlantAtLockFile(const std::string& folder, const std::string& kind) {
    const std::string at = folder + "/" + CFolderLock::FileName();
    ::unlink(at.c_str());
    int made = 0;
    if (kind == "link") made = ::symlink("/dev/zero", at.c_str());
    if (kind == "fifo") made = ::mkfifo(at.c_str(), 0644);
    if (kind == "folder") made = ::mkdir(at.c_str(), 0755);
    ASSERT_EQ(made, 0) << kind;
}

bool StillPlanted(const std::string& folder, const std::string& kind) {
    const std::filesystem::path at = folder + "/" + CFolderLock::FileName();
    if (kind == "link") return std::filesystem::is_symlink(at);
    if (kind == "fifo") return std::filesystem::is_fifo(std::filesystem::symlink_status(at));
    return std::filesystem::is_directory(std::filesystem::symlink_status(at));
}

// Waits and sets CFolderLock's waits back when the test ends, however it ends.
class Waits {
public:
    Waits(int saveMs, int readMs) {
        CFolderLock::SetWait(CFolderLock::kSave, saveMs);
        CFolderLock::SetWait(CFolderLock::kRead, readMs);
    }
    ~Waits() {
        CFolderLock::SetWait(CFolderLock::kSave, m_save);
        CFolderLock::SetWait(CFolderLock::kRead, m_read);
    }

private:
    int m_save = CFolderLock::GetWait(CFolderLock::kSave), m_read = CFolderLock::GetWait(CFolderLock::kRead);
};

void EndChild(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

// A second saver while the first is stopped inside its commit (after its first rename), whatever stands
// at the lock file's name (the file, a link out of the folder, a FIFO, a folder) and whether or not the
// file system keeps locks (this test runs again under a shim refusing them with ENOLCK and EINVAL):
// it waits and fails, said; every load gives the committed save whole; once the first saver is gone the
// next save goes through, and what stood at the name is left as it was.
TEST(SharedFolderSave, OneSaverAtATimeWhateverStandsAtTheLockFile) {
    LocksRefused();
    Waits waits(300, 100);
    for (const std::string planted : {"", "link", "fifo", "folder"}) {
        const std::string at = planted.empty() ? "the lock file" : "a " + planted + " at the lock file's name";
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0)) << at;
        if (!planted.empty()) {
            PlantAtLockFile(dir.Path(), planted);
            PlantAtLockFile(dir("lakes"), planted);
        }
        const pid_t first = StartStoppedSaver(dir.Path(), 0, "renamed");
        ASSERT_GT(first, 0) << at;
        const size_t before = AfxGetMessageLog().size();
        EXPECT_FALSE(SaveMap(dir.Path(), 0)) << at << ": a second saver went on";
        ASSERT_GT(AfxGetMessageLog().size(), before) << at;
        const std::string said = AfxGetMessageLog()[before].text.str();
        EXPECT_NE(said.find("正被另一程序保存"), std::string::npos) << at << ": " << said;
        EXPECT_EQ(LoadOutcome(dir.Path()), 1) << at;
        for (const char* layer : kLayers) EXPECT_EQ(WhichLayer(dir(layer)), 1) << at << ": " << layer;
        EndChild(first);
        EXPECT_TRUE(SaveMap(dir.Path(), 0)) << at << ": the folder stays held after its saver ended";
        EXPECT_EQ(LoadOutcome(dir.Path()), 0) << at;
        for (const std::string& folder : {dir.Path(), dir("lakes")}) {
            if (!planted.empty()) {
                EXPECT_TRUE(StillPlanted(folder, planted)) << at << " in " << folder;
            }
            EXPECT_FALSE(std::filesystem::exists(folder + "/" + CFolderLock::SavingName())) << at << " in " << folder;
        }
    }
}

// A saver saving over and over while another program loads, where readers can take no lock (a link at the
// lock file's name; and every case when the shim refuses locks): every load gives one save whole, or says
// that the map was saved while it read it. Where locks are kept, a load waits for the commit it meets
// (given here a wait no busy machine runs out) and says nothing else: the one load that may still say so
// is one that began while the saver was past its commit record, which it reads at once without the lock,
// so that the saver's next save can be published before it ends.
TEST(SharedFolderSave, LoadsWhereNoLockIsKeptGiveOneSaveOrSaySo) {
    const bool refused = LocksRefused() != 0;
    for (const std::string planted : {"", "link"}) {
        Waits waits(CFolderLock::GetWait(CFolderLock::kSave),
                    planted.empty() ? 120000 : CFolderLock::GetWait(CFolderLock::kRead));
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0));
        if (!planted.empty()) {
            PlantAtLockFile(dir.Path(), planted);
            PlantAtLockFile(dir("lakes"), planted);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        const pid_t saver = ::fork();
        if (saver == 0) {
            for (int i = 1; std::chrono::steady_clock::now() < until; ++i) {
                const size_t before = AfxGetMessageLog().size();
                if (!SaveMap(dir.Path(), i % 2) && AfxGetMessageLog().size() == before) ::_exit(2);
            }
            ::_exit(0);
        }
        int loads = 0, saidElse = 0, mixed = 0;
        std::string told;
        while (std::chrono::steady_clock::now() < until) {
            const size_t before = AfxGetMessageLog().size();
            const int outcome = LoadOutcome(dir.Path());
            ++loads;
            mixed += outcome == -1;
            std::string text;
            for (size_t i = before; i < AfxGetMessageLog().size(); ++i) text += AfxGetMessageLog()[i].text.str() + "\n";
            if (outcome == kSaid && text.find("读取期间已被另一程序保存") == std::string::npos) {
                ++saidElse;
                if (told.size() < 2000) told += text;
            }
        }
        int status = 0;
        ::waitpid(saver, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << planted << ": a save failed unsaid";
        EXPECT_EQ(mixed, 0) << planted << ": " << mixed << " of " << loads << " loads mixed, unsaid";
        if (planted.empty() && !refused) {
            EXPECT_EQ(saidElse, 0) << saidElse << " of " << loads << " loads said something else:\n" << told;
        }
        EXPECT_NE(WhichMap(dir.Path()), -1) << planted;
    }
}

namespace {

// A child holding the commit locks of the map's two folders, as a saver does from just before its commit
// record is made, stopped there; its pid, or -1.
pid_t StartCommitLockHolder(const std::string& folder) {
    return StartChildThatSignals([&](int fd) {
        CFolderLock top, below;
        if (!top.Acquire((folder + "/world.map").c_str(), CFolderLock::kCommit, 0) ||
            !below.Acquire((folder + "/" + kLayers[2]).c_str(), CFolderLock::kCommit, 0))
            ::_exit(1);
        const char c = 'h';
        if (::write(fd, &c, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    });
}

}  // namespace

// A load while the saver is stopped inside its commit (a debugger, a suspended machine) waits once for
// the whole map, not once per file, then reads the last committed save whole: stopped after a journal
// (no lock a load takes), holding its commit locks before its record (the load waits its while), after
// a rename (the record made: read at once). With a read wait of 2 s, a load whose four files each waited
// would sleep 8 s more than the same load with no saver at work; one wait sleeps 2 s more. What is
// compared is the time the load slept, not the time it took: a loaded machine stretches the load's work
// by many seconds, but not its sleep.
TEST(SharedFolderSave, ALoadWaitsOnceForAStoppedSaverThenReadsTheLastCommittedSave) {
    const int kWaitMs = 2000;
    Waits waits(CFolderLock::GetWait(CFolderLock::kSave), kWaitMs);
    const struct {
        const char* at;
        const char* step;  // the saver's stop; nullptr: a holder of the commit locks
        int want;
    } stops[] = {{"stopped after journal", "journal", 0},
                 {"holding the commit locks", nullptr, 0},
                 {"stopped after renamed", "renamed", 1}};
    for (const auto& stop : stops) {
        if (!stop.step && LocksRefused()) continue;  // no lock to hold
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0));
        const Slept aloneSince;
        ASSERT_EQ(LoadOutcome(dir.Path()), 0);
        const auto alone = aloneSince.Since();
        const pid_t saver = stop.step ? StartStoppedSaver(dir.Path(), 0, stop.step) : StartCommitLockHolder(dir.Path());
        ASSERT_GT(saver, 0) << stop.at;
        const Slept besideSince;
        EXPECT_EQ(LoadOutcome(dir.Path()), stop.want) << stop.at;
        const auto beside = besideSince.Since();
        EXPECT_LT(beside - alone, std::chrono::milliseconds(kWaitMs * 5 / 2))
            << stop.at << ": the load waited per file (slept " << beside.count() << " ms, " << alone.count()
            << " ms alone)";
        EndChild(saver);
    }
}

// A save killed (or stopped) after its commit record and its first rename, in a folder the loading account
// may not write (the folder's write bits off; as another account where the test runs as root): nothing
// can be rolled forward there, and the load reads the committed save through its record, whole, moving
// nothing, whether or not the saver lives. Once the folder can be written, it loads the same.
TEST(SharedFolderSave, ACommittedUnfinishedSaveInAFolderThatCannotBeWrittenLoadsWhole) {
    for (const bool lives : {true, false}) {
        const char* at = lives ? "saver stopped" : "saver killed";
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0));
        const pid_t saver = StartStoppedSaver(dir.Path(), 0, "renamed");
        ASSERT_GT(saver, 0);
        if (!lives) EndChild(saver);
        ASSERT_EQ(::chmod(dir("lakes").c_str(), 0555), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
        const auto before = Snapshot(dir.Path());
        int got = -1;
        if (::geteuid() == 0) {
            const pid_t reader = ::fork();
            if (reader == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(20);
                CFolderLock::SetWait(CFolderLock::kRead, 100);
                const int v = MapContent(dir.Path());
                ::_exit(v < 0 ? 10 : v);
            }
            int status = 0;
            ::waitpid(reader, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 20) << "cannot load as another account";
            got = WEXITSTATUS(status) == 10 ? -1 : WEXITSTATUS(status);
        } else {
            Waits waits(CFolderLock::GetWait(CFolderLock::kSave), 100);
            got = MapContent(dir.Path());
        }
        EXPECT_EQ(got, 1) << at;
        EXPECT_EQ(Snapshot(dir.Path()), before) << at << ": the load moved files";
        ::chmod(dir.Path().c_str(), 0755);
        ::chmod(dir("lakes").c_str(), 0755);
        if (lives) EndChild(saver);
        EXPECT_EQ(WhichMap(dir.Path()), 1) << at;
    }
}

// A second account that may write the folder takes the same lock as the first: with the lock file as the
// first save leaves it, and with one an older save left readable only (0644), the second account's save
// during the first account's stopped commit waits and fails, said; every load gives the committed save;
// once the first saver is gone the second account saves. Runs as root (the second account is a child
// that becomes nobody); skipped otherwise.
TEST(SharedFolderSave, ASecondAccountTakesTheSameLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as a second account";
    LocksRefused();
    Waits waits(CFolderLock::GetWait(CFolderLock::kSave), 100);
    // The second account's save: 0 refused and said, 1 saved, 2 refused unsaid.
    auto saveAsAnother = [](const std::string& folder) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(20);
            CFolderLock::SetWait(CFolderLock::kSave, 300);
            const size_t before = AfxGetMessageLog().size();
            if (SaveMap(folder, 0)) ::_exit(1);
            ::_exit(AfxGetMessageLog().size() > before &&
                            AfxGetMessageLog()[before].text.str().find("正被另一程序保存") != std::string::npos
                        ? 0
                        : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const bool readOnlyLockFile : {false, true}) {
        const char* at = readOnlyLockFile ? "a lock file readable only" : "the lock file as the first save leaves it";
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0));
        for (const std::string& folder : {dir.Path(), dir("lakes")}) {
            const std::string lock = folder + "/" + CFolderLock::FileName();
            struct stat st;
            ASSERT_EQ(::stat(lock.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0666u) << "the first save's lock file, whatever the umask";
            if (readOnlyLockFile) {
                ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
            }
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        }
        const pid_t first = StartStoppedSaver(dir.Path(), 0, "renamed");
        ASSERT_GT(first, 0) << at;
        EXPECT_EQ(saveAsAnother(dir.Path()), 0) << at;
        EXPECT_EQ(LoadOutcome(dir.Path()), 1) << at;
        EndChild(first);
        EXPECT_EQ(saveAsAnother(dir.Path()), 1) << at;
        EXPECT_EQ(MapContent(dir.Path()), 0) << at;
    }
}

// ---- a folder where every lock fails ----

namespace {

// The calls the preloaded shim (tests/support/nolocks) refused so far in this process; -1 when it is not
// preloaded.
long RefusedLocks() {
    using Count = long (*)();
    const auto count = reinterpret_cast<Count>(::dlsym(RTLD_DEFAULT, "corvane_nolocks_refused"));
    return count ? count() : -1;
}

// Whether every kind of lock on a file at path fails with err: the open-file-description lock, the
// process-associated one, and flock.
bool EveryLockFails(const std::string& path, int err) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_len = 1;
    bool all = ::fcntl(fd, F_OFD_SETLK, &fl) == -1 && errno == err;
    fl.l_pid = 0;
    all = all && ::fcntl(fd, F_SETLK, &fl) == -1 && errno == err;
    all = all && ::flock(fd, LOCK_EX | LOCK_NB) == -1 && errno == err;
    ::close(fd);
    ::unlink(path.c_str());
    return all;
}

// The map with the records of its first layer set to text, saved as a host saves its document; whether
// the save went through (false when it did not, said or not).
bool EditAndSave(const std::string& folder, const CString& text) {
    CGeoMap map;
    if (!LoadMapDocument(map, folder + "/world.map")) return false;
    auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(0));
    if (!layer) return false;
    SetRecords(layer, text);
    return SaveMapDocument(map, folder + "/world.map");
}

// The text every record of the map's first layer says, "" when they differ or the map does not load whole.
CString FirstLayerText(const std::string& folder) {
    CGeoMap map;
    if (!LoadMapDocument(map, folder + "/world.map")) return CString();
    auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(0));
    if (!layer || layer->m_ObjList.IsEmpty()) return CString();
    CGeoValueList values;
    if (!layer->GetAttribute(static_cast<CGeoVectorObject*>(layer->m_ObjList.GetHead()), &values) || values.IsEmpty())
        return CString();
    const CString text = values.GetHead().strVal;
    return RecordsSay(layer, layer->GetObjectCount(), text) ? text : CString();
}

// The refusal the child run of the lockless-folder test meets, and its folder, from its environment.
const char* const kLocklessFolder = "CORVANE_LOCKLESS_FOLDER";

// What the child run does where every lock of its folder fails: it saves a map, loads it (each lock
// tried once per file, never retried until a wait runs out: a load of a map with ten times the records
// meets no more refusals), edits and saves it again, and loads the edit. Returns through the test's
// expectations; writes "done" into the folder when it got to the end.
void RunInALocklessFolder(const std::string& folder) {
    const int err = std::string(std::getenv("CORVANE_LOCKS_REFUSED")) == "EINVAL" ? EINVAL : ENOLCK;
    ASSERT_GE(RefusedLocks(), 0) << "the shim is not preloaded";
    ASSERT_TRUE(EveryLockFails(folder + "/probe", err)) << "the shim refuses no lock in the folder";
    std::filesystem::create_directories(folder + "/lakes");
    ASSERT_TRUE(SaveMap(folder, 0));
    long before = RefusedLocks();
    EXPECT_EQ(LoadOutcome(folder), 0) << "the saved map does not load whole, unsaid";
    const long small = RefusedLocks() - before;
    // The same map with ten times the records in each layer.
    {
        CGeoMap map;
        map.SetObjectName(MapName(0));
        for (const char* name : kLayers) {
            CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, Count(0) * 10, Text(0));
            ASSERT_TRUE(layer);
            layer->SetFileName((folder + "/big/" + name).c_str());
        }
        std::filesystem::create_directories(folder + "/big/lakes");
        ASSERT_TRUE(SaveMapDocument(map, folder + "/big/world.map"));
        CGeoMap loaded;
        before = RefusedLocks();
        ASSERT_TRUE(LoadMapDocument(loaded, folder + "/big/world.map"));
        const long big = RefusedLocks() - before;
        EXPECT_LE(big, small) << "the locks a load tries grow with what it reads: retried, not tried once";
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(RecordsSay(dynamic_cast<CGeoVectorLayer*>(loaded.FindLayer(i)), Count(0) * 10, Text(0))) << i;
    }
    EXPECT_TRUE(EditAndSave(folder, "edited")) << "an edit is not saved";
    EXPECT_EQ(FirstLayerText(folder), CString("edited"));
    testsupport::WriteFileBytes(folder + "/done", "done");
}

// The databases of the folder (not below it): name, inode and bytes.
struct Database {
    ino_t inode;
    std::string bytes;
};
std::map<std::string, Database> Databases(const std::string& folder) {
    std::map<std::string, Database> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        struct stat st;
        if (ext == ".mdb" && ::stat(e.path().c_str(), &st) == 0)
            found[e.path().filename().string()] = {st.st_ino, testsupport::ReadFileBytes(e.path().string())};
    }
    return found;
}

// What the child run does on a network share whose locks work here but may not be seen from another
// machine (an NFS client mounted without its lock service): with no other reader here, a save of an edit
// still writes its database as a new file renamed over it, never in place.
void RunOnANetworkShare(const std::string& folder) {
    struct statfs fs;
    ASSERT_EQ(::statfs(folder.c_str(), &fs), 0);
    ASSERT_EQ(static_cast<unsigned long>(fs.f_type), 0x6969ul) << "the shim does not make the folder a share";
    std::filesystem::create_directories(folder + "/lakes");
    ASSERT_TRUE(SaveMap(folder, 0));
    const auto before = Databases(folder);
    EXPECT_TRUE(EditAndSave(folder, "edited")) << "an edit is not saved";
    EXPECT_EQ(FirstLayerText(folder), CString("edited"));
    const auto after = Databases(folder);
    int changed = 0;
    for (const auto& d : after) {
        const auto was = before.find(d.first);
        if (was == before.end() || was->second.bytes == d.second.bytes) continue;
        ++changed;
        EXPECT_NE(was->second.inode, d.second.inode) << d.first << " was changed in place on a share";
    }
    EXPECT_EQ(changed, 1) << "the edited layer's database is not the one that changed";
    testsupport::WriteFileBytes(folder + "/done", "done");
}

}  // namespace

// A folder where every lock fails (a share without a lock service: fcntl locks of both kinds and flock
// refused, with ENOLCK, then with EINVAL), run in a child program that preloads a shim refusing them for
// that folder alone: maps and their databases load whole and unsaid, each lock tried once rather than
// retried until its wait runs out, and an edit saves and loads. Then a network share whose locks work
// (the shim says NFS): a database is never patched in place there.
TEST(SharedFolderSave, AFolderWhereEveryLockFailsLoadsAndSaves) {
    if (const char* folder = std::getenv(kLocklessFolder)) {
        if (std::string(std::getenv("CORVANE_LOCKS_REFUSED")) == "none") RunOnANetworkShare(folder);
        else RunInALocklessFolder(folder);
        return;
    }
    // "none": a network share whose locks work here (see RunOnANetworkShare).
    for (const char* refusal : {"ENOLCK", "EINVAL", "none"}) {
        TempDir dir;
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv(kLocklessFolder, dir.Path().c_str(), 1);
            ::setenv("CORVANE_LOCKS_REFUSED", refusal, 1);
            ::setenv("CORVANE_LOCKS_REFUSED_UNDER", dir.Path().c_str(), 1);
            if (std::string(refusal) == "none") ::setenv("CORVANE_NETWORK_SHARE_UNDER", dir.Path().c_str(), 1);
            ::setenv("LD_PRELOAD", CORVANE_NOLOCKS_SHIM, 1);
            ::setenv("ASAN_OPTIONS", "detect_leaks=1:verify_asan_link_order=0", 1);
            const std::string filter = "--gtest_filter=SharedFolderSave.AFolderWhereEveryLockFailsLoadsAndSaves";
            ::execl("/proc/self/exe", "test_core", filter.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << refusal << ": the child run failed";
        EXPECT_TRUE(std::filesystem::exists(dir("done"))) << refusal << ": the child run did not get to its end";
    }
}

// ---- waits ----

// A child loading the map, setting its first layer's records to "edited" and saving it, stopped (alive)
// at the first step of its commit named step; its pid, or -1 when it finished or failed before it.
pid_t StartStoppedEdit(const std::string& folder, const char* step) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        g_signal = fds[1];
        g_stopStep = step;
        CFileReplacement::SetStepHook(StopAtNamedStep);
        EditAndSave(folder, "edited");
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

// A load beside a stopped saver waits for nothing of it. Stopped before its commit record (after a
// journal; after the journals are on the disk) the saver holds no lock a reader takes: another process's
// read lock on each folder is had at once, and the load gives the previous save. Stopped after it (its
// record made; a file renamed; in the middle of patching a database in place) the load reads the
// committed save. Every load here has an unbounded read wait: one that waited would never end.
TEST(SharedFolderSave, ALoadBesideAStoppedSaverWaitsForNothing) {
    if (LocksRefused()) GTEST_SKIP() << "no lock to wait on";
    Waits waits(CFolderLock::GetWait(CFolderLock::kSave), 600000);
    const std::pair<const char*, int> stops[] = {{"journal", 0}, {"journals synced", 0}, {"record", 1}, {"renamed", 1}};
    for (const auto& stop : stops) {
        const std::string at = std::string("stopped after ") + stop.first;
        TempDir dir;
        std::filesystem::create_directories(dir("lakes"));
        ASSERT_TRUE(SaveMap(dir.Path(), 0));
        const pid_t saver = StartStoppedSaver(dir.Path(), 0, stop.first);
        ASSERT_GT(saver, 0) << at;
        if (stop.second == 0) {
            for (const std::string& file : {dir("world.map"), dir(kLayers[2])}) {
                CFolderLock read;
                EXPECT_TRUE(read.Acquire(file.c_str(), CFolderLock::kRead, 0)) << at << ": " << file;
            }
        }
        EXPECT_EQ(LoadOutcome(dir.Path()), stop.second) << at;
        EndChild(saver);
        EXPECT_EQ(WhichMap(dir.Path()), stop.second) << at << ", then killed";
    }
    TempDir dir;
    std::filesystem::create_directories(dir("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    const pid_t saver = StartStoppedEdit(dir.Path(), "patching");
    ASSERT_GT(saver, 0) << "no database patched in place";
    EXPECT_EQ(FirstLayerText(dir.Path()), CString("edited")) << "stopped in the middle of its patch";
    EndChild(saver);
    EXPECT_EQ(FirstLayerText(dir.Path()), CString("edited")) << "stopped in the middle of its patch, then killed";
}

// A reader stopped inside its load (a debugger, a job stopped from its terminal) holding the folder's
// read lock: a save is not made to wait out its commit wait for it; it fails at once, nothing changed,
// saying that the folder is being read and naming the stopped process. Once the reader is gone the save
// goes through.
TEST(SharedFolderSave, AReaderStoppedInItsLoadIsNamedAndNotWaitedFor) {
    if (LocksRefused()) GTEST_SKIP() << "no lock for a reader to hold";
    const int commitWait = CFolderLock::GetWait(CFolderLock::kCommit);
    CFolderLock::SetWait(CFolderLock::kCommit, 600000);
    TempDir dir;
    std::filesystem::create_directories(dir("lakes"));
    ASSERT_TRUE(SaveMap(dir.Path(), 0));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(fds[0]);
        CFolderLock read;
        if (!read.Acquire(dir("world.map").c_str(), CFolderLock::kRead, 0)) ::_exit(1);
        const char c = 'r';
        if (::write(fds[1], &c, 1) != 1) ::_exit(2);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    ::close(fds[1]);
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, WUNTRACED), reader);
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto before = Snapshot(dir.Path());
    const size_t said = AfxGetMessageLog().size();
    EXPECT_FALSE(SaveMap(dir.Path(), 1));
    ASSERT_GT(AfxGetMessageLog().size(), said);
    const std::string text = AfxGetMessageLog()[said].text.str();
    EXPECT_NE(text.find("正被另一程序读取"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(reader)), std::string::npos) << text;
    EXPECT_NE(text.find("已暂停"), std::string::npos) << text;
    auto after = Snapshot(dir.Path());
    EXPECT_EQ(after, before) << "a refused save changed the folder";
    EndChild(reader);
    EXPECT_TRUE(SaveMap(dir.Path(), 1));
    EXPECT_EQ(WhichMap(dir.Path()), 1);
    CFolderLock::SetWait(CFolderLock::kCommit, commitWait);
}
