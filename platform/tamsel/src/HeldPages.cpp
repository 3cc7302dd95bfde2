#include "HeldPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>

namespace tamsel {
namespace {

const size_t kLargeBytes = 2 << 20;

// Whether the system gives an anonymous mapping large pages when asked (transparent huge pages set to
// "always" or "madvise"). Where it does not, a mapping of its own would only fault in 4 KB at a time
// what the heap may have ready: slabs then come from the heap.
bool LargePagesOnRequest() {
#ifdef MADV_HUGEPAGE
    static const bool on = [] {
        std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        std::getline(f, modes);
        return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
    }();
    return on;
#else
    return false;
#endif
}

// Large blocks let go by a database, kept for the next one to hold pages in: a block taken fresh costs
// the system a page fault and the clearing of its 2 MB on first touch, again for every database of a run
// of new ones (each holding every page it writes until its save, then letting all go). A few are kept;
// past that, a block goes back to the system.
const size_t kKeptLargeSlabs = 8;
std::mutex g_keptMutex;
unsigned char* g_kept[kKeptLargeSlabs];
size_t g_keptCount = 0;

// kLargeBytes mapped on their own at an address aligned to them and marked for large pages (one kept
// from a database that let it go when there is one; with keptOnly, only such a one); NULL when the
// system does not give large pages on request or the mapping fails.
unsigned char* LargeSlab(bool keptOnly) {
#ifdef MADV_HUGEPAGE
    if (!LargePagesOnRequest()) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keptCount > 0) return g_kept[--g_keptCount];
    }
    if (keptOnly) return nullptr;
    void* raw = ::mmap(nullptr, 2 * kLargeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t from = reinterpret_cast<uintptr_t>(raw), to = from + 2 * kLargeBytes;
    const uintptr_t at = (from + kLargeBytes - 1) & ~static_cast<uintptr_t>(kLargeBytes - 1);
    if (at > from) ::munmap(raw, at - from);
    if (to > at + kLargeBytes) ::munmap(reinterpret_cast<void*>(at + kLargeBytes), to - at - kLargeBytes);
    ::madvise(reinterpret_cast<void*>(at), kLargeBytes, MADV_HUGEPAGE);
    return reinterpret_cast<unsigned char*>(at);
#else
    return nullptr;
#endif
}

// A block LargeSlab gave, let go: kept for the next database while there is room, else unmapped.
void FreeLargeSlab(unsigned char* p) {
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keptCount < kKeptLargeSlabs) {
            g_kept[g_keptCount++] = p;
            return;
        }
    }
    ::munmap(p, kLargeBytes);
}

}  // namespace

void HeldPages::SlabFree::operator()(unsigned char* p) const {
    if (mapped) FreeLargeSlab(p);
    else delete[] p;
}

const unsigned char* HeldPages::Find(sqlite3_int64 offset) const {
    const size_t n = static_cast<size_t>(offset / pageSize), b = n / kBlockPages;
    return b < m_blocks.size() && m_blocks[b] ? (*m_blocks[b])[n % kBlockPages] : nullptr;
}

unsigned char* HeldPages::Hold(sqlite3_int64 offset) {
    const size_t n = static_cast<size_t>(offset / pageSize), b = n / kBlockPages;
    if (b >= m_blocks.size()) m_blocks.resize(b + 1);
    if (!m_blocks[b]) {
        m_blocks[b].reset(new Block);
        m_blocks[b]->fill(nullptr);
    }
    unsigned char*& page = (*m_blocks[b])[n % kBlockPages];
    if (page) return page;
    if (!m_spare.empty()) {
        page = m_spare.back();
        m_spare.pop_back();
    } else {
        if (m_slabUsed == m_slabPages) {
            const size_t bytes = static_cast<size_t>(pageSize);
            size_t pages = std::min(kSlabPages, m_slabPages ? 2 * m_slabPages : 1);
            m_slabs.reserve(m_slabs.size() + 1);
            // A block kept from another database costs nothing more than heap slabs would: it is taken
            // for the first pages as well.
            unsigned char* large = kLargeBytes % bytes == 0 ? LargeSlab(m_count * bytes < kLargeBytes) : nullptr;
            if (large) {
                pages = kLargeBytes / bytes;
                m_slabs.emplace_back(large, SlabFree{kLargeBytes});
            } else {
                m_slabs.emplace_back(new unsigned char[pages * bytes], SlabFree{});
            }
            m_slabPages = pages;
            m_slabUsed = 0;
        }
        page = m_slabs.back().get() + m_slabUsed++ * static_cast<size_t>(pageSize);
    }
    ++m_count;
    return page;
}

void HeldPages::DropFrom(sqlite3_int64 offset) {
    if (pageSize == 0) return;
    const size_t first = static_cast<size_t>((offset + pageSize - 1) / pageSize);
    for (size_t b = first / kBlockPages; b < m_blocks.size(); ++b) {
        if (!m_blocks[b]) continue;
        for (size_t i = b == first / kBlockPages ? first % kBlockPages : 0; i < kBlockPages; ++i) {
            unsigned char*& page = (*m_blocks[b])[i];
            if (!page) continue;
            m_spare.push_back(page);
            page = nullptr;
            --m_count;
        }
    }
}

namespace {

sqlite3_vfs* g_base = nullptr;
// How long a read waits for another program writing a save into the file.
const int kBusyWaitMs = 2000;
sqlite3_vfs g_vfs;

struct HeldFile {
    sqlite3_file file;  // first: SQLite sees a HeldFile as its sqlite3_file
    sqlite3_file* real;
    HeldPages* held;
    int lock;         // the level the engine believes it holds
    const char* name;  // the file's name as the engine gave it (it lives as long as the connection)
    int flags;         // the flags the file underneath was opened with
};

bool ReadCounter(sqlite3_file* real, uint32_t& counter);

// Within a transaction, before a read reaches the file underneath: its read lock, waited for as the
// engine waits for a busy file (another program writing a save into it holds it exclusively). Taken, the
// file's change counter tells whether it changed under held pages.
int TakeFileLock(HeldFile* f) {
    if (f->held->fileLocked || f->lock < SQLITE_LOCK_SHARED) return SQLITE_OK;
    int rc;
    for (int waited = 0;; waited += 2) {
        rc = f->real->pMethods->xLock(f->real, SQLITE_LOCK_SHARED);
        if (rc != SQLITE_BUSY || waited >= kBusyWaitMs) break;
        sqlite3_sleep(2);
    }
    if (rc != SQLITE_OK) return rc;
    f->held->fileLocked = true;
    HeldPages& h = *f->held;
    uint32_t counter = 0;
    // A file shorter than the header reads short: no counter, as for a file never written.
    if (h.baseKnown && h.Count() != 0 && ReadCounter(f->real, counter) && counter != h.baseCounter) {
        if (h.pendingKnown && counter == h.pendingCounter) {
            h.baseCounter = counter;
            h.pendingKnown = false;
        } else {
            h.moved = true;
        }
    }
    return SQLITE_OK;
}

HeldFile* Held(sqlite3_file* p) { return reinterpret_cast<HeldFile*>(p); }

bool ReadCounter(sqlite3_file* real, uint32_t& counter) {
    unsigned char b[4];
    if (real->pMethods->xRead(real, b, 4, 24) != SQLITE_OK) return false;
    counter = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}

sqlite3_int64 RealSize(sqlite3_file* real) {
    sqlite3_int64 n = 0;
    return real->pMethods->xFileSize(real, &n) == SQLITE_OK ? n : -1;
}

int Close(sqlite3_file* p) {
    HeldFile* f = Held(p);
    int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    sqlite3_free(f->real);
    delete f->held;
    f->real = nullptr;
    f->held = nullptr;
    return rc;
}

// Bytes [offset, offset + n) of the file underneath, cut at the length the connection sees; false when
// any part lies past it (zeros there).
int ReadBelow(HeldFile* f, unsigned char* out, int n, sqlite3_int64 offset, bool& shortRead) {
    const sqlite3_int64 size = f->held->size;
    int have = n;
    if (size >= 0) have = static_cast<int>(std::max<sqlite3_int64>(0, std::min<sqlite3_int64>(n, size - offset)));
    if (have < n) {
        std::memset(out + have, 0, static_cast<size_t>(n - have));
        shortRead = true;
    }
    if (have == 0) return SQLITE_OK;
    const int rc = f->real->pMethods->xRead(f->real, out, have, offset);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        shortRead = true;
        return SQLITE_OK;
    }
    return rc;
}

int Read(sqlite3_file* p, void* buffer, int amount, sqlite3_int64 offset) {
    HeldFile* f = Held(p);
    HeldPages& h = *f->held;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    bool shortRead = false;
    while (amount > 0) {
        int n = amount;
        if (h.pageSize > 0) {
            const sqlite3_int64 page = offset - offset % h.pageSize;
            n = static_cast<int>(std::min<sqlite3_int64>(amount, page + h.pageSize - offset));
            if (const unsigned char* held = h.Find(page)) {
                std::memcpy(out, held + (offset - page), static_cast<size_t>(n));
                out += n;
                offset += n;
                amount -= n;
                continue;
            }
        }
        int rc = TakeFileLock(f);
        if (rc == SQLITE_OK) rc = ReadBelow(f, out, n, offset, shortRead);
        if (rc != SQLITE_OK) return rc;
        out += n;
        offset += n;
        amount -= n;
    }
    return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int Write(sqlite3_file* p, const void* buffer, int amount, sqlite3_int64 offset) {
    HeldFile* f = Held(p);
    HeldPages& h = *f->held;
    // The engine writes a database file in whole pages. A page size that changes under held pages (a
    // VACUUM to another page size) is not one this file can hold.
    if (h.pageSize == 0 && h.Count() == 0) h.pageSize = amount;
    if (amount != h.pageSize || offset % amount != 0) return SQLITE_IOERR_WRITE;
    if (!h.baseKnown) {
        uint32_t counter = 0;
        if (RealSize(f->real) >= 28 && !ReadCounter(f->real, counter)) return SQLITE_IOERR_WRITE;
        h.baseCounter = counter;
        h.baseKnown = true;
    }
    try {
        std::memcpy(h.Hold(offset), buffer, static_cast<size_t>(amount));
    } catch (const std::bad_alloc&) {
        return SQLITE_IOERR_NOMEM;
    }
    const sqlite3_int64 size = h.size >= 0 ? h.size : RealSize(f->real);
    h.size = std::max(size, offset + amount);
    return SQLITE_OK;
}

int Truncate(sqlite3_file* p, sqlite3_int64 size) {
    HeldPages& h = *Held(p)->held;
    h.DropFrom(size);
    h.size = size;
    return SQLITE_OK;
}

int Sync(sqlite3_file*, int) { return SQLITE_OK; }

int FileSize(sqlite3_file* p, sqlite3_int64* pSize) {
    HeldFile* f = Held(p);
    if (f->held->size >= 0) {
        *pSize = f->held->size;
        return SQLITE_OK;
    }
    return f->real->pMethods->xFileSize(f->real, pSize);
}

int Lock(sqlite3_file* p, int level) {
    // The file's read lock is taken when a read of this transaction first reaches the file (TakeFileLock):
    // a transaction served wholly from held and cached pages (a run of edits) never touches the file.
    // The write locks the engine asks for are granted here: nothing is written to the file underneath.
    Held(p)->lock = level;
    return SQLITE_OK;
}

int Unlock(sqlite3_file* p, int level) {
    HeldFile* f = Held(p);
    if (level < SQLITE_LOCK_SHARED && f->held->fileLocked) {
        const int rc = f->real->pMethods->xUnlock(f->real, SQLITE_LOCK_NONE);
        if (rc != SQLITE_OK) return rc;
        f->held->fileLocked = false;
    }
    f->lock = level;
    return SQLITE_OK;
}

int CheckReservedLock(sqlite3_file*, int* pResOut) {
    *pResOut = 0;
    return SQLITE_OK;
}

int FileControl(sqlite3_file* p, int op, void* arg) {
    HeldFile* f = Held(p);
    if (op == SQLITE_FCNTL_HAS_MOVED) return f->real->pMethods->xFileControl(f->real, op, arg);
    return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file* p) { return Held(p)->real->pMethods->xSectorSize(Held(p)->real); }
int DeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods kMethods = {
    1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
    DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* p, int flags, int* pOutFlags) {
    if (!(flags & SQLITE_OPEN_MAIN_DB) || !name) return g_base->xOpen(g_base, name, p, flags, pOutFlags);
    HeldFile* f = Held(p);
    std::memset(f, 0, sizeof *f);
    f->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_base->szOsFile));
    if (!f->real) return SQLITE_NOMEM;
    std::memset(f->real, 0, static_cast<size_t>(g_base->szOsFile));
    // The file underneath is only ever read: it is opened so, whatever the connection was opened for.
    const int below = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE)) | SQLITE_OPEN_READONLY;
    f->name = name;
    f->flags = below;
    int rc = g_base->xOpen(g_base, name, f->real, below, nullptr);
    if (rc == SQLITE_OK) {
        f->held = new (std::nothrow) HeldPages;
        if (!f->held) rc = SQLITE_NOMEM;
    }
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        sqlite3_free(f->real);
        f->real = nullptr;
        return rc;
    }
    f->file.pMethods = &kMethods;
    if (pOutFlags) *pOutFlags = flags & ~SQLITE_OPEN_CREATE;
    return SQLITE_OK;
}

bool EndsWith(const char* s, const char* tail) {
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

int Access(sqlite3_vfs*, const char* name, int flags, int* pResOut) {
    // No journal of this connection ever exists on the disk (its journal is in memory). One found there
    // is another program's, for that program to roll back on the file; rolled back through this
    // connection it would land in the held pages and leave the file as it is.
    if (EndsWith(name, "-journal") || EndsWith(name, "-wal")) {
        *pResOut = 0;
        return SQLITE_OK;
    }
    return g_base->xAccess(g_base, name, flags, pResOut);
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_base->xFullPathname(g_base, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_base->xDlError(g_base, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int CurrentTime(sqlite3_vfs*, double* t) { return g_base->xCurrentTime(g_base, t); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_base->xGetLastError(g_base, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_base->xCurrentTimeInt64(g_base, t); }

HeldFile* HeldFileOf(sqlite3* db) {
    sqlite3_file* p = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &p) != SQLITE_OK || !p ||
        p->pMethods != &kMethods)
        return nullptr;
    return Held(p);
}

}  // namespace

const char* HeldPagesVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        std::memset(&g_vfs, 0, sizeof g_vfs);
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = std::max<int>(static_cast<int>(sizeof(HeldFile)), g_base->szOsFile);
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = "corvane-held";
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

HeldPages* HeldPagesOf(sqlite3* db) {
    HeldFile* f = HeldFileOf(db);
    return f ? f->held : nullptr;
}

bool ReadUnderlying(sqlite3* db, sqlite3_int64 offset, void* buffer, int length) {
    HeldFile* f = HeldFileOf(db);
    return f && f->real->pMethods->xRead(f->real, buffer, length, offset) == SQLITE_OK;
}

sqlite3_int64 UnderlyingSize(sqlite3* db) {
    HeldFile* f = HeldFileOf(db);
    return f ? RealSize(f->real) : -1;
}

bool ReopenUnderlying(sqlite3* db) {
    HeldFile* f = HeldFileOf(db);
    if (!f || f->held->fileLocked || !sqlite3_get_autocommit(db)) return false;
    sqlite3_file* next = static_cast<sqlite3_file*>(sqlite3_malloc(g_base->szOsFile));
    if (!next) return false;
    std::memset(next, 0, static_cast<size_t>(g_base->szOsFile));
    if (g_base->xOpen(g_base, f->name, next, f->flags, nullptr) != SQLITE_OK) {
        if (next->pMethods) next->pMethods->xClose(next);
        sqlite3_free(next);
        return false;
    }
    f->real->pMethods->xClose(f->real);
    sqlite3_free(f->real);
    f->real = next;
    *f->held = HeldPages();
    return true;
}

void ForgetHeldPages(sqlite3* db) {
    if (HeldFile* f = HeldFileOf(db)) {
        const bool locked = f->held->fileLocked;
        *f->held = HeldPages();
        f->held->fileLocked = locked;
    }
}

}  // namespace tamsel
