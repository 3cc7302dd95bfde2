#include "core/GeoMap.h"
#include "core/LayerFileMark.h"

#include "core/GeoLayer.h"

#include <afx/FileReplacement.h>
#include <ostrel/ostrel.h>
#include <sys/stat.h>
#include <win32/codepage.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <set>
#include <vector>

IMPLEMENT_SERIAL(CGeoMap, CGeoObject, 0)

int CGeoMap::s_nMapCount = 0;
const char* const CGeoMap::kInvalidFileName = "\\\\\\";

namespace {

// Layer files run to tens of megabytes: a large archive buffer keeps the system calls per object low.
const UINT kLayerFileBuffer = 1 << 16;

// The layer classes a layer file may name. They register themselves when their libraries are built in,
// so a file naming a class this process does not hold loads like any other unknown name.
const char* const kLayerClassNames[] = {"CGeoVectorLayer", "CGeoImageLayer", "CGeoDEMLayer"};

CGeoLayer* CreateLayerByClassName(const CString& name) {
    for (const char* known : kLayerClassNames) {
        if (name != known) continue;
        CRuntimeClass* cls = CRuntimeClass::FromName(known);
        if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CGeoLayer))) return nullptr;
        return static_cast<CGeoLayer*>(cls->CreateObject());
    }
    return nullptr;
}

const char kLayerNotSaved[] = "图层未保存: ";
const char kMapNotSaved[] = "地图未保存。";

const char kLayerNotRead[] = "图层文件无法读取: ";

// ---- layer names in the map record ----

bool IsAbsolutePath(const CString& path) { return !path.IsEmpty() && (path[0] == '/' || path[0] == '\\'); }

// The components of a GBK path, '/' and '\\' separating (a trail byte that looks like '\\' belongs to its
// character).
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (win32::IsGbkLeadByte(c) && i + 1 < path.size()) {
            parts.back() += path[i];
            parts.back() += path[++i];
        } else if (c == '/' || c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += path[i];
        }
    }
    return parts;
}

// The components of the absolute path the path names (a relative one taken from the current folder, as
// the file system takes it), "." and ".." taken out by their names. FALSE when the current folder cannot
// be had.
bool AbsoluteComponents(const CString& path, std::vector<std::string>& rParts) {
    std::vector<std::string> all;
    if (!IsAbsolutePath(path)) {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (ec) return false;
        all = SplitPath(win32::NativePathToGbk(here.string()));
    }
    for (std::string& part : SplitPath(path.str())) all.push_back(std::move(part));
    rParts.clear();
    for (const std::string& part : all) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!rParts.empty()) rParts.pop_back();
            continue;
        }
        rParts.push_back(part);
    }
    return true;
}

CString JoinPath(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to,
                 bool absolute) {
    std::string text;
    for (auto it = from; it != to; ++it) {
        if (absolute || it != from) text += '/';
        text += *it;
    }
    if (text.empty() && absolute) text = "/";
    return CString(text.c_str());
}

// The folder of the file an archive works on, as absolute components; known is false for an archive
// without a file (in memory), whose layer names are kept and opened as they are.
struct RecordFolder {
    bool known = false;
    std::vector<std::string> parts;

    explicit RecordFolder(CArchive& ar) {
        CFile* pFile = ar.GetFile();
        const CString path = pFile ? pFile->GetFilePath() : CString();
        if (path.IsEmpty() || !AbsoluteComponents(path, parts) || parts.empty()) return;
        parts.pop_back();  // the map file's own name
        known = true;
    }

    // What the record keeps for a layer file: its path relative to this folder when it lies in it or
    // under it, so that the folder can be copied, moved or mounted elsewhere; an absolute path otherwise
    // (as given, or taken from the current folder when given relative).
    CString Stored(const CString& layerPath) const {
        std::vector<std::string> layer;
        if (!known || layerPath.IsEmpty() || !AbsoluteComponents(layerPath, layer)) return layerPath;
        if (layer.size() > parts.size() && std::equal(parts.begin(), parts.end(), layer.begin()))
            return JoinPath(layer.begin() + static_cast<std::ptrdiff_t>(parts.size()), layer.end(), false);
        return IsAbsolutePath(layerPath) ? layerPath : JoinPath(layer.begin(), layer.end(), true);
    }

    // The layer file a stored name names: a relative name from this folder, never from the current one;
    // an absolute name as it stands.
    CString Opened(const CString& stored) const {
        if (!known || stored.IsEmpty() || IsAbsolutePath(stored)) return stored;
        std::vector<std::string> all = parts;
        for (std::string& part : SplitPath(stored.str())) all.push_back(std::move(part));
        std::vector<std::string> layer;
        if (!AbsoluteComponents(JoinPath(all.begin(), all.end(), true), layer)) return stored;
        return JoinPath(layer.begin(), layer.end(), true);
    }
};

bool EndsWithLyr(const CString& path) {
    if (path.GetLength() <= 4) return false;
    CString tail = path.Right(4);
    tail.MakeUpper();
    return tail == ".LYR";
}

}  // namespace

CGeoMap::CGeoMap() {
    ++s_nMapCount;
    DefaultObjectName();
}

CGeoMap::CGeoMap(const CRect& bounds) : CGeoMap() { m_rcBounds = bounds; }

CGeoMap::~CGeoMap() { ClearMap(); }

void CGeoMap::DefaultObjectName() { m_strName = CString("图 ") + itos(s_nMapCount); }

void CGeoMap::ClearMap() {
    while (!m_layers.IsEmpty()) delete m_layers.RemoveTail();
}

int CGeoMap::AddLayer(CGeoLayer* pLayer, int nPosition) {
    if (!pLayer || m_layers.Find(pLayer)) return 0;
    if (nPosition == -2) {
        m_layers.AddHead(pLayer);
    } else if (nPosition == -1) {
        m_layers.AddTail(pLayer);
    } else {
        POSITION at = m_layers.FindIndex(nPosition);
        if (!at) return 0;
        m_layers.InsertAfter(at, pLayer);
    }
    return 1;
}

int CGeoMap::DelLayer(CGeoLayer* pLayer) {
    POSITION at = pLayer ? m_layers.Find(pLayer) : nullptr;
    if (!at) return 0;
    m_layers.RemoveAt(at);
    delete pLayer;
    return 1;
}

int CGeoMap::FindLayer(const CGeoLayer* pLayer) const {
    int i = 0;
    for (POSITION p = m_layers.GetHeadPosition(); p; ++i)
        if (m_layers.GetNext(p) == pLayer) return i;
    return -1;
}

CGeoLayer* CGeoMap::FindLayer(int nIndex) const {
    POSITION at = m_layers.FindIndex(nIndex);
    return at ? m_layers.GetAt(at) : nullptr;
}

CGeoLayer* CGeoMap::FindLayer(const CString& name) const {
    for (POSITION p = m_layers.GetHeadPosition(); p;) {
        CGeoLayer* layer = m_layers.GetNext(p);
        if (layer->GetObjectName() == name) return layer;
    }
    return nullptr;
}

int CGeoMap::MoveLayer(CGeoLayer* pLayer, int how) {
    POSITION at = pLayer ? m_layers.Find(pLayer) : nullptr;
    if (!at || how < 0 || how > 3) return 0;
    int i = FindLayer(pLayer);
    int last = GetLayerCount() - 1;
    if (i == 0 && (how == 1 || how == 3)) return 0;
    if (i == last && (how == 0 || how == 2)) return 0;
    switch (how) {
    case 0: {
        POSITION next = at;
        m_layers.GetNext(next);
        m_layers.RemoveAt(at);
        m_layers.InsertAfter(next, pLayer);
        break;
    }
    case 1: {
        POSITION prev = at;
        m_layers.GetPrev(prev);
        m_layers.RemoveAt(at);
        m_layers.InsertBefore(prev, pLayer);
        break;
    }
    case 2:
        m_layers.RemoveAt(at);
        m_layers.AddTail(pLayer);
        break;
    default:
        m_layers.RemoveAt(at);
        m_layers.AddHead(pLayer);
        break;
    }
    return 1;
}

namespace {

CGeoLayer::FileIdentity IdentityOf(const struct stat& st) {
    CGeoLayer::FileIdentity id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.known = true;
    return id;
}

CGeoLayer::FileIdentity IdentityOf(const CString& path) {
    struct stat st;
    if (::stat(win32::GbkPathToNative(path.str()).c_str(), &st) != 0) return CGeoLayer::FileIdentity();
    return IdentityOf(st);
}

// The layer files this program published, as each save left them: a save that finds another file at
// its name than it read can tell whether this program's own save of another layer put it there.
std::mutex g_publishedMutex;
std::map<std::string, CGeoLayer::FileIdentity> g_published;

void NotePublished(const CString& path, const CGeoLayer::FileIdentity& id) {
    std::lock_guard<std::mutex> lock(g_publishedMutex);
    g_published[path.str()] = id;
}

bool PublishedHere(const CString& path, const CGeoLayer::FileIdentity& id) {
    std::lock_guard<std::mutex> lock(g_publishedMutex);
    const auto it = g_published.find(path.str());
    return it != g_published.end() && it->second == id;
}

// Whether two layers name one layer file: the same file on the disk, or the same name.
bool SameLayerFile(const CString& a, const CString& b) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    if (a == b) return true;
    struct stat sa, sb;
    return ::stat(win32::GbkPathToNative(a.str()).c_str(), &sa) == 0 &&
           ::stat(win32::GbkPathToNative(b.str()).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path a layer is saved at: the one given, else its file's, else the one the user picks ("" when
// the user cancels the dialog), ending in ".LYR".
CString LayerSavePath(CGeoLayer* pLayer, CString path) {
    if (path.IsEmpty()) path = pLayer->GetFileName();
    if (path.IsEmpty()) {
        CFileDialog dlg(FALSE, "*.LYR", pLayer->GetObjectName(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        "Layer Files(*.LYR)|*.LYR|All Files(*.*)|*.*||");
        dlg.m_ofn.lpstrTitle = "保存图层";
        if (dlg.DoModal() != IDOK) return CString();
        path = dlg.GetPathName();
    }
    if (!EndsWithLyr(path)) path += ".LYR";
    return path;
}

// The layer's record written through doc into pFile, and what it keeps beside its file joined to the
// save: 1, with the modification count the save takes in rMarked; 0 when refused after its own message
// (pFile released). Other exceptions pass on, pFile released.
int WriteLayerFile(CGeoLayer* pLayer, CLayerFileMark::Publishing& doc, CFile* pFile, unsigned long long& rMarked) {
    bool recordWritten = false;
    try {
        // Written through a file that takes the digest of the bytes as they go, for the database to record.
        CLayerFileMark::WrittenFile written(pFile);
        CArchive ar(&written, CArchive::store | CArchive::bNoFlushOnDelete, kLayerFileBuffer);
        ar.m_pDocument = &doc;
        ar << CString(pLayer->GetRuntimeClass()->m_lpszClassName);
        pLayer->Serialize(ar);
        ar.Close();
        recordWritten = true;
        // What the layer keeps beside its file joins this save, to be published with the file.
        pLayer->PublishWithFile(&written);
        // The layer's changes marked before the save was written whole are the ones it takes.
        rMarked = pLayer->GetModificationCount();
        return 1;
    } catch (CUserException&) {
        doc.ReleaseFile(pFile, TRUE);
        // Refused after its own message because what the layer keeps beside its file (its attribute
        // database, a grid made in memory) could not be saved: told by the record through its archive
        // (CLayerFileMark::Refuse), or thrown by PublishWithFile, whose refusals all are such. No layer
        // file is published without its records, the previous pair stays, and the save answers 0. Any
        // other refusal of a layer's record goes on to the caller, as before.
        if (doc.Refused() || recordWritten) return 0;
        throw;
    } catch (...) {
        // The temporary files are dropped: the layer file and its database keep what they held before.
        doc.ReleaseFile(pFile, TRUE);
        throw;
    }
}

}  // namespace

int CGeoMap::SaveLayer(CGeoLayer* pLayer, CString path) { return SaveLayerInto(pLayer, path, nullptr, nullptr); }

bool CGeoMap::LayerFileSavedElsewhere(CGeoLayer* pLayer, const CString& path, CString& rText) {
    // Another program saved the layer file since this one read or wrote it: written over, its save
    // would be lost unsaid. The check is made holding the folder's save lock (taken by GetFile).
    if (!pLayer->m_fileSeen.known || pLayer->m_strFileSeen != path) return false;
    const CGeoLayer::FileIdentity now = IdentityOf(path);
    if (!now.known || now == pLayer->m_fileSeen) return false;
    // Another layer of this program opened from the same file (of this map or another) may be the one
    // that saved it.
    // Says what to do next: take that save by opening the layer again, or keep these edits by saving the
    // layer under another name.
    rText.Format(PublishedHere(path, now)
                     ? "图层文件[%s]在本图层读入后已被本程序中打开同一文件的另一图层保存, 保存将覆盖其修改, "
                       "保存未完成。请重新打开该图层以读入那次保存(本程序未保存的修改随之放弃), "
                       "或将本图层另存为其他文件。"
                     : "图层文件[%s]在本程序读入后已被另一程序保存, 保存将覆盖其修改, 保存未完成。"
                       "请重新打开该图层以读入那次保存(本程序未保存的修改随之放弃), 或将本图层另存为其他文件。",
                 static_cast<LPCTSTR>(path));
    return true;
}

int CGeoMap::SaveLayerInto(CGeoLayer* pLayer, CString path, CFile* pSaveFile, bool* pCancelled) {
    if (pCancelled) *pCancelled = false;
    if (!pLayer) return 0;
    path = LayerSavePath(pLayer, path);
    if (path.IsEmpty()) {
        if (pCancelled) *pCancelled = true;
        return 0;
    }
    // The layer's record learns from its archive that it is written by this save (IsPublishing), and
    // tells it a refusal; the layer file joins the save of the map's file, when there is one.
    CLayerFileMark::Publishing doc;
    const bool joined = CDocument::IsSaveFile(pSaveFile) != FALSE;
    doc.JoinSave(pSaveFile);
    CFileException fe;
    CFile* pFile = doc.GetFile(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    if (!pFile) {
        doc.ReportSaveLoadException(path, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        return 0;
    }
    CString savedElsewhere;
    if (LayerFileSavedElsewhere(pLayer, path, savedElsewhere)) {
        // Said once the folder's save lock is let go: the message may stay up for long.
        doc.ReleaseFile(pFile, TRUE);
        AfxMessageBox(savedElsewhere, MB_ICONEXCLAMATION | MB_OK);
        return 0;
    }
    unsigned long long marked = 0;
    if (!WriteLayerFile(pLayer, doc, pFile, marked)) return 0;
    // The file as this save leaves it, once it is published: with the map's save when it joined one,
    // else by the release below (recorded while the folder's save lock is still held). A save that
    // fails after its commit point is published all the same, its layer file maybe still under its
    // temporary name until a recovery renames it: what is recorded is that file, so that the next save
    // does not take this one for another program's.
    // The layer is no longer modified then, unless it changed after its save was written: that change
    // is not in the files.
    // The map's other layers of that file then read what was published (see ReadAgainAfterSave).
    CDocument::WhenSaved(joined ? pSaveFile : pFile, [this, pLayer, path, joined, marked](BOOL published) {
        if (!published) return;
        if (!joined) pLayer->SetFileName(path);
        pLayer->m_fileSeen = IdentityOf(CFileReplacement::PathToRead(path));
        pLayer->m_strFileSeen = path;
        NotePublished(path, pLayer->m_fileSeen);
        if (pLayer->GetModificationCount() == marked) pLayer->Modified(0);
        ReadAgainAfterSave(pLayer, path);
    });
    doc.ReleaseFile(pFile, FALSE);
    pLayer->SetFileName(path);
    return 1;
}

void CGeoMap::ReadAgainAfterSave(CGeoLayer* pWritten, const CString& path) {
    // Called while the save's folder locks are still held, so what is read is that save. A save whose
    // commit is not finished (it failed past its commit record) may leave files of it still to be
    // renamed or patched: nothing is read then, and the other layers keep the refusal of their saves.
    if (!m_layers.Find(pWritten) || !pWritten->m_fileSeen.known || CFileReplacement::CommitPending(path)) return;
    for (POSITION p = m_layers.GetHeadPosition(); p;) {
        CGeoLayer* layer = m_layers.GetNext(p);
        // A layer with unsaved edits keeps them: its own save stays refused, said (LayerFileSavedElsewhere).
        if (layer == pWritten || layer->IsModified() || !SameLayerFile(layer->GetFileName(), path)) continue;
        ReadLayerAgain(layer, pWritten->m_fileSeen);
    }
}

bool CGeoMap::ReadLayerAgain(CGeoLayer* pLayer, const CGeoLayer::FileIdentity& published) {
    const CString path = pLayer->GetFileName();
    CString why;
    bool cleared = false;
    CDocument doc;
    CFileException fe;
    CFile* pFile = doc.GetFile(path, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (!pFile) {
        why = fe.GetErrorText();
    } else {
        try {
            // Only the file that save published is read: whatever else stands at the name now is not
            // what the other layer wrote.
            struct stat st;
            if (pFile->GetDescriptor() < 0 || ::fstat(pFile->GetDescriptor(), &st) != 0 || !(IdentityOf(st) == published)) {
                why = "文件已被另一程序改动。";
            } else {
                CArchive ar(pFile, CArchive::load, kLayerFileBuffer);
                CString className;
                ar >> className;
                if (className != pLayer->GetRuntimeClass()->m_lpszClassName) {
                    why = "文件所存图层的类型与本图层不同。";
                } else {
                    cleared = true;
                    pLayer->ClearContents();
                    pLayer->Serialize(ar);
                }
                ar.Close();
            }
        } catch (CException& e) {
            why = e.GetErrorText();
            if (why.IsEmpty()) why = "?";
        } catch (std::exception&) {
            why = "内存不足。";
        } catch (...) {
            // Nothing may leave a save's callback: the save is over and published.
            why = "?";
        }
        try {
            doc.ReleaseFile(pFile, why.IsEmpty() ? FALSE : TRUE);
        } catch (CException&) {
            // A file read whole is not the worse for a close that failed.
        }
    }
    if (why.IsEmpty()) {
        // The layer holds that save as if it had just been opened from it: not modified, and its next save
        // not taken for another program's.
        pLayer->m_fileSeen = published;
        pLayer->m_strFileSeen = path;
        pLayer->Modified(0);
        return true;
    }
    // The layer keeps the file as it last read it, so that its own save stays refused, said, never written
    // over the one just made; it holds no edits of its own (it is left not modified), so that the map's
    // next save goes on and tries again.
    if (cleared) pLayer->Modified(0);
    CString text;
    text.Format(cleared ? "图层[%s]从图层文件[%s]重新读入本程序中另一图层刚保存的内容时中断, 图层内容不完整: %s\n"
                          "请重新打开该图层。"
                        : "图层[%s]未能从图层文件[%s]重新读入本程序中另一图层刚保存的内容, 仍保留原内容: %s\n"
                          "该图层的修改不能保存到该文件; 请重新打开该图层, 或将其另存为其他文件。",
                static_cast<LPCTSTR>(pLayer->GetObjectName()), static_cast<LPCTSTR>(path), static_cast<LPCTSTR>(why));
    AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
    return false;
}

CGeoLayer* CGeoMap::LoadLayer(CString path) {
    CDocument doc;
    CFileException fe;
    CFile* pFile = doc.GetFile(path, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (!pFile) {
        doc.ReportSaveLoadException(path, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return nullptr;
    }
    std::unique_ptr<CGeoLayer> layer;
    try {
        CArchive ar(pFile, CArchive::load, kLayerFileBuffer);
        if (pFile->GetLength() != 0) {
            CString className;
            ar >> className;
            layer.reset(CreateLayerByClassName(className));
            if (layer) layer->Serialize(ar);
        }
        ar.Close();
    } catch (...) {
        // The half-read layer is deleted by its owner here before the exception goes on.
        layer.reset();
        doc.ReleaseFile(pFile, TRUE);
        throw;
    }
    const CGeoLayer::FileIdentity seen = IdentityOf(CFileReplacement::PathToRead(path));
    doc.ReleaseFile(pFile, FALSE);
    if (layer) {
        layer->SetFileName(path);
        layer->m_fileSeen = seen;
        layer->m_strFileSeen = path;
    }
    return layer.release();
}

std::set<CGeoLayer*> CGeoMap::LayersWrittenByAnother() const {
    // Layers opened from one layer file each hold their own objects and their own database over it: one
    // commit writing the file, or patching the database, twice would keep one layer's save over the
    // other's, or mix two patches made against the same file into one that no longer reads. The file is
    // written once, by the layer that changed (the first when none did); two that changed cannot both
    // be kept, and the save is refused before anything is written.
    std::vector<CGeoLayer*> layers;
    for (POSITION p = m_layers.GetHeadPosition(); p;) layers.push_back(m_layers.GetNext(p));
    std::set<CGeoLayer*> notWritten;
    std::vector<bool> grouped(layers.size(), false);
    for (size_t i = 0; i < layers.size(); ++i) {
        if (grouped[i] || layers[i]->GetFileName().IsEmpty()) continue;
        std::vector<CGeoLayer*> group{layers[i]};
        for (size_t j = i + 1; j < layers.size(); ++j)
            if (!grouped[j] && SameLayerFile(layers[i]->GetFileName(), layers[j]->GetFileName())) {
                grouped[j] = true;
                group.push_back(layers[j]);
            }
        if (group.size() == 1) continue;
        CGeoLayer* writer = nullptr;
        for (CGeoLayer* layer : group) {
            if (!layer->IsModified()) continue;
            if (writer) {
                CString text;
                text.Format("图层文件[%s]在地图中由多个图层打开, 其中不止一个图层有未保存的修改, 保存只能保留其中一个的修改。",
                            static_cast<LPCTSTR>(layers[i]->GetFileName()));
                AfxMessageBox(text + "\n" + kMapNotSaved, MB_OK | MB_ICONEXCLAMATION);
                AfxThrowUserException();
            }
            writer = layer;
        }
        if (!writer) writer = group.front();
        for (CGeoLayer* layer : group)
            if (layer != writer) notWritten.insert(layer);
    }
    return notWritten;
}

void CGeoMap::SeeMapFile(CArchive& ar) {
    CFile* const pFile = ar.GetFile();
    const CString filePath = pFile ? pFile->GetFilePath() : CString();
    if (ar.IsStoring() && CDocument::IsSaveFile(pFile)) {
        // Another program saved the map file since this one read or wrote it: written over, its save
        // would be lost unsaid. The file there now is the one the save replaces: the folder's save lock,
        // held from GetFile to the save's end, keeps other savers out until then. Checked before the
        // layers are saved, so that a refusal writes nothing.
        if (m_fileSeen.known && m_strFileSeen == filePath) {
            const CGeoLayer::FileIdentity now = IdentityOf(filePath);
            if (now.known && !(now == m_fileSeen)) {
                CString text;
                text.Format("地图文件[%s]在本程序读入后已被另一程序保存, 保存将覆盖其修改, 保存未完成。"
                            "请重新打开该地图以读入那次保存(本程序未保存的修改随之放弃), 或将地图另存为其他文件。",
                            static_cast<LPCTSTR>(filePath));
                AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
                AfxThrowUserException();
            }
        }
        // The file as this save leaves it, once published (recorded before the folder's save lock goes).
        CDocument::WhenSaved(pFile, [this, filePath](BOOL published) {
            if (!published) return;
            m_fileSeen = IdentityOf(CFileReplacement::PathToRead(filePath));
            m_strFileSeen = filePath;
        });
    } else if (ar.IsStoring()) {
        // Written in place (a plain CFile): what was seen of that file no longer stands.
        if (!filePath.IsEmpty() && filePath == m_strFileSeen) {
            m_fileSeen = CGeoLayer::FileIdentity();
            m_strFileSeen.Empty();
        }
    } else if (pFile && pFile->GetDescriptor() >= 0 && !filePath.IsEmpty()) {
        // The file as read: the open one itself, which may be a committed save's file not yet renamed
        // into place (CDocument reads it under the name it stands for).
        struct stat st;
        if (::fstat(pFile->GetDescriptor(), &st) == 0) {
            m_fileSeen = IdentityOf(st);
            m_strFileSeen = filePath;
        }
    }
}

void CGeoMap::StoreLayers(CArchive& ar) {
    CFile* const pFile = ar.GetFile();
    const RecordFolder folder(ar);
    ar << static_cast<DWORD>(m_layers.GetCount());
    // A map's save is all or nothing: the layer files join the map file's save and are published with
    // it. A layer that cannot be saved stops the whole save (said, with the layer and why), so nothing
    // of it is published, the previous map and layer files stay, and the host keeps its document
    // modified. The layers saved before it take back their file names.
    std::vector<std::pair<CGeoLayer*, CString>> renamed;
    const std::set<CGeoLayer*> notWritten = LayersWrittenByAnother();
    for (POSITION p = m_layers.GetHeadPosition(); p;) {
        CGeoLayer* layer = m_layers.GetNext(p);
        const CString before = layer->GetFileName();
        if (notWritten.count(layer)) {
            ar << folder.Stored(before);
            continue;
        }
        CString why;
        bool saved = false, cancelled = false;
        try {
            // The layer file joins the map file's save when the archive writes into one.
            saved = SaveLayerInto(layer, before, pFile, &cancelled) != 0;
        } catch (CUserException&) {
            // Cancelled, or refused after its own message.
        } catch (CException& e) {
            why = e.GetErrorText();
            if (why.IsEmpty()) why = "?";
        }
        if (saved) {
            if (layer->GetFileName() != before) renamed.emplace_back(layer, before);
            ar << folder.Stored(layer->GetFileName());
            continue;
        }
        if (before.IsEmpty() && why.IsEmpty() && cancelled) {
            // A new layer the user chose not to name: the map's record marks it, as before.
            ar << CString(kInvalidFileName);
            continue;
        }
        for (auto& r : renamed) r.first->SetFileName(r.second);
        CString text = CString(kLayerNotSaved) + layer->GetObjectName();
        if (!before.IsEmpty()) text += " (" + before + ")";
        if (!why.IsEmpty()) text += "\n" + why;
        AfxMessageBox(text + "\n" + kMapNotSaved, MB_OK | MB_ICONEXCLAMATION);
        AfxThrowUserException();
    }
}

void CGeoMap::LoadLayers(CArchive& ar) {
    const RecordFolder folder(ar);
    DWORD n;
    ar >> n;
    while (n--) {
        CString stored;
        ar >> stored;
        if (stored == kInvalidFileName) continue;
        const CString path = folder.Opened(stored);
        // One layer that cannot be read costs that layer only: the map goes on with the others.
        CGeoLayer* layer = nullptr;
        CString why;
        try {
            layer = LoadLayer(path);
        } catch (CException& e) {
            why = e.GetErrorText();
            if (why.IsEmpty()) why = "?";
        } catch (std::exception&) {
            why = "内存不足。";
        }
        if (layer) {
            AddLayer(layer, -1);
            continue;
        }
        CFileStatus status;
        // A file that cannot be opened has been named by LoadLayer already.
        if (why.IsEmpty() && !CFile::GetStatus(path, status)) continue;
        CString text = CString(kLayerNotRead) + path;
        if (!why.IsEmpty()) text += "\n" + why;
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CGeoMap::Serialize(CArchive& ar) {
    SeeMapFile(ar);
    CGeoObject::Serialize(ar);
    if (ar.IsStoring()) StoreLayers(ar);
    else LoadLayers(ar);
}
