#include "core/SharedGeoView.h"

#include "core/GeoSettings.h"

#include <cstring>

namespace {
// The cache of this thread once made. Objects take it twice each as a layer loads: read through the
// thread's own block (8 bytes, initial-exec) rather than looked up through the loader each time, as the
// library's thread-local cache itself would be.
__attribute__((tls_model("initial-exec"))) thread_local void* t_pCache = nullptr;
}  // namespace

// Each thread keeps, with a count of its own, the default style it last made and the style it last
// shared otherwise: objects made or loaded one after another then find theirs without a search.
//
// Counts on the default style and on the styles of the records are taken from the shared count in
// batches and handed out from the cache's credit, and a count given back on the default style returns
// to it: the objects of a load take and give up these counts one after another, and an atomic step
// for each is most of what a style record that is passed over costs. A credit is a count like any
// other, so a style is never deleted while a cache holds credit on it.
//
// It also keeps the bytes of the last style records it read and what they made of which style: the
// objects of a layer file mostly repeat a few records (one for each kind of object, in turn), and bytes
// equal to one of those, read over the same style, give the same style again, so they are passed over
// instead of read field by field.
struct CSharedGeoView::ThreadCache {
    Rep* defaultRep = nullptr;
    int defaultCredit = 0;
    COLORREF colour = 0, fillColour = 0;
    int pointSize = 0;
    Rep* lastRep = nullptr;
    struct Record {
        Rep* from = nullptr;
        Rep* to = nullptr;
        int credit = 0;  // on `to`
        UINT length = 0;
        unsigned follow = 0;  // the record met after this one last time
        BYTE bytes[160];
    };
    // Kinds of objects take turns in a file (a polygon, its arcs, its label point, each kind in a few
    // styles): the records met lately are kept, the oldest replaced, and the one that followed the
    // last record met the time before is tried first, so that a file repeating a pattern compares one
    // record an object.
    static const unsigned kRecords = 16;
    Record records[kRecords];
    unsigned lastHit = 0, nextFree = 0;
    ThreadCache() {
        for (unsigned k = 0; k < kRecords; ++k) records[k].follow = (k + 1) % kRecords;
    }
    ~ThreadCache() {
        if (t_pCache == this) t_pCache = nullptr;
        Release(defaultRep, 1 + defaultCredit);
        Release(lastRep);
        for (Record& r : records) {
            Release(r.from);
            Release(r.to, 1 + r.credit);
        }
    }
};

CSharedGeoView::ThreadCache& CSharedGeoView::Cache() {
    if (t_pCache) return *static_cast<ThreadCache*>(t_pCache);
    thread_local ThreadCache cache;
    t_pCache = &cache;
    return cache;
}

bool SameGeoView(const GEOVIEW& a, const GEOVIEW& b) {
    return a.m_nViewType == b.m_nViewType && a.m_nPointShape == b.m_nPointShape &&
           a.m_crPointColor == b.m_crPointColor && a.m_nPointSize == b.m_nPointSize &&
           a.m_nLineShape == b.m_nLineShape && a.m_crLineColor == b.m_crLineColor &&
           std::memcmp(&a.m_fLineWidth, &b.m_fLineWidth, sizeof a.m_fLineWidth) == 0 &&
           a.m_crFillColor == b.m_crFillColor && a.m_nFillShape == b.m_nFillShape &&
           a.m_bTransparent == b.m_bTransparent && std::memcmp(a.m_bySymbol, b.m_bySymbol, sizeof a.m_bySymbol) == 0 &&
           a.m_crAnnoColor == b.m_crAnnoColor &&
           std::memcmp(a.m_szFaceName, b.m_szFaceName, sizeof a.m_szFaceName) == 0 &&
           a.m_dwTextFlags == b.m_dwTextFlags && a.m_nBufferWidth == b.m_nBufferWidth;
}

void CSharedGeoView::Release(Rep* rep, int counts) {
    if (rep && rep->refs.fetch_sub(counts, std::memory_order_acq_rel) == counts) delete rep;
}

CSharedGeoView::Rep* CSharedGeoView::Take(Rep* rep, int& credit) {
    const int kBatch = 64;
    if (credit == 0) {
        rep->refs.fetch_add(kBatch, std::memory_order_relaxed);
        credit = kBatch;
    }
    --credit;
    return rep;
}

CSharedGeoView::CSharedGeoView() {
    // The default style is made from these settings alone (GEOVIEW::GEOVIEW).
    ThreadCache& c = Cache();
    const COLORREF colour = GetDefaultColor(), fillColour = GetDefaultFillColor();
    const int pointSize = GetDefaultPointSize();
    if (!c.defaultRep || c.colour != colour || c.fillColour != fillColour || c.pointSize != pointSize) {
        Release(c.defaultRep, 1 + c.defaultCredit);
        c.defaultCredit = 0;
        c.defaultRep = new Rep(GetDefaultGEOVIEW());
        c.colour = colour;
        c.fillColour = fillColour;
        c.pointSize = pointSize;
    }
    m_pRep = Take(c.defaultRep, c.defaultCredit);
}

CSharedGeoView::CSharedGeoView(const CSharedGeoView& other) : m_pRep(other.m_pRep) {
    m_pRep->refs.fetch_add(1, std::memory_order_relaxed);
}

CSharedGeoView& CSharedGeoView::operator=(const CSharedGeoView& other) {
    other.m_pRep->refs.fetch_add(1, std::memory_order_relaxed);
    Release(m_pRep);
    m_pRep = other.m_pRep;
    return *this;
}

CSharedGeoView::~CSharedGeoView() { Release(m_pRep); }

CSharedGeoView::Rep* CSharedGeoView::Share(const GEOVIEW& view, Rep* present) {
    ThreadCache& c = Cache();
    for (Rep* candidate : {present, c.lastRep, c.defaultRep}) {
        if (candidate && SameGeoView(candidate->view, view)) {
            candidate->refs.fetch_add(1, std::memory_order_relaxed);
            return candidate;
        }
    }
    Rep* rep = new Rep(view);
    rep->refs.fetch_add(1, std::memory_order_relaxed);  // the cache's count
    Release(c.lastRep);
    c.lastRep = rep;
    return rep;
}

CSharedGeoView& CSharedGeoView::operator=(const GEOVIEW& view) {
    Rep* rep = Share(view, m_pRep);
    Release(m_pRep);
    m_pRep = rep;
    return *this;
}

void CSharedGeoView::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // A copy is written: storing sets the record version in the style it writes, and the shared one
        // is not ours alone.
        GEOVIEW view(m_pRep->view);
        view.Serialize(ar);
        return;
    }
    ThreadCache& c = Cache();
    UINT available = 0;
    const BYTE* bytes = ar.GetLoadBuffer(available);
    const unsigned guess = c.records[c.lastHit].follow;
    for (unsigned k = 0; k < ThreadCache::kRecords; ++k) {
        const unsigned at = k == 0 ? guess : k == guess ? 0 : k;
        ThreadCache::Record& r = c.records[at];
        if (!r.length || r.from != m_pRep || available < r.length || std::memcmp(bytes, r.bytes, r.length) != 0)
            continue;
        c.records[c.lastHit].follow = at;
        c.lastHit = at;
        ar.SkipLoaded(r.length);
        if (r.to != m_pRep) {  // a record that leaves the style as it was (the default) costs nothing
            Rep* old = m_pRep;
            m_pRep = Take(r.to, r.credit);
            if (old == c.defaultRep) ++c.defaultCredit;
            else Release(old);
        }
        return;
    }
    const ULONGLONG before = ar.GetLoadedCount();
    GEOVIEW view(m_pRep->view);
    view.Serialize(ar);
    const ULONGLONG length = ar.GetLoadedCount() - before;
    Rep* from = m_pRep;
    from->refs.fetch_add(1, std::memory_order_relaxed);
    *this = view;
    // The record is kept when it came whole from the buffer as seen before reading it.
    if (bytes && length <= available && length <= sizeof c.records[0].bytes) {
        const unsigned at = c.nextFree;
        c.nextFree = (at + 1) % ThreadCache::kRecords;
        c.records[c.lastHit].follow = at;
        c.lastHit = at;
        ThreadCache::Record& r = c.records[at];
        Release(r.to, 1 + r.credit);
        r.credit = 0;
        std::memcpy(r.bytes, bytes, static_cast<size_t>(length));
        r.length = static_cast<UINT>(length);
        Release(r.from);
        r.from = from;
        r.to = m_pRep;
        m_pRep->refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        Release(from);
    }
}
