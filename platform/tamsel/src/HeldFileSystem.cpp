#include "HeldFileSystem.h"

#include <afx/FilePatch.h>
#include <afx/FileReplacement.h>
#include <afx/ReaderMark.h>
#include <win32/codepage.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {
namespace {

sqlite3_vfs* g_base = nullptr;
// How long a read waits for another program writing a save into the file.
const int kBusyWaitMs = 2000;
sqlite3_vfs g_vfs;

// What a committed save's patch, not yet applied to the file, lays over it: the file a reader reads is
// the file with these ranges written and cut or grown to size.
struct Overlay {
    sqlite3_int64 size = -1;
    std::vector<std::pair<uint64_t, std::string>> ranges;
    bool looked = false;  // whether the file was once compared with it, its save over (DropOverlayOnceApplied)
};

struct HeldFile {
    sqlite3_file file;  // first: SQLite sees a HeldFile as its sqlite3_file
    sqlite3_file* real;
    HeldPages* held;
    int lock;         // the level the engine believes it holds
    const char* name;  // the file's name as the engine gave it (it lives as long as the connection)
    int flags;         // the flags the file underneath was opened with
    CReaderMark* mark;  // this reader's mark on the file (afx/ReaderMark.h)
    Overlay* overlay;   // NULL when no committed patch is pending
    bool lockless;      // the file system refused its read lock as one that keeps none: none is asked again
};

sqlite3_int64 RealSize(sqlite3_file* real);

// Whether a patch's new length is one its save can give the file: no longer than the file is or than
// its ranges reach (the same rule the patch's apply holds it to; a patch that breaks it is never
// applied, so it is not read either).
bool LengthAPatchCanGive(HeldFile* f, uint64_t length, const std::vector<std::pair<uint64_t, std::string>>& ranges) {
    uint64_t reach = static_cast<uint64_t>(std::max<sqlite3_int64>(0, RealSize(f->real)));
    for (const auto& r : ranges) reach = std::max<uint64_t>(reach, r.first + r.second.size());
    return length <= reach;
}

// Takes the reader's mark on the file just opened, and lays over it the patch of a committed save not
// yet applied (its saver at it, or stopped): the file is read as that save from the first read on.
void MarkAndOverlay(HeldFile* f) {
    // A saver holds the readers' byte only while it applies a committed patch in place, and that patch
    // stays listed until it is applied: one found listed is laid over the file at once, not waited for.
    const bool committed = CFileReplacement::CommitPending(CString(win32::NativePathToGbk(f->name).c_str()));
    f->mark->Hold(f->name, committed ? 0 : kBusyWaitMs);
    delete f->overlay;
    f->overlay = nullptr;
    std::string patch;
    uint64_t length = 0;
    auto* o = new (std::nothrow) Overlay;
    if (o && CFileReplacement::PatchToRead(CString(win32::NativePathToGbk(f->name).c_str()), patch) &&
        ReadFilePatch(patch, length, o->ranges) && LengthAPatchCanGive(f, length, o->ranges)) {
        o->size = static_cast<sqlite3_int64>(length);
        f->overlay = o;
    } else {
        delete o;
    }
}

bool ReadCounter(HeldFile* f, uint32_t& counter);

// Whether the file underneath holds what the overlay lays over it: its length and every range's bytes.
bool FileHoldsOverlay(HeldFile* f) {
    if (RealSize(f->real) != f->overlay->size) return false;
    std::string bytes;
    for (const auto& r : f->overlay->ranges) {
        bytes.resize(r.second.size());
        if (f->real->pMethods->xRead(f->real, &bytes[0], static_cast<int>(bytes.size()),
                                     static_cast<sqlite3_int64>(r.first)) != SQLITE_OK ||
            bytes != r.second)
            return false;
    }
    return true;
}

// A reader costs what it reads: the committed patch laid over the file is held only while it is needed.
// Once its save is over (no committed save pending for the file) and the file this reader has open holds
// the patch (its saver applied it in place), the overlay goes. It is looked at once: a file that does
// not hold it then never will (it was replaced by a patched copy, which this reader never reads, or the
// apply was cut off, and a recovery replaces the file this reader's mark is on).
void DropOverlayOnceApplied(HeldFile* f) {
    if (!f->overlay || f->overlay->looked ||
        CFileReplacement::CommitPending(CString(win32::NativePathToGbk(f->name).c_str())))
        return;
    f->overlay->looked = true;
    if (!FileHoldsOverlay(f)) return;
    delete f->overlay;
    f->overlay = nullptr;
}

// Whether a lock the engine was refused with rc, errno err just after, was refused because the file
// system keeps no locks rather than because another program holds one.
bool LocksNotKept(int rc, int err) {
    return (rc == SQLITE_BUSY || (rc & 0xff) == SQLITE_IOERR) && (err == ENOLCK || err == EINVAL || err == EOPNOTSUPP);
}

// Within a transaction, before a read reaches the file underneath: its read lock, waited for as the
// engine waits for a busy file (another program writing a save into it holds it exclusively). Taken, the
// file's change counter tells whether it changed under held pages.
int TakeFileLock(HeldFile* f) {
    if (f->held->fileLocked || f->lock < SQLITE_LOCK_SHARED) return SQLITE_OK;
    // A saver stopped in the middle of its patch holds the file's data locked: this reader, which came
    // after it, reads the file with that committed patch laid over it, untouched by what the saver
    // writes, and takes the file's lock again once the saver has let the readers' mark go.
    if (f->overlay && !f->mark->TryAgain()) return SQLITE_OK;
    DropOverlayOnceApplied(f);
    int rc = SQLITE_OK;
    for (int waited = 0; !f->lockless; waited += 2) {
        errno = 0;
        rc = f->real->pMethods->xLock(f->real, SQLITE_LOCK_SHARED);
        // A file system that keeps no locks (a share without a lock service: ENOLCK, EINVAL, EOPNOTSUPP)
        // refuses this lock at every try; the engine calls ENOLCK busy. Such a file is read without one,
        // as every other program reads it there: no lock is waited for again, and the change counter
        // below still tells a file changed under held pages.
        if (LocksNotKept(rc, errno)) {
            f->lockless = true;
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_BUSY || waited >= kBusyWaitMs) break;
        sqlite3_sleep(2);
    }
    if (rc != SQLITE_OK) return rc;
    f->held->fileLocked = true;
    HeldPages& h = *f->held;
    uint32_t counter = 0;
    // A file shorter than the header reads short: no counter, as for a file never written.
    if (h.baseKnown && h.Count() != 0 && ReadCounter(f, counter) && counter != h.baseCounter) {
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

int ReadBase(HeldFile* f, unsigned char* out, int n, sqlite3_int64 offset);

bool ReadCounter(HeldFile* f, uint32_t& counter) {
    unsigned char b[4];
    if (ReadBase(f, b, 4, 24) != SQLITE_OK) return false;
    counter = ChangeCounter(b);
    return true;
}

sqlite3_int64 RealSize(sqlite3_file* real) {
    sqlite3_int64 n = 0;
    return real->pMethods->xFileSize(real, &n) == SQLITE_OK ? n : -1;
}

// The length of the file as a reader sees it: with the committed patch laid over it.
sqlite3_int64 BaseSize(HeldFile* f) { return f->overlay ? f->overlay->size : RealSize(f->real); }

// n bytes at offset of the file as a reader sees it (never the held pages); SQLITE_IOERR_SHORT_READ, the
// rest zeros, past its end.
int ReadBase(HeldFile* f, unsigned char* out, int n, sqlite3_int64 offset) {
    int rc = f->real->pMethods->xRead(f->real, out, n, offset);
    if (!f->overlay || (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)) return rc;
    // The patch grows the file, or writes where it ends: those bytes are the patch's (zeros elsewhere).
    if (rc == SQLITE_IOERR_SHORT_READ) rc = offset + n <= f->overlay->size ? SQLITE_OK : rc;
    for (const auto& r : f->overlay->ranges) {
        const sqlite3_int64 from = std::max<sqlite3_int64>(offset, static_cast<sqlite3_int64>(r.first));
        const sqlite3_int64 to = std::min<sqlite3_int64>(offset + n, static_cast<sqlite3_int64>(r.first + r.second.size()));
        if (from < to)
            std::memcpy(out + (from - offset), r.second.data() + (from - static_cast<sqlite3_int64>(r.first)),
                        static_cast<size_t>(to - from));
    }
    return rc;
}

int Close(sqlite3_file* p) {
    HeldFile* f = Held(p);
    int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    sqlite3_free(f->real);
    delete f->held;
    delete f->mark;
    delete f->overlay;
    f->real = nullptr;
    f->held = nullptr;
    f->mark = nullptr;
    f->overlay = nullptr;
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
    const int rc = ReadBase(f, out, have, offset);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        shortRead = true;
        return SQLITE_OK;
    }
    return rc;
}

// The header's read and write versions (bytes 18 and 19) among the n bytes at offset read from the file:
// 2 there, another program turned the file to write-ahead-log mode after it was opened (a file in that
// mode is turned back before it is opened). The connection cannot read that program's log (its index
// lives in memory shared between the programs writing it), so it is shown the versions of a rollback-
// journal file and reads the file's own pages; the owner is told (walSet).
void ShowAsRollbackFile(HeldFile* f, unsigned char* out, int n, sqlite3_int64 offset) {
    if (offset > 18 || offset + n < 20) return;
    unsigned char* versions = out + (18 - offset);
    if (versions[0] != 2 && versions[1] != 2) return;
    f->held->walSet = true;
    versions[0] = versions[1] = 1;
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
        ShowAsRollbackFile(f, out, n, offset);
        out += n;
        offset += n;
        amount -= n;
    }
    return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

// Whether the page not held at offset reads as the amount bytes of buffer now: the file's own bytes
// there, within the length the connection sees (zeros past it).
bool ReadsAs(HeldFile* f, const void* buffer, int amount, sqlite3_int64 offset) {
    const unsigned char* want = static_cast<const unsigned char*>(buffer);
    unsigned char chunk[512];
    for (int at = 0; at < amount; at += static_cast<int>(sizeof chunk)) {
        const int n = std::min(amount - at, static_cast<int>(sizeof chunk));
        bool shortRead = false;
        if (ReadBelow(f, chunk, n, offset + at, shortRead) != SQLITE_OK || std::memcmp(chunk, want + at, static_cast<size_t>(n)) != 0)
            return false;
    }
    return true;
}

int Write(sqlite3_file* p, const void* buffer, int amount, sqlite3_int64 offset) {
    HeldFile* f = Held(p);
    HeldPages& h = *f->held;
    // The engine writes a database file in whole pages. A page size that changes under held pages (a
    // VACUUM to another page size) is not one this file can hold.
    if (h.pageSize == 0 && h.Count() == 0) h.pageSize = amount;
    if (amount != h.pageSize || offset % amount != 0) return SQLITE_IOERR_WRITE;
    // Written or not, the engine holds its transaction as written to the file from now on.
    h.written = true;
    if (!h.baseKnown) {
        uint32_t counter = 0;
        if (BaseSize(f) >= 28 && !ReadCounter(f, counter)) return SQLITE_IOERR_WRITE;
        h.baseCounter = counter;
        h.baseKnown = true;
    }
    try {
        std::memcpy(h.Hold(offset), buffer, static_cast<size_t>(amount));
    } catch (const std::bad_alloc&) {
        // A page not held that the write leaves as it reads (a rollback writing back the file's own
        // page) needs no holding: the rollback goes on, whatever memory is left.
        if (!ReadsAs(f, buffer, amount, offset)) {
            // Any error from a write makes the engine roll back its whole transaction: every change
            // held since the last commit into these pages, each of which its caller was told went
            // through. A busy write it takes otherwise: a page it would spill stays in its cache, and
            // a commit fails with the transaction kept whole, to be committed again once memory allows.
            h.outOfMemory = true;
            return SQLITE_BUSY;
        }
    }
    const sqlite3_int64 size = h.size >= 0 ? h.size : BaseSize(f);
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
    if (f->overlay) {
        *pSize = f->overlay->size;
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
        f->mark = new (std::nothrow) CReaderMark;
        if (!f->held || !f->mark) rc = SQLITE_NOMEM;
    }
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        sqlite3_free(f->real);
        delete f->held;
        delete f->mark;
        f->real = nullptr;
        f->held = nullptr;
        f->mark = nullptr;
        return rc;
    }
    MarkAndOverlay(f);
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
    // connection it would land in the held pages and leave the file as it is. The owner's save looks for
    // one itself, under the file's lock, and never writes over it. A log is another program's too (see
    // ShowAsRollbackFile).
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
    return f && ReadBase(f, static_cast<unsigned char*>(buffer), length, offset) == SQLITE_OK;
}

sqlite3_int64 UnderlyingSize(sqlite3* db) {
    HeldFile* f = HeldFileOf(db);
    return f ? BaseSize(f) : -1;
}

bool HoldsOverlaidSave(sqlite3* db, const std::string& path) {
    HeldFile* f = HeldFileOf(db);
    if (!f || !f->overlay) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && st.st_size == f->overlay->size;
    std::string bytes;
    for (const auto& r : f->overlay->ranges) {
        if (!same) break;
        bytes.resize(r.second.size());
        same = ::pread(fd, &bytes[0], bytes.size(), static_cast<off_t>(r.first)) == static_cast<ssize_t>(bytes.size()) &&
               bytes == r.second;
    }
    ::close(fd);
    return same;
}

bool ReopenUnderlying(sqlite3* db, bool keepHeld) {
    HeldFile* f = HeldFileOf(db);
    if (!f || f->held->fileLocked || (!keepHeld && !sqlite3_get_autocommit(db))) return false;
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
    MarkAndOverlay(f);
    if (!keepHeld) *f->held = HeldPages();
    return true;
}

void DropOverlay(sqlite3* db) {
    if (HeldFile* f = HeldFileOf(db)) {
        delete f->overlay;
        f->overlay = nullptr;
    }
}

void ForgetHeldPages(sqlite3* db) {
    if (HeldFile* f = HeldFileOf(db)) {
        const bool locked = f->held->fileLocked;
        *f->held = HeldPages();
        f->held->fileLocked = locked;
    }
}

}  // namespace tamsel
