/*
 * Builds, for the layer set on the process-wide relate object, each polygon's list of the points
 * that lie inside it, and gives polygons without a label point either one of their listed points
 * or a newly created one. The free functions at the end drive that one object. They also keep a
 * process-wide code table, read from a text file of "code class type" rows, whose path and a flag
 * are stored in the application profile. A relate run reads the table once and builds a
 * PointHolders map from each point to the polygons that list it; both stay set only while the run
 * walks the polygons. RelatePoint and AddLabelPoint keep that map in step with every list they
 * change, and the relate steps choose only among points already listed.
 */
#include "vector/IdentifyPoints.h"

#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "core/OpenTable.h"
#include "ostrel/CenPos.h"
#include "ostrel/Contact.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPoint.h"
#include "vector/GeoPolygon.h"

#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <win32/codepage.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// The one relate object that every free function below works on; SetIdentificationPointRelate
// copies only its option flags into it.
CIdentificationPointRelate g_Relate;
// The table GetIdentificationPointCode answers from, owning its entries; a relate run reads its
// own copy of the file instead.
CIPInfoList g_IPTable;
// Path of the code file; while it is empty every load from it fails without touching any table.
CString g_strIPFile;
// Stored in the profile together with the path, and read back from it, by the Save and Load info
// functions.
int g_bInputImmediately = 1;

// Longest path, in bytes, that LoadIdentificationPointInfo accepts from the profile.
const int kMaxPathBytes = 255;

// The ring data of a polygon as the use-data flag says: borrowed from the cache while it is on, owned
// (and freed here) while it is off.
struct RingData {
    POINT* pts = nullptr;
    int* sizes = nullptr;
    int count = 0;
    bool owned = false;
    // Ownership is fixed from the flag at construction, so the destructor frees by the same rule
    // even if the flag changes meanwhile.
    explicit RingData(const CGeoPolygon& polygon) {
        owned = !GetUseData();
        polygon.GetPolyData(&pts, &sizes, count);
    }
    ~RingData() {
        if (owned) {
            delete[] pts;
            delete[] sizes;
        }
    }
    // Copies are refused because two holders of owned arrays would both delete them.
    RingData(const RingData&) = delete;
    RingData& operator=(const RingData&) = delete;
};

// The first ring is the outer boundary and every later ring a hole: with sizes {5, 4}, pts[0..4]
// is the outer ring and pts[5..8] the hole, and a point inside both counts as outside. The bounds
// test comes first as the cheap rejection.
bool PointInPolygon(POINT p, const CGeoPolygon& polygon, const RingData& rings) {
    if (!polygon.GetBounds().PtInRect(p)) return false;
    if (!rings.pts || !rings.sizes || rings.count < 1) return false;
    if (!PtInPolygon(p, rings.pts, rings.sizes[0])) return false;
    const POINT* ring = rings.pts + rings.sizes[0];
    for (int i = 1; i < rings.count; ++i) {
        if (PtInPolygon(p, ring, rings.sizes[i])) return false;
        ring += rings.sizes[i];
    }
    return true;
}

bool InLayer(CGeoVectorLayer* pLayer, CGeoPolygon* pPolygon) {
    return pLayer && pPolygon && pLayer->IsListed(pPolygon);
}

// Either output may be null to skip that kind. Objects keep list order, which the callers rely on
// as layer order.
void CollectLayer(CGeoVectorLayer* pLayer, std::vector<CGeoPoint*>* points, std::vector<CGeoPolygon*>* polygons) {
    for (POSITION p = pLayer->m_ObjList.GetHeadPosition(); p;) {
        CObject* pObject = pLayer->m_ObjList.GetNext(p);
        if (points && pObject->IsKindOf(RUNTIME_CLASS(CGeoPoint))) points->push_back(static_cast<CGeoPoint*>(pObject));
        if (polygons && pObject->IsKindOf(RUNTIME_CLASS(CGeoPolygon)))
            polygons->push_back(static_cast<CGeoPolygon*>(pObject));
    }
}

// A copy of the polygon's list in list order, which stays valid while that list is released and
// rebuilt.
std::vector<CGeoPoint*> ListOf(const CGeoPolygon& polygon) {
    CGeoPointList list;
    polygon.GetPointList(list);
    std::vector<CGeoPoint*> listed;
    listed.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION p = list.GetHeadPosition(); p;) listed.push_back(list.GetNext(p));
    return listed;
}

}  // namespace

// For each point, the polygons whose lists hold it, in layer order: what RelatePoint would otherwise
// find by reading every polygon's list. The polygons of a run stay the same; their lists change only
// through RelatePoint and AddLabelPoint, which tell this map.
struct CIdentificationPointRelate::PointHolders {
    // The run's polygons; point -> the polygons whose lists hold it, in layer order (list order keys),
    // the first in the cell (a point mostly lies in one polygon), any others in a vector of their own.
    // Open tables: a cell per entry and no allocation each.
    struct PolygonCell {
        const CGeoPolygon* polygon = nullptr;
        bool Empty() const { return polygon == nullptr; }
        uint64_t Key() const { return opentable::KeyOf(polygon); }
    };
    struct PointCell {
        // The first holder in layer order; more is kNone or the index in PointHolders::more of the
        // remaining holders.
        const CGeoPoint* point = nullptr;
        CGeoPolygon* first = nullptr;
        uint32_t more = kNone;
        bool Empty() const { return point == nullptr; }
        uint64_t Key() const { return opentable::KeyOf(point); }
    };
    // Marks a cell with exactly one holder.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    opentable::OpenTable<PolygonCell> polygons;
    opentable::OpenTable<PointCell> byPoint;
    std::vector<std::vector<CGeoPolygon*>> more;  // by PointCell::more
    // Slots of more given back by ReleaseMore, reused before more grows, so the indices held by
    // cells never shift.
    std::vector<uint32_t> freeMore;
    // Buffer reused by Enter and Leave through HoldersOf, which clears it on each call.
    std::vector<CGeoPolygon*> scratch;

    // The polygons come listed in layer order, which their list order keys follow; relating replaces
    // points only, so the keys stay as they are for the run.
    explicit PointHolders(const std::vector<CGeoPolygon*>& listed) {
        // The polygons table is the run's membership test that Changed uses to ignore polygons
        // outside the run.
        polygons.Reserve(listed.size());
        for (CGeoPolygon* pPolygon : listed) polygons.Insert(opentable::KeyOf(pPolygon)).polygon = pPolygon;
        for (CGeoPolygon* pPolygon : listed) Enter(pPolygon, ListOf(*pPolygon));
    }
    // The polygons whose lists hold the point, in layer order.
    void HoldersOf(const CGeoPoint* pPoint, std::vector<CGeoPolygon*>& out) const {
        // Left empty when the point has no cell, that is, no list names it.
        out.clear();
        const PointCell* cell = byPoint.Find(opentable::KeyOf(pPoint));
        if (!cell) return;
        out.push_back(cell->first);
        if (cell->more != kNone) out.insert(out.end(), more[cell->more].begin(), more[cell->more].end());
    }
    // Puts the point's holders back, or drops its cell when none is left.
    void Keep(const CGeoPoint* pPoint, const std::vector<CGeoPolygon*>& holders) {
        PointCell* cell = byPoint.Find(opentable::KeyOf(pPoint));
        // No holders left: the cell and its slot are dropped, so a point's cell exists only while
        // some list names it.
        if (holders.empty()) {
            if (!cell) return;
            if (cell->more != kNone) ReleaseMore(cell->more);
            byPoint.Erase(cell);
            return;
        }
        if (!cell) {
            cell = &byPoint.Insert(opentable::KeyOf(pPoint));
            cell->point = pPoint;
        }
        cell->first = holders[0];
        if (holders.size() == 1) {
            if (cell->more != kNone) ReleaseMore(cell->more);
            cell->more = kNone;
            return;
        }
        // A cell that needs more than one holder takes a free slot or a new one. With holders {A,
        // B, C}, first is A and the slot holds {B, C}.
        if (cell->more == kNone) {
            if (!freeMore.empty()) {
                cell->more = freeMore.back();
                freeMore.pop_back();
            } else {
                cell->more = static_cast<uint32_t>(more.size());
                more.emplace_back();
            }
        }
        more[cell->more].assign(holders.begin() + 1, holders.end());
    }
    void ReleaseMore(uint32_t n) {
        // Swapping with an empty vector frees the slot's storage, while the slot stays in more so
        // other cells' indices stay valid.
        std::vector<CGeoPolygon*>().swap(more[n]);
        freeMore.push_back(n);
    }
    void Enter(CGeoPolygon* pPolygon, const std::vector<CGeoPoint*>& listed) {
        const ULONGLONG order = pPolygon->GetListOrder();
        for (CGeoPoint* pPoint : listed) {
            HoldersOf(pPoint, scratch);
            // Keeps holders sorted by list order key: with holders keyed 3 and 9, a polygon keyed
            // 5 goes between them.
            auto at = std::lower_bound(scratch.begin(), scratch.end(), order,
                                       [](const CGeoPolygon* x, ULONGLONG y) { return x->GetListOrder() < y; });
            // When the found place already holds this polygon (its list names the point twice), it
            // is not entered again.
            if (at != scratch.end() && *at == pPolygon) continue;
            scratch.insert(at, pPolygon);
            Keep(pPoint, scratch);
        }
    }
    void Leave(CGeoPolygon* pPolygon, const std::vector<CGeoPoint*>& listed) {
        for (CGeoPoint* pPoint : listed) {
            HoldersOf(pPoint, scratch);
            const auto end = std::remove(scratch.begin(), scratch.end(), pPolygon);
            // A point the map did not credit to this polygon needs no change.
            if (end == scratch.end()) continue;
            scratch.erase(end, scratch.end());
            Keep(pPoint, scratch);
        }
    }
    // The polygon's list was `before` and is now what it holds.
    void Changed(CGeoPolygon* pPolygon, const std::vector<CGeoPoint*>& before) {
        // Leave must get the list as it was before the change, while Enter reads the current one.
        if (!polygons.Find(opentable::KeyOf(pPolygon))) return;
        Leave(pPolygon, before);
        Enter(pPolygon, ListOf(*pPolygon));
    }
};

// Makes pPoint the polygon's label point. The point object is replaced (and deleted), so every other
// polygon whose list still names it is pointed at its replacement, leaving no list with a freed point.
// With the run's map the lists that name the point are looked up there instead of read from every
// polygon, and the map follows the lists changed here.
void CIdentificationPointRelate::RelatePoint(CGeoPolygon* pPolygon, CGeoPoint* pPoint) {
    CGeoVectorLayer* pLayer = m_pLayer;
    PointHolders* pHolders = m_pRunHolders;
    // The ID is taken now because the replacement object is found by it after SetLabelPoint.
    const UINT nID = pPoint->GetID();
    // The other lists that name the point, taken while it is still alive.
    std::vector<std::pair<CGeoPolygon*, std::vector<CGeoPoint*>>> holders;
    // With the run's map only the polygons credited with the point are read; without it every
    // polygon of the layer is scanned.
    if (pHolders) {
        std::vector<CGeoPolygon*> naming;
        pHolders->HoldersOf(pPoint, naming);
        for (CGeoPolygon* pOther : naming)
            if (pOther != pPolygon) holders.emplace_back(pOther, ListOf(*pOther));
    } else {
        std::vector<CGeoPolygon*> polygons;
        CollectLayer(pLayer, nullptr, &polygons);
        for (CGeoPolygon* pOther : polygons) {
            if (pOther == pPolygon) continue;
            std::vector<CGeoPoint*> listed = ListOf(*pOther);
            if (std::find(listed.begin(), listed.end(), pPoint) == listed.end()) continue;
            holders.emplace_back(pOther, std::move(listed));
        }
    }
    // The polygon's own list is needed only to update the map afterwards.
    const std::vector<CGeoPoint*> own = pHolders ? ListOf(*pPolygon) : std::vector<CGeoPoint*>();
    pPolygon->SetLabelPoint(pPoint);
    CGeoAccessorialObject* pFound = pLayer->FindObj(nID);
    // The replacement is the layer's object with the same ID, if it is a point; it is null when
    // there is none.
    CGeoPoint* pNew = pFound && pFound->IsKindOf(RUNTIME_CLASS(CGeoPoint)) ? static_cast<CGeoPoint*>(pFound) : nullptr;
    // When the point object survived, the other lists are still correct and stay untouched.
    if (pNew != pPoint) {
        for (auto& holder : holders) {
            holder.first->ReleasePoints();
            for (CGeoPoint* pListed : holder.second) {
                // Each list is rebuilt in its old order with the replacement in the point's place;
                // when no replacement was found, the point is dropped from the list.
                if (pListed != pPoint) holder.first->AddPoint(pListed);
                else if (pNew) holder.first->AddPoint(pNew);
            }
        }
    }
    // The map is updated after all lists are rebuilt, each polygon leaving with its old list and
    // entering with its new one.
    if (pHolders) {
        pHolders->Changed(pPolygon, own);
        for (auto& holder : holders) pHolders->Changed(holder.first, holder.second);
    }
}


// ---- CIPInfo / CIPInfoList ----

CIPInfo& CIPInfo::operator=(const CIPInfo& src) {
    m_nCode = src.m_nCode;
    m_nClassID = src.m_nClassID;
    m_nType = src.m_nType;
    return *this;
}

CIPInfoList& CIPInfoList::operator=(const CIPInfoList& src) {
    // Without this guard ClearAll would delete the source's entries before they were copied.
    if (&src == this) return *this;
    ClearAll();
    for (POSITION p = src.GetHeadPosition(); p;) AddTail(new CIPInfo(*static_cast<CIPInfo*>(src.GetNext(p))));
    return *this;
}

// A linear scan in which the first entry with the code wins over later duplicates; null when none
// matches.
CIPInfo* CIPInfoList::GetIPInfo(UINT nCode) const {
    for (POSITION p = GetHeadPosition(); p;) {
        CIPInfo* pInfo = static_cast<CIPInfo*>(GetNext(p));
        if (pInfo->m_nCode == nCode) return pInfo;
    }
    return nullptr;
}

void CIPInfoList::ClearAll() {
    // The list owns its entries, so they are deleted before the pointers are removed.
    for (POSITION p = GetHeadPosition(); p;) delete static_cast<CIPInfo*>(GetNext(p));
    RemoveAll();
}

// ---- CIdentificationPointRelate ----

CIdentificationPointRelate& CIdentificationPointRelate::operator=(const CIdentificationPointRelate& src) {
    // Only the seven option flags are copied; the layer and the run's table and map stay those of
    // the target.
    m_bAutoRelate = src.m_bAutoRelate;
    m_bNeedIPFile = src.m_bNeedIPFile;
    m_bNoCondition = src.m_bNoCondition;
    m_bAutoAdd = src.m_bAutoAdd;
    m_bAutoAddNeedIPFile = src.m_bAutoAddNeedIPFile;
    m_bAutoAddNoCondition = src.m_bAutoAddNoCondition;
    m_bConstructByLabPoint = src.m_bConstructByLabPoint;
    return *this;
}

void CIdentificationPointRelate::ConstructPolygonPointList() {
    if (!m_pLayer) return;
    std::vector<CGeoPoint*> points;
    std::vector<CGeoPolygon*> polygons;
    CollectLayer(m_pLayer, &points, &polygons);
    // Every list in the layer is cleared first; each point is then added to at most one polygon.
    for (CGeoPolygon* pPolygon : polygons) pPolygon->ReleasePoints();
    // Each point goes to the first polygon in list order that holds it, and each polygon takes its
    // points in list order. Only polygons whose bounds hold a point can hold it, so the polygons are
    // looked up by bounds once for the run instead of every point being tried against every polygon.
    typedef bg::model::point<double, 2, bg::cs::cartesian> BoxPoint;
    typedef bg::model::box<BoxPoint> Box;
    typedef std::pair<Box, size_t> Entry;
    std::vector<Entry> entries;
    entries.reserve(polygons.size());
    for (size_t i = 0; i < polygons.size(); ++i) {
        const CRect b = polygons[i]->GetBounds();
        // Corners are ordered because a CRect's top may exceed its bottom, which would make the
        // r-tree box invalid.
        entries.emplace_back(Box(BoxPoint(std::min(b.left, b.right), std::min(b.top, b.bottom)),
                                 BoxPoint(std::max(b.left, b.right), std::max(b.top, b.bottom))),
                             i);
    }
    const bgi::rtree<Entry, bgi::quadratic<16>> byBounds(entries.begin(), entries.end());
    // Ring data is made only for polygons that some point's query reaches, and it is kept until
    // the function returns.
    std::vector<std::unique_ptr<RingData>> rings(polygons.size());
    std::vector<Entry> found;
    for (CGeoPoint* pPoint : points) {
        const POINT p = pPoint->GetPoint();
        found.clear();
        // The query includes box borders and only yields candidates; PointInPolygon makes the
        // exact test.
        byBounds.query(bgi::intersects(BoxPoint(p.x, p.y)), std::back_inserter(found));
        // The tree returns entries in its own order, so sorting by index restores layer order: a
        // point inside polygons 4 and 2 goes to polygon 2.
        std::sort(found.begin(), found.end(), [](const Entry& x, const Entry& y) { return x.second < y.second; });
        for (const Entry& e : found) {
            CGeoPolygon* pPolygon = polygons[e.second];
            if (!rings[e.second]) rings[e.second].reset(new RingData(*pPolygon));
            if (!PointInPolygon(p, *pPolygon, *rings[e.second])) continue;
            pPolygon->AddPoint(pPoint);
            break;
        }
    }
}

void CIdentificationPointRelate::ConstructPolygonPointList(CGeoPolygon* pPolygon) {
    if (!m_pLayer || !pPolygon) return;
    std::vector<CGeoPoint*> points;
    CollectLayer(m_pLayer, &points, nullptr);
    // Only this polygon's list is rebuilt, so a point it takes may still be listed by another
    // polygon too.
    pPolygon->ReleasePoints();
    RingData rings(*pPolygon);
    for (CGeoPoint* pPoint : points)
        if (PointInPolygon(pPoint->GetPoint(), *pPolygon, rings)) pPolygon->AddPoint(pPoint);
}

void CIdentificationPointRelate::RelateIdentificationPoint() {
    if (!m_pLayer) return;
    // Relating needs the auto-relate flag and at least one of its conditions, and adding likewise;
    // with neither the run is skipped.
    const bool relate = m_bAutoRelate && (m_bNoCondition || m_bNeedIPFile);
    const bool add = m_bAutoAdd && (m_bAutoAddNeedIPFile || m_bAutoAddNoCondition);
    if (!relate && !add) return;

    // The IP file is read once for the whole run instead of once per polygon.
    CIPInfoList runTable;
    // A failed read leaves the run table null while m_bRunTableRead is still set, so ReadIPTable
    // answers null for the whole run instead of reading again.
    const int bRead = LoadIdentificationPointFile(g_strIPFile, runTable);
    m_pRunTable = bRead ? &runTable : nullptr;
    m_bRunTableRead = 1;

    std::vector<CGeoPolygon*> polygons;
    CollectLayer(m_pLayer, nullptr, &polygons);
    // The map is built from the lists as they stand.
    PointHolders holders(polygons);
    m_pRunHolders = &holders;
    // For each polygon the IP-file relate is tried before the unconditional one; a new label point
    // is added only when no relate succeeded.
    for (CGeoPolygon* pPolygon : polygons) {
        int done = 0;
        if (m_bAutoRelate) {
            if (m_bNeedIPFile) done = AutoRelateNeedIPFile(pPolygon);
            if (!done && m_bNoCondition) done = AtuoRelateNoCondition(pPolygon);
        }
        if (m_bAutoAdd && !done) {
            if (m_bAutoAddNeedIPFile) done = AutoAddNeedIPFile(pPolygon);
            if (!done && m_bAutoAddNoCondition) done = AutoAddNoCondition(pPolygon, 0);
        }
    }
    // Both pointers name locals of this call, so they are cleared before it returns; relate steps
    // called afterwards read the file on each call and scan every list.
    m_pRunHolders = nullptr;
    m_pRunTable = nullptr;
    m_bRunTableRead = 0;
}

const CIPInfoList* CIdentificationPointRelate::ReadIPTable(CIPInfoList& scratch) {
    // Inside a run this returns the run's table, null if the file was unreadable. Outside a run
    // the file is loaded into the caller's scratch, so the result lives only as long as scratch.
    if (m_bRunTableRead) return m_pRunTable;
    return LoadIdentificationPointFile(g_strIPFile, scratch) ? &scratch : nullptr;
}

// Null arcs are skipped. The result is 1 when all remaining arcs share a class ID, which is left
// in nCode: classes 7, 7, 7 give 1 with nCode 7; classes 7, 8 give 0 with nCode 7; no arcs gives 0
// with nCode untouched.
int CIdentificationPointRelate::PolyIsSameCode(CGeoPolygon* pPolygon, UINT& nCode) {
    CGeoPolyBorder border;
    pPolygon->GetPolyBorder(border);
    bool first = true;
    for (int i = 0; i < border.GetSize(); ++i) {
        CGeoPLine* pArc = border[i].arc;
        if (!pArc) continue;
        const UINT nClass = pArc->GetObjectClassID();
        if (first) {
            nCode = nClass;
            first = false;
        } else if (nClass != nCode) {
            return 0;
        }
    }
    return first ? 0 : 1;
}

int CIdentificationPointRelate::AtuoRelateNoCondition(CGeoPolygon* pPolygon) {
    // Needs listed points and no label point; it takes the head of the list, which
    // ConstructPolygonPointList fills in layer order.
    if (!InLayer(m_pLayer, pPolygon) || pPolygon->GetPointCount() == 0 || pPolygon->GetLabelPointCount() > 0) return 0;
    CGeoPointList list;
    pPolygon->GetPointList(list);
    RelatePoint(pPolygon, list.GetHead());
    return 1;
}

int CIdentificationPointRelate::AutoRelateNeedIPFile(CGeoPolygon* pPolygon) {
    if (!InLayer(m_pLayer, pPolygon) || pPolygon->GetPointCount() == 0 || pPolygon->GetLabelPointCount() > 0) return 0;
    // The chain runs from the table, to the shared class of the border arcs, to the row for that
    // code, to the first listed point of the row's class; a missing step returns 0 with nothing
    // changed.
    CIPInfoList scratch;
    const CIPInfoList* pTable = ReadIPTable(scratch);
    if (!pTable) return 0;
    UINT nCode = 0;
    if (!PolyIsSameCode(pPolygon, nCode)) return 0;
    const CIPInfo* pInfo = pTable->GetIPInfo(nCode);
    if (!pInfo) return 0;
    CGeoPointList list;
    pPolygon->GetPointList(list);
    for (POSITION p = list.GetHeadPosition(); p;) {
        CGeoPoint* pPoint = list.GetNext(p);
        if (pPoint->GetObjectClassID() == pInfo->m_nClassID) {
            RelatePoint(pPolygon, pPoint);
            return 1;
        }
    }
    return 0;
}

int CIdentificationPointRelate::AddLabelPoint(CGeoPolygon* pPolygon, UINT nClassID, bool bDefaultStyle) {
    // The position comes from FindCenPos on the polygon's rings; 0 is returned when there is no
    // ring or no position.
    POINT position{0, 0};
    {
        // The block ends the ring data's life before the layer and the polygon are changed.
        RingData rings(*pPolygon);
        if (!rings.pts || !rings.sizes || rings.count < 1) return 0;
        if (!FindCenPos(rings.pts, rings.sizes, rings.count, position, 1.0)) return 0;
    }
    CGeoLabelPoint* pLabel = new CGeoLabelPoint(position);
    pLabel->SetPolygonID(pPolygon->GetID());
    if (bDefaultStyle) {
        GEOVIEW view = pLabel->GetGeoView();
        view.m_nFillShape = GetDefaultPolygonFillShape();
        view.m_crFillColor = GetDefaultPolygonFillColor();
        view.m_nLineShape = GetDefaultPolygonBorderLineShape();
        view.m_crLineColor = GetDefaultPolygonBorderLineColor();
        view.m_bTransparent = IsDefaultPolygonTransparent();
        pLabel->SetGeoView(view);
    }
    // On success the layer holds the label; on failure it is deleted here and nothing else
    // changes.
    if (!m_pLayer->Add(pLabel)) {
        delete pLabel;
        return 0;
    }
    pLabel->SetObjectClassID(nClassID);
    if (bDefaultStyle) pLabel->SetUnit(pPolygon->GetUnit());
    // The old list is taken only when a map exists to update, and the map is updated before
    // SetLabelPoint.
    const std::vector<CGeoPoint*> before = m_pRunHolders ? ListOf(*pPolygon) : std::vector<CGeoPoint*>();
    pPolygon->AddPoint(pLabel);
    if (m_pRunHolders) m_pRunHolders->Changed(pPolygon, before);
    pPolygon->SetLabelPoint(pLabel);
    return 1;
}

int CIdentificationPointRelate::AutoAddNoCondition(CGeoPolygon* pPolygon, UINT nClassID) {
    // Unlike the relate steps, no listed point is needed, since a new label point is created.
    if (!InLayer(m_pLayer, pPolygon) || pPolygon->GetLabelPointCount() > 0) return 0;
    return AddLabelPoint(pPolygon, nClassID, true);
}

int CIdentificationPointRelate::AutoAddNeedIPFile(CGeoPolygon* pPolygon) {
    if (!InLayer(m_pLayer, pPolygon) || pPolygon->GetLabelPointCount() > 0) return 0;
    CIPInfoList scratch;
    const CIPInfoList* pTable = ReadIPTable(scratch);
    if (!pTable) return 0;
    UINT nCode = 0;
    if (!PolyIsSameCode(pPolygon, nCode)) return 0;
    const CIPInfo* pInfo = pTable->GetIPInfo(nCode);
    if (!pInfo) return 0;
    // The class comes from the table's row, and the label keeps its own view instead of the
    // default style.
    return AddLabelPoint(pPolygon, pInfo->m_nClassID, false);
}

// ---- free functions ----

void SetIdentificationPointLayer(CGeoVectorLayer* pLayer) { g_Relate.SetLayer(pLayer); }
// Only the flags are copied, so g_Relate keeps its layer.
void SetIdentificationPointRelate(CIdentificationPointRelate& relate) { g_Relate = relate; }
void GetIdentificationPointRelate(CIdentificationPointRelate& relate) { relate = g_Relate; }
void IdentificationPointRelate() { g_Relate.RelateIdentificationPoint(); }
void ConstructPolygonPointList() { g_Relate.ConstructPolygonPointList(); }
void ConstructPolygonPointList(CGeoPolygon* pPolygon) { g_Relate.ConstructPolygonPointList(pPolygon); }
// The unconditional add always passes class 0.
int AtuoAddNoCondition(CGeoPolygon* pPolygon) { return g_Relate.AutoAddNoCondition(pPolygon, 0); }
int AtuoAddNeedIPFile(CGeoPolygon* pPolygon) { return g_Relate.AutoAddNeedIPFile(pPolygon); }
int AtuoRelateNoCondition(CGeoPolygon* pPolygon) { return g_Relate.AtuoRelateNoCondition(pPolygon); }
int AtuoRelateNeedIPFile(CGeoPolygon* pPolygon) { return g_Relate.AutoRelateNeedIPFile(pPolygon); }

int GetIdentificationPointCode(UINT nCode, UINT& nClassID, int& nType) {
    // Answers from g_IPTable, not a run's table; the outputs are left untouched when no row has
    // the code.
    const CIPInfo* pInfo = g_IPTable.GetIPInfo(nCode);
    if (!pInfo) return 0;
    nClassID = pInfo->m_nClassID;
    nType = pInfo->m_nType;
    return 1;
}

// A deep copy that leaves g_strIPFile as it was, so the table need not match the file.
void SetIdentificationPointCode(CIPInfoList& list) { g_IPTable = list; }
int IsInputIPAttributeImmediately() { return g_bInputImmediately; }
void InputIPAttributeImmediately(int bOn) { g_bInputImmediately = bOn; }

int LoadIdentificationPointFile(CString strPath, CIPInfoList& list) {
    // An empty path or a file that cannot be opened returns 0 with the list untouched. Otherwise
    // the list is cleared first, so a file with no readable row leaves it empty and returns 0.
    if (strPath.IsEmpty()) return 0;
    FILE* f = std::fopen(win32::GbkPathToNative(strPath.str()).c_str(), "r");
    if (!f) return 0;
    list.ClearAll();
    // fscanf takes numbers separated by any whitespace, so a row may span lines: "12 3 0" gives
    // code 12, class 3 and type 0.
    int code = 0, classID = 0, type = 0;
    // A row that does not hold three numbers ends the table: reading on would never pass it.
    while (std::fscanf(f, "%d %d %d", &code, &classID, &type) == 3)
        list.AddTail(new CIPInfo(static_cast<UINT>(code), static_cast<UINT>(classID), type));
    std::fclose(f);
    return list.IsEmpty() ? 0 : 1;
}

// Returns 1 only when every row is written, the file closes and the replacement is committed.
int SaveIdentificationPointFile(CString strPath, CIPInfoList& list) {
    if (strPath.IsEmpty()) return 0;
    // Written beside the old file and renamed over it only when complete.
    CFileReplacement save;
    CString temp;
    if (!save.Add(strPath, temp)) return 0;
    // The temporary is the save's own new file: opened, not created, and never through a link.
    const int fd = ::open(win32::GbkPathToNative(temp.str()).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    bool ok = true;
    for (POSITION p = list.GetHeadPosition(); p;) {
        const CIPInfo* pInfo = static_cast<CIPInfo*>(list.GetNext(p));
        // Tab-separated rows in the form LoadIdentificationPointFile reads back.
        if (std::fprintf(f, "%d\t%d\t%d\n", static_cast<int>(pInfo->m_nCode), static_cast<int>(pInfo->m_nClassID),
                         pInfo->m_nType) < 0)
            ok = false;
    }
    if (std::fclose(f) != 0) ok = false;
    // The replacement is committed only when every write and the close succeeded.
    return ok && save.Commit() ? 1 : 0;
}

int SpacifyIdentificationPointFile(CString strPath) {
    // An empty path clears both the path and the table and counts as success.
    if (strPath.IsEmpty()) {
        g_strIPFile.Empty();
        g_IPTable.ClearAll();
        return 1;
    }
    // The path is set only after its table loads. A file that opens but holds no row leaves the
    // table empty and the old path in place, and 0 is returned.
    if (!LoadIdentificationPointFile(strPath, g_IPTable)) return 0;
    g_strIPFile = strPath;
    return 1;
}

CString GetIdentificationPointFile() { return g_strIPFile; }

void LoadIdentificationPointInfo() {
    if (CWinApp* pApp = AfxGetApp()) {
        // The value has the form "<flag>:<path>": "1:C:\ip.txt" gives flag 1 and path "C:\ip.txt",
        // since it is split at the first colon.
        const CString value = pApp->GetProfileString("Settings", "IPInfo");
        const char* s = value;
        const char* colon = std::strchr(s, ':');
        if (!value.IsEmpty() && colon) {
            // The path is everything after the first colon, blanks included; an over-long one is
            // refused whole rather than cut into another file's name.
            char* end = nullptr;
            const long flag = std::strtol(s, &end, 10);
            // The number must end exactly at the colon, so "1x:..." or ":..." is refused and both
            // globals stay unchanged.
            const bool number = end != s && end == colon;
            if (number && std::strlen(colon + 1) <= static_cast<size_t>(kMaxPathBytes)) {
                g_bInputImmediately = static_cast<int>(flag);
                g_strIPFile = colon + 1;
            }
        }
    }
    // The table is loaded whether or not the profile gave a path; an empty path leaves it
    // untouched.
    LoadIdentificationPointFile(g_strIPFile, g_IPTable);
}

void SaveIdentificationPointInfo() {
    CWinApp* pApp = AfxGetApp();
    if (!pApp) return;
    CString value;
    // The same "<flag>:<path>" form that LoadIdentificationPointInfo reads back.
    value.Format("%d:", g_bInputImmediately);
    value += g_strIPFile;
    pApp->WriteProfileString("Settings", "IPInfo", value);
}
