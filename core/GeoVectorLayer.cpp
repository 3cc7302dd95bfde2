#include "core/GeoVectorLayer.h"

#include "core/CorvaneModule.h"
#include "core/DialogHooks.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorObject.h"
#include "core/LayerFileMark.h"

#include <afx/Document.h>
#include <afx/FileReplacement.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <win32/codepage.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

IMPLEMENT_SERIAL(CGeoVectorLayer, CGeoLayer, 0)

namespace {

// The database file of a layer file: its folder, the name N and ".mdb". "" when the layer file has
// no path (an archive in memory).
CString DatabasePath(const CString& layerPath, const CString& name) {
    if (layerPath.IsEmpty()) return CString();
    return afx::PathFolder(layerPath) + name + ".mdb";
}

// Whether a stored database name names a file beside the layer file: no folder part, as the file system
// reads the name ('\\' is a separator there too, and a byte that would pass for a character's lead
// byte does not hide a '/' after it).
bool IsNameBeside(const CString& name) {
    return win32::GbkPathToNative(name.str()).find('/') == std::string::npos &&
           name.str().find('/') == std::string::npos;
}

// A database file beside the layer that is a link into another folder (or to nothing yet, which the
// database would create wherever it leads) takes the layer's records out of its folder as a stored path
// would.
bool LinksOutOfItsFolder(const CString& dbPath) {
    const std::string native = win32::GbkPathToNative(dbPath.str());
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    const size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    char real[PATH_MAX], realFolder[PATH_MAX];
    if (!::realpath(native.c_str(), real) || !::realpath(folder.c_str(), realFolder)) return true;
    const std::string target = real;
    return target.substr(0, target.rfind('/')) != std::string(realFolder);
}

// The save stops, said already: the database could not commit, so no layer file may name its records.
// Thrown by PublishWithFile, it is the refusal the map's SaveLayer answers 0 for; thrown while the
// record is written into any other archive (the database saved on its own), it goes on to the host.
[[noreturn]] void RefuseSave() { AfxThrowUserException(); }

}  // namespace

namespace {

// Asks for the first lines of an object a few turns before it is worked on: the passes over objects
// just loaded find them out of the cache, and the fetches then overlap instead of waiting in turn.
inline void PrefetchObject(const void* p) {
    const char* c = static_cast<const char*>(p);
    for (int line = 0; line < 5; ++line) __builtin_prefetch(c + 64 * line);
}

}  // namespace

CGeoVectorLayer::CGeoVectorLayer() : CGeoLayer(TRUE), m_ObjList(10) { IDsChanged(); }

CGeoVectorLayer::CGeoVectorLayer(const CRect& bounds) : CGeoLayer(bounds, TRUE), m_ObjList(10) { IDsChanged(); }

void CGeoVectorLayer::IDsChanged() {
    // One count for all layers, so that a number kept from one layer never matches another's; it stops
    // at its end, which gives every layer 0 from then on.
    static UINT s_nGenerations = 0;
    if (s_nGenerations != 0xFFFFFFFFu) ++s_nGenerations;
    m_nIDGeneration = s_nGenerations == 0xFFFFFFFFu ? 0 : s_nGenerations;
}

CGeoVectorLayer::~CGeoVectorLayer() {
    // A layer that cannot be edited leaves the records as they are.
    ReleaseObjects(CanBeEdited());
    if (m_pAttriDB) {
        m_pAttriDB->RemoveFileWhenDestruct(IsRemoveFileWhenDestruct());
        m_pAttriDB->RemoveDatabase();
        m_pAttriDB = nullptr;
    }
}

void CGeoVectorLayer::ReleaseObjects(BOOL bWithRecords) {
    IndexDrop();
    std::vector<CGeoVectorObject*> loadedKept;
    loadedKept.swap(m_loadedKept);
    // Objects the layer does not own leave it first, while every object is still listed, so that a
    // record they share with any other object of the layer stays.
    // Both walks ask for each object a few places ahead of their turn (see PrefetchObject).
    const int kAhead = 8;
    POSITION ahead = m_ObjList.GetHeadPosition();
    for (int i = 0; i < kAhead && ahead; ++i) PrefetchObject(m_ObjList.GetNext(ahead));
    for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
        if (ahead) PrefetchObject(m_ObjList.GetNext(ahead));
        CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(m_ObjList.GetNext(p));
        if (!pObject->CanAutoRemoveByLayer()) Unlink(pObject, bWithRecords);
    }
    // The objects it owns die with it, the last listed first.
    ListOnly();
    ahead = m_ObjList.GetTailPosition();
    for (int i = 0; i < kAhead && ahead; ++i) PrefetchObject(m_ObjList.GetPrev(ahead));
    while (!m_ObjList.IsEmpty()) {
        if (ahead) PrefetchObject(m_ObjList.GetPrev(ahead));
        CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(m_ObjList.RemoveTail());
        pObject->SetPosInLayer(nullptr);
        delete pObject;
    }
    // Unlinked above like every object the layer does not own, but made by the layer's loading.
    for (CGeoVectorObject* pObject : loadedKept) delete pObject;
}

void CGeoVectorLayer::ClearContents() {
    CGeoLayer::ClearContents();
    // The records stay as the database holds them: it is closed unsaved, its file left as it is.
    ReleaseObjects(FALSE);
    m_ObjIndex.Clear();
    m_bListOnly = 0;
    IDsChanged();
    if (m_pAttriDB) {
        m_pAttriDB->RemoveFileWhenDestruct(FALSE);
        m_pAttriDB->RemoveDatabase();
        m_pAttriDB = nullptr;
    }
    m_bUnopenedDB = 0;
    m_strUnopenedDB.Empty();
    m_bUnopenedDBReported = 0;
    m_Theme = CGeoTheme();
    m_AttriDispParam = CAttriDispParam();
    m_nLayerType = 1;
}

// ---------------------------------------------------------------------------------------------------
// Objects

int CGeoVectorLayer::ObjectIsValid(CGeoAccessorialObject* pObject) {
    return pObject && pObject->IsKindOf(RUNTIME_CLASS(CGeoVectorObject));
}

int CGeoVectorLayer::GetMaxID() {
    UINT nMax = 0;
    for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
        UINT id = static_cast<CGeoVectorObject*>(m_ObjList.GetNext(p))->GetID();
        if (id > nMax) nMax = id;
    }
    return static_cast<int>(nMax);
}

int CGeoVectorLayer::Add(CGeoAccessorialObject* pObject) {
    if (!ObjectIsValid(pObject) || !CanBeEdited()) return 0;
    CGeoVectorObject* pVector = static_cast<CGeoVectorObject*>(pObject);
    AssignID(pVector);
    ListAtTail(pVector);
    IndexAdd(pVector);
    Modified(1);
    return 1;
}

int CGeoVectorLayer::Delete(CGeoAccessorialObject* pObject, int bWithRecord) {
    if (!ObjectIsValid(pObject) || !CanBeEdited()) return 0;
    CGeoVectorObject* pVector = static_cast<CGeoVectorObject*>(pObject);
    // The shape settles what others hold of it first (a topological polygon hands its label point back
    // as a plain point; a label point takes itself away from its polygon).
    pVector->OnDeleteFromLayer(this);
    if (pVector->GetPosInLayer() && pVector->GetLayer() == this) {
        m_loadedKept.erase(std::remove(m_loadedKept.begin(), m_loadedKept.end(), pVector), m_loadedKept.end());
        if (bWithRecord) RemoveAttribute(pVector, 0);
        m_ObjIndex.Remove(pVector);
        m_ObjList.RemoveAt(pVector->GetPosInLayer());
        pVector->SetPosInLayer(nullptr);
        Deviate(pVector);
        Modified(1);
    }
    IndexRemove(pVector);
    IDsChanged();
    return 1;
}

void CGeoVectorLayer::Unlink(CGeoVectorObject* pObject, BOOL bWithRecord) {
    m_loadedKept.erase(std::remove(m_loadedKept.begin(), m_loadedKept.end(), pObject), m_loadedKept.end());
    if (bWithRecord) RemoveAttribute(pObject, 0);
    POSITION pos = pObject->GetPosInLayer();
    if (!pos || pObject->GetLayer() != this) pos = m_ObjList.Find(pObject);
    if (pObject->GetLayer() == this) m_ObjIndex.Remove(pObject);
    if (pos) m_ObjList.RemoveAt(pos);
    pObject->SetPosInLayer(nullptr);
    if (pObject->GetLayer() == this) Deviate(pObject);
    IndexRemove(pObject);
    IDsChanged();
    Modified(1);
}

void CGeoVectorLayer::Replace(CGeoVectorObject* pNew, CGeoVectorObject* pOld) {
    if (!pNew || !pOld || pNew == pOld) return;
    POSITION pos = pOld->GetLayer() == this ? pOld->GetPosInLayer() : nullptr;
    if (!pos) pos = m_ObjList.Find(pOld);
    if (!pos) return;
    // A new object still listed somewhere would be listed twice.
    if (pNew->GetPosInLayer() && pNew->GetLayer() && pNew->GetLayer()->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer)))
        static_cast<CGeoVectorLayer*>(pNew->GetLayer())->ListOnly();
    if (pOld->GetLayer() == this) m_ObjIndex.Remove(pOld);
    int nDisplay = pOld->GetDisplayAttribute();
    pNew->SetUserID(pOld->GetUserID());
    pNew->SetID(pOld->GetID());
    pNew->SetObjectClassID(pOld->GetObjectClassID());
    pNew->SetObjectName(pOld->GetObjectName());
    pNew->SetGeoView(pOld->GetGeoView());
    pNew->SetDisplayAttribute(static_cast<DISPLAYATTR>(nDisplay));
    pNew->CopySymbolAttribute(*pOld);
    m_ObjList.SetAt(pos, pNew);
    pNew->SetListOrder(pOld->GetListOrder());
    pNew->SetPosInLayer(pos);
    pOld->SetPosInLayer(nullptr);
    m_loadedKept.erase(std::remove(m_loadedKept.begin(), m_loadedKept.end(), pOld), m_loadedKept.end());
    IndexReplace(pOld, pNew);
    IDsChanged();
    Fetch(pNew);
    if (!m_bListOnly) m_ObjIndex.Add(pNew);
    Modified(1);
}

// The objects of a layer being loaded, by ID, for the look-ups of their resolving: the polygons name
// their arcs by ID, and one table built in a pass answers all of them. IDs are usually numbered from 1,
// so the table is indexed by ID where that takes no more than a few slots per object; otherwise it is a
// sorted list searched by halves. Of several objects with one ID the first in list order is kept, as
// the ID tree would find it.
struct CGeoVectorLayer::LoadedIDs {
    std::vector<CGeoVectorObject*> byID;                       // dense: slot = ID
    std::vector<std::pair<UINT, CGeoVectorObject*>> sorted;  // sparse: (ID, object), first of each ID

    // From the IDs of the whole list, in list order; the table is made by the first look-up, so that a
    // layer without polygons never makes it.
    explicit LoadedIDs(std::vector<std::pair<UINT, CGeoVectorObject*>>&& ids) : pending(std::move(ids)) {}
    explicit LoadedIDs(const CObList& list) {
        for (POSITION p = list.GetHeadPosition(); p;) {
            CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(list.GetNext(p));
            pending.emplace_back(pObject->GetID(), pObject);
        }
    }
    std::vector<std::pair<UINT, CGeoVectorObject*>> pending;
    bool built = false;
    void Build() {
        built = true;
        UINT top = 0;
        for (const auto& e : pending) top = std::max(top, e.first);
        if (top <= 4 * pending.size() + 1024) {
            byID.assign(static_cast<size_t>(top) + 1, nullptr);
            for (const auto& e : pending)
                if (!byID[e.first]) byID[e.first] = e.second;
            std::vector<std::pair<UINT, CGeoVectorObject*>>().swap(pending);
            return;
        }
        sorted.swap(pending);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const std::pair<UINT, CGeoVectorObject*>& a, const std::pair<UINT, CGeoVectorObject*>& b) {
                             return a.first < b.first;
                         });
        sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                 [](const std::pair<UINT, CGeoVectorObject*>& a,
                                    const std::pair<UINT, CGeoVectorObject*>& b) { return a.first == b.first; }),
                     sorted.end());
    }
    // A polygon asks this for each of its arcs, twice (to fetch them early, then to take them): the
    // table by ID is answered in line, the rest out of line.
    CGeoVectorObject** Slot(UINT nID) {
        if (__builtin_expect(built && sorted.empty() && !byID.empty(), 1)) return nID < byID.size() ? &byID[nID] : nullptr;
        return SlotSlow(nID);
    }
    __attribute__((noinline)) CGeoVectorObject** SlotSlow(UINT nID) {
        if (!built) {
            Build();
            return Slot(nID);
        }
        if (!sorted.empty() || byID.empty()) {
            auto it = std::lower_bound(sorted.begin(), sorted.end(), nID,
                                       [](const std::pair<UINT, CGeoVectorObject*>& e, UINT id) { return e.first < id; });
            return it != sorted.end() && it->first == nID ? &it->second : nullptr;
        }
        return nID < byID.size() ? &byID[nID] : nullptr;
    }
    CGeoVectorObject* Find(UINT nID) {
        CGeoVectorObject** slot = Slot(nID);
        return slot ? *slot : nullptr;
    }
    // An object taken out while resolving: its ID then finds the next object of that ID in list order,
    // as the ID tree would, which the rare duplicate makes a walk of the list.
    void Forget(CGeoVectorObject* pObject, const CObList& list) {
        CGeoVectorObject** slot = Slot(pObject->GetID());
        if (!slot || *slot != pObject) return;
        *slot = nullptr;
        for (POSITION p = list.GetHeadPosition(); p;) {
            CGeoVectorObject* pOther = static_cast<CGeoVectorObject*>(list.GetNext(p));
            if (pOther != pObject && pOther->GetID() == pObject->GetID()) {
                *slot = pOther;
                return;
            }
        }
    }
};

void CGeoVectorLayer::LoadedIDsDeleter::operator()(LoadedIDs* p) const { delete p; }

CGeoAccessorialObject* CGeoVectorLayer::FindObj(UINT nID) {
    if (nID == 0) return nullptr;
    if (m_bResolving) {
        // Made by the first look-up: a layer without polygons never needs it.
        if (!m_pLoadedIDs) m_pLoadedIDs.reset(new LoadedIDs(m_ObjList));  // loaded into a layer that had objects
        return m_pLoadedIDs->Find(nID);
    }
    if (!IsAvlPermit()) {
        IndexDrop();
        for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
            CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(m_ObjList.GetNext(p));
            if (pObject->GetID() == nID) return pObject;
        }
        return nullptr;
    }
    if (!m_bAvlBuilt) {
        m_AvlTree.Clear();
        // Of several objects with one ID the first in list order is the one found.
        for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
            CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(m_ObjList.GetNext(p));
            m_AvlTree.AddTail(pObject->GetID(), pObject);
        }
        m_bAvlBuilt = 1;
    }
    return m_AvlTree.Find(nID);
}

void CGeoVectorLayer::ListAtTail(CGeoVectorObject* pObject) {
    // An object still listed (here or in another layer) would be listed twice.
    if (pObject->GetPosInLayer() && pObject->GetLayer() && pObject->GetLayer()->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer)))
        static_cast<CGeoVectorLayer*>(pObject->GetLayer())->ListOnly();
    pObject->SetListOrder(++m_nNextListOrder);
    pObject->SetPosInLayer(m_ObjList.AddTail(pObject));
    IDsChanged();
    Fetch(pObject);
    if (!m_bListOnly) m_ObjIndex.Add(pObject);
}

void CGeoVectorLayer::ListOnly() {
    m_bListOnly = 1;
    m_ObjIndex.Clear();
}

CGeoObjectIndex* CGeoVectorLayer::UserIDIndex() const {
    if (m_bListOnly) return nullptr;
    if (!m_ObjIndex.HasUserIDs()) m_ObjIndex.BuildUserIDs(m_ObjList);
    return &m_ObjIndex;
}

CGeoObjectIndex* CGeoVectorLayer::BoundsIndex() {
    if (m_bListOnly) return nullptr;
    if (!m_ObjIndex.HasBounds()) m_ObjIndex.BuildBounds(m_ObjList);
    return &m_ObjIndex;
}

void CGeoVectorLayer::OnObjectUserIDChanged(CGeoAccessorialObject* pObject, UINT nOldUserID) {
    if (pObject->GetLayer() == this && !m_bListOnly && ObjectIsValid(pObject))
        m_ObjIndex.UserIDChanged(static_cast<CGeoVectorObject*>(pObject), nOldUserID);
}

void CGeoVectorLayer::OnObjectBoundsChanged(CGeoAccessorialObject* pObject) {
    if (pObject->GetLayer() == this && !m_bListOnly && ObjectIsValid(pObject))
        m_ObjIndex.BoundsChanged(static_cast<CGeoVectorObject*>(pObject));
}

BOOL CGeoVectorLayer::IsListed(const CGeoVectorObject* pObject) const {
    if (!pObject) return FALSE;
    if (pObject->GetLayer() == this && pObject->GetPosInLayer()) return TRUE;
    return m_ObjList.Find(const_cast<CGeoVectorObject*>(pObject)) != nullptr;
}

BOOL CGeoVectorLayer::FindByBounds(const CRect& rect, std::vector<CGeoVectorObject*>& found) {
    found.clear();
    CGeoObjectIndex* pIndex = BoundsIndex();
    if (!pIndex) return FALSE;
    pIndex->FindBounds([&rect](int) { return rect; }, found);
    return TRUE;
}

BOOL CGeoVectorLayer::FindByBounds(const std::function<CRect(int)>& rectInUnit, std::vector<CGeoVectorObject*>& found) {
    found.clear();
    CGeoObjectIndex* pIndex = BoundsIndex();
    if (!pIndex) return FALSE;
    pIndex->FindBounds(rectInUnit, found);
    return TRUE;
}

BOOL CGeoVectorLayer::BoundsWithin(const std::function<CRect(int)>& rectInUnit) {
    CGeoObjectIndex* pIndex = BoundsIndex();
    return pIndex && pIndex->BoundsWithin(rectInUnit) ? TRUE : FALSE;
}

BOOL CGeoVectorLayer::FindBorderHolders(const CGeoVectorObject* pArc, std::vector<CGeoVectorObject*>& found) {
    found.clear();
    if (m_bListOnly) return FALSE;
    if (!m_ObjIndex.HasBorderArcs()) m_ObjIndex.BuildBorderArcs(m_ObjList);
    m_ObjIndex.FindBorderHolders(pArc, found);
    return TRUE;
}

void CGeoVectorLayer::IndexAdd(CGeoVectorObject* pObject) {
    if (!m_bAvlBuilt) return;
    if (!IsAvlPermit()) {
        IndexDrop();
        return;
    }
    m_AvlTree.AddTail(pObject->GetID(), pObject);
}

void CGeoVectorLayer::IndexRemove(CGeoVectorObject* pObject) {
    if (!m_bAvlBuilt) return;
    if (!IsAvlPermit()) {
        IndexDrop();
        return;
    }
    // The record of the object's ID may hold another object of that ID (the first listed), or, after
    // Replace, the new object that took this one's ID.
    POSITION pos = m_AvlTree.Find(pObject);
    if (pos && static_cast<CAvlNode::DataCore*>(pos)->value == pObject) m_AvlTree.RemoveAt(pos);
}

void CGeoVectorLayer::IndexReplace(CGeoVectorObject* pOld, CGeoVectorObject* pNew) {
    if (!m_bAvlBuilt) return;
    if (!IsAvlPermit()) {
        IndexDrop();
        return;
    }
    // The new object has taken the old one's ID: where the old one's record holds it, the record is
    // handed over in place, as taking it out and putting the new one in would leave it.
    if (pNew->GetID() == pOld->GetID()) {
        POSITION pos = m_AvlTree.Find(pOld);
        if (pos && static_cast<CAvlNode::DataCore*>(pos)->value == pOld) {
            static_cast<CAvlNode::DataCore*>(pos)->value = pNew;
            return;
        }
    }
    IndexRemove(pOld);
    IndexAdd(pNew);
}

void CGeoVectorLayer::IndexDrop() {
    if (m_bAvlBuilt) {
        m_AvlTree.Clear();
        IDsChanged();  // the next search reads the IDs afresh
    }
    m_bAvlBuilt = 0;
}

// ---------------------------------------------------------------------------------------------------
// Record

void CGeoVectorLayer::Serialize(CArchive& ar) {
    CGeoLayer::Serialize(ar);
    CFile* pFile = ar.GetFile();
    const CString layerPath = pFile ? pFile->GetFilePath() : CString();
    if (ar.IsStoring()) {
        m_ObjList.Serialize(ar);
        m_Theme.Serialize(ar);
        StoreDatabaseBinding(ar, layerPath);
        if (GetCorvaneLibraryVersion() >= 1.31f) ar << static_cast<DWORD>(m_nLayerType);
        m_AttriDispParam.Serialize(ar);
        return;
    }
    LoadObjects(ar);
    LoadDatabaseBinding(ar, pFile, layerPath);
    const float version = GetOldVersion();
    if (version >= 1.31f) {
        DWORD type = 0;
        ar >> type;
        if (version >= 1.37f) {
            if (!(type & 0x3)) type |= 0x1;
        } else {
            type = type == 1 ? 6 : 1;
        }
        SetLayerType(static_cast<int>(type));
    }
    if (version >= 1.38f) m_AttriDispParam.Serialize(ar);
}

void CGeoVectorLayer::StoreDatabaseBinding(CArchive& ar, const CString& layerPath) {
    ar << static_cast<LONG>(m_pAttriDB || m_bUnopenedDB ? 1 : 0);
    if (m_pAttriDB) {
        CString name = afx::PathFileTitle(layerPath);
        CString dbPath = DatabasePath(layerPath, name);
        // Inside the map's SaveLayer the database is written by PublishWithFile, into the layer
        // file's own save, once the layer file is whole. Written anywhere else, the database is saved
        // on its own; it then records no digest, since none can be taken of a file still being written.
        // A read-only database saved elsewhere is copied there; its own file is never written.
        if (!dbPath.IsEmpty() && !CLayerFileMark::IsPublishing(ar)) {
            m_pAttriDB->SetPairMark(CString());
            if (!m_pAttriDB->Save(dbPath)) RefuseSave();
        }
        ar << name;
    } else if (m_bUnopenedDB) {
        // The binding stays as it was loaded; the file it names is left alone.
        ar << m_strUnopenedDB;
    }
}

void CGeoVectorLayer::LoadObjects(CArchive& ar) {
    // The objects read are checked before the layer takes them: every one a vector object, each once.
    // Each is checked, and listed, as it is read, while it is still in the cache; a load that fails
    // takes them out of the list again before they are deleted, so that the layer is left as it was.
    std::vector<CObject*> loaded;
    const INT_PTR before = m_ObjList.GetCount();
    const size_t keptBefore = m_loadedKept.size();
    const bool wholeList = before == 0;
    // Their IDs are gathered on the way, for the look-ups of the resolving, when they are the whole list.
    std::vector<std::pair<UINT, CGeoVectorObject*>> ids;
    try {
        // The layer owns its objects: each must be new in this archive, never a reference to an object
        // read before (another list's, or one being read around this layer).
        // A file that also ends early says so rather than naming the bad object.
        bool bad = false;
        const DWORD count = ar.ReadCount();
        ar.ExpectObjects(count);
        loaded.reserve(std::min<size_t>(count, 1 << 20));
        if (wholeList) ids.reserve(loaded.capacity());
        // The objects found by ID until now are no longer all there is.
        IndexDrop();
        // A layer's objects are of a few classes, in turn: the first few classes are checked once.
        const CRuntimeClass* vectorClasses[4] = {};
        size_t known = 0;
        for (DWORD n = count; n > 0; --n) {
            CObject* pOb = ar.ReadOwnedObject(nullptr);
            loaded.push_back(pOb);
            if (!pOb) {
                bad = true;
                continue;
            }
            const CRuntimeClass* cls = pOb->GetRuntimeClass();
            if (std::find(vectorClasses, vectorClasses + known, cls) == vectorClasses + known) {
                if (!pOb->IsKindOf(RUNTIME_CLASS(CGeoVectorObject))) bad = true;
                else if (known < 4) vectorClasses[known++] = cls;
            }
            // Among the objects the layer held before (the ones read are listed after them).
            POSITION p = m_ObjList.GetHeadPosition();
            for (INT_PTR k = 0; k < before && p; ++k)
                if (m_ObjList.GetNext(p) == pOb) bad = true;
            if (bad) continue;  // nothing more is listed: the load fails after its last object
            CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(pOb);
            ListAtTail(pObject);
            if (!pObject->CanAutoRemoveByLayer()) m_loadedKept.push_back(pObject);
            if (wholeList) ids.emplace_back(pObject->GetID(), pObject);
        }
        // Every object ReadOwnedObject gives is one it has just made (a reference to one read before
        // throws), so no object can come twice.
        if (bad) AfxThrowArchiveException(CArchiveException::badClass);
        m_Theme.Serialize(ar);
    } catch (...) {
        // The objects listed are the tail of the list, in the order read.
        for (INT_PTR listed = m_ObjList.GetCount() - before; listed > 0; --listed) {
            CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(m_ObjList.RemoveTail());
            if (!m_bListOnly) m_ObjIndex.Remove(pObject);
            pObject->SetPosInLayer(nullptr);
            Deviate(pObject);
        }
        m_loadedKept.resize(keptBefore);
        IDsChanged();
        std::set<CObject*> freed;
        for (CObject* pOb : loaded)
            if (pOb && pOb != this && freed.insert(pOb).second && !m_ObjList.Find(pOb)) delete pOb;
        throw;
    }
    ResolveLoadedObjects(loaded, wholeList ? &ids : nullptr);
}

void CGeoVectorLayer::LoadDatabaseBinding(CArchive& ar, CFile* pFile, const CString& layerPath) {
    if (m_pAttriDB) {
        m_pAttriDB->RemoveDatabase();
        m_pAttriDB = nullptr;
    }
    m_bUnopenedDB = 0;
    m_strUnopenedDB.Empty();
    m_bUnopenedDBReported = 0;
    LONG hasDatabase = 0;
    ar >> hasDatabase;
    if (!hasDatabase) return;
    CString name;
    ar >> name;
    const CString dbPath = DatabasePath(layerPath, name);
    if (dbPath.IsEmpty()) return;
    if (!IsNameBeside(name) || LinksOutOfItsFolder(dbPath)) {
        // A layer file from elsewhere may name any file ("../../home/x"): followed, a save would
        // write another folder's database and drop the copies kept beside it. Nothing there is
        // opened or touched; the binding stays, as for a database that cannot be opened, and is said
        // here once (attribute writes are refused without a second message).
        m_bUnopenedDB = 1;
        m_strUnopenedDB = name;
        m_bUnopenedDBReported = 1;
        CString text;
        text.Format("图层文件所记的属性数据库[%s]不在图层文件旁, 不予打开!\n图层不带属性载入, 属性不能修改。",
                    static_cast<LPCTSTR>(name));
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    // Layer files of older versions carry a mark of their pair as an extended attribute, and
    // their saves kept copies of the database aside, which are no longer needed.
    const CString fileMark = CLayerFileMark::Read(layerPath);
    CLayerFileMark::DropGenerations(dbPath);
    // While a saver still publishes the pair, the database it committed is read, as the layer
    // file was.
    CGeoAttributeDatabase* pDB = new CGeoAttributeDatabase(GetDAOEngine(), CFileReplacement::PathToRead(dbPath), 0);
    if (!pDB->IsOpen()) {
        // The committed file it named may have been renamed into place in between: once more.
        delete pDB;
        pDB = new CGeoAttributeDatabase(GetDAOEngine(), CFileReplacement::PathToRead(dbPath), 0);
    }
    if (!pDB->IsOpen()) {
        const BOOL inWalMode = pDB->IsLeftInWalMode();
        delete pDB;
        // The layer keeps the binding it was stored with.
        m_bUnopenedDB = 1;
        m_strUnopenedDB = name;
        CString text;
        if (inWalMode)
            text.Format("属性数据库[%s]无法打开: 它处于WAL(预写日志)模式, 本程序不能将其转回(文件或文件夹不可写,"
                        " 或另一程序正在使用它), 须由写入它的程序做检查点并退出WAL模式!\n图层保留与它的连接, 属性不能修改。",
                        static_cast<LPCTSTR>(dbPath));
        else
            text.Format("属性数据库[%s]无法打开!\n图层保留与它的连接, 属性不能修改。", static_cast<LPCTSTR>(dbPath));
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    AdoptDatabase(pDB);
    const CString dbMark = pDB->GetPairMark();
    // The database records the digest of the layer file it was saved with; one without any
    // was saved on its own (or by an older version) and is not checked, but a mark that is
    // there and not a digest nor an older mark was damaged or made elsewhere: said.
    bool mixed;
    if (CLayerFileMark::IsDigest(dbMark)) mixed = CLayerFileMark::Digest(pFile) != dbMark;
    else if (!dbMark.IsEmpty() && !CLayerFileMark::IsMark(dbMark)) mixed = true;
    else mixed = !fileMark.IsEmpty() && !dbMark.IsEmpty() && fileMark != dbMark;
    if (mixed) {
        CString text;
        text.Format("属性数据库[%s]与图层文件不是同一次保存的结果,\n属性可能与图形对不上。", static_cast<LPCTSTR>(dbPath));
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
    }
    if (pDB->IsReadOnly()) {
        CString text;
        text.Format("数据库[%s]只能以只读方式打开!\n所有对此属性库的操作都将被禁止!", static_cast<LPCTSTR>(dbPath));
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        Editable(0);
        LockEditable(1);
    }
}

void CGeoVectorLayer::PublishWithFile(CFile* pFile) {
    if (!m_pAttriDB || !pFile) return;
    const CString layerPath = pFile->GetFilePath();
    const CString dbPath = DatabasePath(layerPath, afx::PathFileTitle(layerPath));
    if (dbPath.IsEmpty()) return;
    // The database records the digest of the layer file it is saved with (of the bytes the save wrote),
    // then what changed joins the layer file's save: both are published at one commit, whatever file
    // system holds them, and a file the database was opened from elsewhere is never written.
    CLayerFileMark::DropGenerations(dbPath);
    const CString digest = CLayerFileMark::WrittenDigest(pFile);
    if (digest.IsEmpty() || !m_pAttriDB->SetPairMark(digest)) {
        CString text;
        text.Format("属性数据库[%s]不能写入, 图层未保存。", static_cast<LPCTSTR>(dbPath));
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        RefuseSave();
    }
    const int kind = m_pAttriDB->SaveKindFor(dbPath);
    if (kind == CGeoAttributeDatabase::kSaveRefused) RefuseSave();
    if (kind == CGeoAttributeDatabase::kSaveNothing) {
        // Unchanged since its last save: not written at all, but what cut-off saves left beside it goes.
        CFileReplacement::RemoveLeftovers(dbPath);
        return;
    }
    // The layer file's save, which the database joins.
    CFile* const pSaveFile = CLayerFileMark::SaveFile(pFile);
    CDocument doc;
    doc.JoinSave(pSaveFile);
    CFileException fe;
    CFile* pDBFile = kind == CGeoAttributeDatabase::kSavePatch
                         ? doc.GetPatchFile(dbPath, &fe, m_pAttriDB->PatchGuard())
                         : doc.GetFile(dbPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    if (!pDBFile) {
        doc.ReportSaveLoadException(dbPath, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        RefuseSave();
    }
    if (!m_pAttriDB->WriteSave(pDBFile, kind)) {
        doc.ReleaseFile(pDBFile, TRUE);
        RefuseSave();
    }
    try {
        doc.ReleaseFile(pDBFile, FALSE);
    } catch (CException& e) {
        doc.ReleaseFile(pDBFile, TRUE);
        doc.ReportSaveLoadException(dbPath, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        RefuseSave();
    }
    // Once the save is published the database works on what it wrote.
    CDocument::WhenSaved(pSaveFile, m_pAttriDB->WhenSaved(dbPath, kind));
}

void CGeoVectorLayer::ResolveLoadedObjects(const std::vector<CObject*>& loaded,
                                           std::vector<std::pair<UINT, CGeoVectorObject*>>* ids) {
    // Every object is listed and linked, so each may now look up the others (topological polygons
    // resolve their border arcs through FindObj). One that cannot stand is taken out (Unlink, with its
    // record, whatever the editable flag) and deleted. The loaded objects are the tail of the list, in
    // its order.
    struct Resolving {
        CGeoVectorLayer& layer;
        bool holding = false;  // the bounds part is being built here, and must be finished or dropped
        ~Resolving() {
            layer.m_bResolving = 0;
            layer.m_pLoadedIDs.reset();
            if (holding) layer.m_ObjIndex.Clear();
        }
    } resolving{*this};
    m_bResolving = 1;
    if (ids) m_pLoadedIDs.reset(new LoadedIDs(std::move(*ids)));
    // A layer loaded whole has its bounds part built here, each object put in as it is resolved (and its
    // bounds are final) while it is still in the cache: a first drawing not wholly in view, or a first
    // search, would otherwise build it by walking every object again once they have left the cache.
    // Objects listed meanwhile by another's resolving are put in by the index itself.
    const bool holdBounds = ids && !m_bListOnly && !m_ObjIndex.HasBounds();
    if (holdBounds) {
        m_ObjIndex.StartBounds(loaded.size());
        resolving.holding = true;
    }
    // Three objects' fetches overlap at each turn: the object 12 ahead, the blocks of the one 8 ahead
    // and what the one 4 ahead will look up.
    const size_t n = loaded.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 12 < n) PrefetchObject(loaded[i + 12]);
        if (i + 8 < n) static_cast<const CGeoVectorObject*>(loaded[i + 8])->PrefetchLayerLoaded(0);
        if (i + 4 < n) static_cast<const CGeoVectorObject*>(loaded[i + 4])->PrefetchLayerLoaded(1);
        CGeoVectorObject* pObject = static_cast<CGeoVectorObject*>(loaded[i]);
        if (pObject->OnLayerLoaded()) {
            if (holdBounds && pObject->GetLayer() == this && pObject->GetPosInLayer()) m_ObjIndex.HoldBounds(pObject);
            continue;
        }
        Unlink(pObject, TRUE);
        if (m_pLoadedIDs) m_pLoadedIDs->Forget(pObject, m_ObjList);
        delete pObject;
    }
    resolving.holding = false;
}

// ---------------------------------------------------------------------------------------------------
// Copies

int CGeoVectorLayer::IsSameType(const CGeoVectorLayer& src) const {
    return std::strcmp(GetRuntimeClass()->m_lpszClassName, src.GetRuntimeClass()->m_lpszClassName) == 0;
}

int CGeoVectorLayer::CopyData(const CGeoVectorLayer& src) {
    if (&src == this) return 1;
    m_rcBounds = src.m_rcBounds;
    SetUnit(src.GetUnit());
    m_Theme = src.m_Theme;
    m_AttriDispParam = src.m_AttriDispParam;
    SetObjectName(src.GetObjectName());
    double x = 0, y = 0;
    src.GetLayerOrigin(x, y);
    SetLayerOrigin(x, y);
    return 1;
}

int CGeoVectorLayer::Copy(const CGeoVectorLayer& src, int nFlag1, int nFlag2) {
    (void)nFlag1;
    (void)nFlag2;
    return IsSameType(src) ? CopyData(src) : 0;
}

int CGeoVectorLayer::EditProperties(int nFlag1, int nFlag2, void* pParam) {
    if (nFlag1 != 0) return 0;
    return NewEditProperties(CanBeEdited() ? nFlag2 : 1, static_cast<CSymbolLibIO*>(pParam));
}

int CGeoVectorLayer::NewEditProperties(int bReadOnly, CSymbolLibIO* pLib) {
    return RunLayerPropertySheet(this, pLib, bReadOnly);
}

CGeoObject* CGeoVectorLayer::Duplicate(int nFlag1, int nFlag2) {
    CGeoVectorLayer* pCopy = new CGeoVectorLayer;
    if (!pCopy->Copy(*this, nFlag1, nFlag2)) {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

void CGeoVectorLayer::OnUnitChanged(int nOldUnit) {
    CGeoLayer::OnUnitChanged(nOldUnit);
    for (POSITION p = m_ObjList.GetHeadPosition(); p;)
        static_cast<CGeoVectorObject*>(m_ObjList.GetNext(p))->ChangeUnit(GetUnit());
}

// ---------------------------------------------------------------------------------------------------
// Schema

int CGeoVectorLayer::GetGClass(UINT nCode, CGeoGClass& gc) const {
    int i = m_Theme.FindGC(nCode);
    return i >= 0 && m_Theme.GetGC(i, gc);
}

int CGeoVectorLayer::GetGClass(CString strName, CGeoGClass& gc) const {
    int i = m_Theme.FindGC(strName);
    return i >= 0 && m_Theme.GetGC(i, gc);
}

void CGeoVectorLayer::SetLayerType(int nType) {
    m_nLayerType = nType;
    m_Theme.SetDataType(nType);
}

int CGeoVectorLayer::GetLayerType() {
    m_nLayerType = m_Theme.GetDataType();
    return m_nLayerType;
}

void CGeoVectorLayer::GetUsedGCID(CUIntArray& ids, CUIntArray* pCounts) const {
    ids.RemoveAll();
    if (pCounts) pCounts->RemoveAll();
    // Codes in first-seen order, found by a hash map: one pass, however many codes the layer uses.
    // Neighbours in the list often share a code, so the last code's place is kept beside the map, and
    // the map is only asked (without making a node) when the code changes.
    std::unordered_map<UINT, INT_PTR> index;
    UINT lastID = 0;
    INT_PTR lastAt = -1;
    for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
        UINT id = static_cast<CGeoVectorObject*>(m_ObjList.GetNext(p))->GetObjectClassID();
        if (id == 0) continue;
        if (id != lastID || lastAt < 0) {
            auto found = index.try_emplace(id, ids.GetSize());
            lastID = id;
            lastAt = found.first->second;
            if (found.second) {
                ids.Add(id);
                if (pCounts) pCounts->Add(0);
            }
        }
        if (pCounts) ++(*pCounts)[lastAt];
    }
}

void CGeoVectorLayer::GetAllGCID(CUIntArray& ids) const {
    ids.RemoveAll();
    CGeoGClass gc;
    for (int i = 0; i < m_Theme.GetGCCount(); ++i)
        if (m_Theme.GetGC(i, gc)) ids.Add(gc.GetGCID());
}

int CGeoVectorLayer::HasField() const {
    if (m_Theme.GetFieldCount() > 0) return TRUE;
    CGeoGClass gc;
    for (int i = 0; i < m_Theme.GetGCCount(); ++i)
        if (m_Theme.GetGC(i, gc) && gc.GetFieldCount() > 0) return TRUE;
    return FALSE;
}

int CGeoVectorLayer::IsExistUserID(UINT nUserID, UINT nClass) const {
    if (CGeoObjectIndex* pIndex = UserIDIndex()) {
        std::vector<CGeoVectorObject*> found;
        pIndex->FindUserID(nUserID, found);
        for (const CGeoVectorObject* pObject : found)
            if (nClass == 0 || pObject->GetObjectClassID() == nClass) return TRUE;
        return FALSE;
    }
    for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
        const CGeoVectorObject* pObject = static_cast<const CGeoVectorObject*>(m_ObjList.GetNext(p));
        if (pObject->GetUserID() == nUserID && (nClass == 0 || pObject->GetObjectClassID() == nClass)) return TRUE;
    }
    return FALSE;
}

BOOL CGeoVectorLayer::IsUserIDShared(UINT nUserID, const CGeoVectorObject* pObject) const {
    if (CGeoObjectIndex* pIndex = UserIDIndex()) return pIndex->IsUserIDShared(nUserID, pObject);
    for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
        const CGeoVectorObject* pOther = static_cast<const CGeoVectorObject*>(m_ObjList.GetNext(p));
        if (pOther != pObject && pOther->GetUserID() == nUserID) return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------------

CGeoVectorLayer* CreateVectorLayer(const CRect* pBounds, const CGeoTheme* pTheme, CString strName,
                                   CString strFile, int nReserved) {
    (void)nReserved;
    strName.TrimLeft();
    strName.TrimRight();
    strFile.TrimLeft();
    strFile.TrimRight();
    const CRect frame = pBounds ? *pBounds : CRect(0, 0, 5000000, 5000000);
    if (!LayerFrameFits(frame, strName)) return nullptr;
    CGeoVectorLayer* pLayer = new CGeoVectorLayer(frame);
    if (pTheme) pLayer->m_Theme = *pTheme;
    if (!strName.IsEmpty()) pLayer->SetObjectName(strName);
    if (!strFile.IsEmpty()) pLayer->SetFileName(strFile);
    return pLayer;
}
