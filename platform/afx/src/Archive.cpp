#include "afx/Archive.h"

#include "afx/File.h"
#include "LineReader.h"
#include "win32/codepage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace afx;

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* /*lpBuf*/)
    : m_pFile(pFile),
      m_bLoading((nMode & load) != 0),
      m_bNoFlushOnDelete((nMode & bNoFlushOnDelete) != 0),
      m_buf(static_cast<size_t>(std::max(nBufSize, 512))) {
    if (m_bLoading) m_loadArray.resize(1);  // index 0 is NULL
}

CArchive::~CArchive() {
    if (m_pFile && !m_bLoading && !m_bNoFlushOnDelete) {
        try {
            Flush();
        } catch (...) {
            // A destructor must not throw; the caller who wanted to know called Close.
        }
    }
}

void CArchive::Throw(int cause) const {
    CString name;
    if (m_pFile) name = m_pFile->GetFilePath();
    AfxThrowArchiveException(cause, name.IsEmpty() ? nullptr : static_cast<LPCTSTR>(name));
}

void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

void CArchive::Flush() {
    if (!m_pFile) return;
    if (m_bLoading) {
        // Give back what was buffered but not read, so the file position is where reading stopped.
        UINT unread = m_nBufLen - m_nBufPos;
        if (unread) m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
        m_nBufBase += m_nBufPos;
        m_nBufPos = m_nBufLen = 0;
    } else if (m_nBufLen) {
        m_pFile->Write(m_buf.data(), m_nBufLen);
        m_nBufLen = 0;
    }
}

void CArchive::FillBuffer() {
    if (!m_pFile) Throw(CArchiveException::endOfFile);
    m_nBufBase += m_nBufPos;
    m_nBufPos = 0;
    m_nBufLen = m_pFile->Read(m_buf.data(), static_cast<UINT>(m_buf.size()));
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!m_bLoading) Throw(CArchiveException::writeOnly);
    BYTE* dst = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_nBufPos >= m_nBufLen) {
            FillBuffer();
            if (m_nBufLen == 0) break;
        }
        UINT n = std::min(nMax - done, m_nBufLen - m_nBufPos);
        std::memcpy(dst + done, m_buf.data() + m_nBufPos, n);
        m_nBufPos += n;
        done += n;
    }
    return done;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (m_bLoading) Throw(CArchiveException::readOnly);
    if (!m_pFile) Throw(CArchiveException::genericException);
    const BYTE* src = static_cast<const BYTE*>(lpBuf);
    while (nMax > 0) {
        if (m_nBufLen == m_buf.size()) {
            m_pFile->Write(m_buf.data(), m_nBufLen);
            m_nBufLen = 0;
        }
        UINT n = std::min(nMax, static_cast<UINT>(m_buf.size()) - m_nBufLen);
        std::memcpy(m_buf.data() + m_nBufLen, src, n);
        m_nBufLen += n;
        src += n;
        nMax -= n;
    }
}

CArchive& CArchive::WriteRawSlow(const void* p, UINT n) {
    Write(p, n);
    return *this;
}

CArchive& CArchive::ReadRawSlow(void* p, UINT n) {
    if (Read(p, n) != n) Throw(CArchiveException::endOfFile);
    return *this;
}

void CArchive::EnsureAvailable(ULONGLONG nBytes) {
    if (!m_bLoading) return;
    ULONGLONG buffered = m_nBufLen - m_nBufPos;
    if (nBytes <= buffered) return;
    if (!m_pFile) Throw(CArchiveException::endOfFile);
    ULONGLONG len, pos;
    try {
        len = m_pFile->GetLength();
        pos = m_pFile->GetPosition();
    } catch (CException&) {
        return;  // a stream of unknown length: reading will find the end
    }
    ULONGLONG left = len > pos ? len - pos : 0;
    if (buffered + left < nBytes) Throw(CArchiveException::endOfFile);
}

// ---------------------------------------------------------------------------------------------
// Strings

CArchive& CArchive::operator<<(const CString& s) {
    DWORD n = static_cast<DWORD>(s.GetLength());
    if (n < 255) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
    }
    Write(static_cast<LPCTSTR>(s), n);
    return *this;
}

DWORD CArchive::ReadStringLength(bool& wide) {
    wide = false;
    for (;;) {
        BYTE b;
        *this >> b;
        if (b < 0xFF) return b;
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            if (wide) Throw(CArchiveException::badIndex);  // the wide mark comes only once
            wide = true;
            continue;
        }
        if (w < 0xFFFF) return w;
        DWORD dw;
        *this >> dw;
        return dw;
    }
}

CArchive& CArchive::operator>>(CString& s) {
    bool wide;
    DWORD n = ReadStringLength(wide);
    // A name or a face name of a layer file: already in the buffer, taken from there in one copy.
    if (!wide && m_bLoading && m_nBufPos <= m_nBufLen && m_nBufLen - m_nBufPos >= n) {
        s = CString(reinterpret_cast<const char*>(m_buf.data() + m_nBufPos), static_cast<int>(n));
        m_nBufPos += n;
        return *this;
    }
    ULONGLONG bytes = wide ? static_cast<ULONGLONG>(n) * 2 : n;
    // Read in bounded steps, so a corrupt length on a stream of unknown size cannot allocate at once
    // more than the data really holds. A string of one step is read as it is: a short file ends the read
    // with the same error, and asking the file its length and position costs two system calls, which a
    // name lying across the end of the buffer would otherwise pay.
    const ULONGLONG kStep = 1 << 16;
    if (bytes > kStep) EnsureAvailable(bytes);
    std::string data;
    while (data.size() < bytes) {
        size_t step = static_cast<size_t>(std::min<ULONGLONG>(kStep, bytes - data.size()));
        size_t old = data.size();
        data.resize(old + step);
        ReadRaw(&data[old], static_cast<UINT>(step));
    }
    if (wide) {
        std::u16string u(n, u'\0');
        std::memcpy(&u[0], data.data(), bytes);
        s = CString(win32::Utf16ToGbk(u));
    } else {
        s = CString(data);
    }
    return *this;
}

void CArchive::WriteString(LPCTSTR lpsz) {
    if (lpsz) Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

BOOL CArchive::ReadString(CString& rString) {
    return afx::ReadTextLine([this](char& c) { return Read(&c, 1) == 1; }, true, rString);
}

// ---------------------------------------------------------------------------------------------
// Counts and objects

void CArchive::WriteCount(DWORD dwCount) {
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
    } else {
        *this << static_cast<WORD>(0xFFFF) << dwCount;
    }
}

DWORD CArchive::ReadCount() {
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD dw;
    *this >> dw;
    return dw;
}

void CArchive::WriteObjectTag(DWORD index, bool isClass) {
    if (index < wBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (wClassTag | index) : index);
    } else {
        *this << wBigObjectTag << (isClass ? (dwBigClassTag | index) : index);
    }
}

// The hash is Fibonacci hashing of the address: objects allocated one after another differ in a few
// middle bits, which the multiplication spreads over the high bits that choose the cell.
const DWORD* CArchive::StoreMap::Find(const void* p) const {
    if (m_nUsed == 0) return nullptr;
    const uint64_t h = Hash(p);
    const uint32_t low = static_cast<uint32_t>(h), high = static_cast<uint32_t>(h >> 32);
    const size_t mask = m_cells.size() - 1;
    for (size_t i = static_cast<size_t>(h >> m_nShift);; i = (i + 1) & mask) {
        const Cell& c = m_cells[i];
        if (c.low == low && c.high == high) return &c.index;
        if (!c.low && !c.high) return nullptr;
    }
}

void CArchive::StoreMap::Insert(const void* p, DWORD index) {
    // At most three quarters full, so that a probe meets a free cell soon.
    if ((m_nUsed + 1) * 4 > m_cells.size() * 3) Rehash(m_cells.empty() ? 64 : m_cells.size() * 2);
    const uint64_t h = Hash(p);
    const size_t mask = m_cells.size() - 1;
    size_t i = static_cast<size_t>(h >> m_nShift);
    while (m_cells[i].low || m_cells[i].high) i = (i + 1) & mask;
    m_cells[i] = Cell{static_cast<uint32_t>(h), static_cast<uint32_t>(h >> 32), index};
    ++m_nUsed;
}

void CArchive::StoreMap::Reserve(size_t n) {
    const size_t want = m_nUsed + n;
    size_t cells = m_cells.empty() ? 64 : m_cells.size();
    while (want * 4 > cells * 3) cells *= 2;
    if (cells != m_cells.size()) Rehash(cells);
}

namespace {

// Gives v n items of `fill`. A block of 4 MB or more asks for huge pages before its first touch: a large
// save looks objects up all over the table, and one TLB entry then covers 2 MB instead of 4 KB. Advice
// only; the kernel may refuse it.
template <class T>
void Allot(std::vector<T>& v, size_t n, T fill) {
    v.reserve(n);
    const size_t bytes = n * sizeof(T);
    if (bytes >= (size_t(4) << 20)) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(v.data()), page = 4096;
        const uintptr_t start = (at + page - 1) & ~(page - 1), end = (at + bytes) & ~(page - 1);
        if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    v.resize(n, fill);
}

}  // namespace

// A large table is one block of memory the size of its save. Freed, the heap hands it back to the system,
// and the next save's table would be fresh memory again, each page faulted in on first touch: a fault a
// page costs more than the page's writes. So the thread keeps the largest table of 256 KB to 16 MB (up to
// 2^20 cells, some 780,000 objects) that is let go, for the next large table to clear and use; a larger
// one is rare and goes, and a small table never takes it.
namespace {
const size_t kSpareFrom = size_t(256) << 10, kSpareUpTo = size_t(16) << 20;
// Set when the thread's spare is destroyed at its exit: an archive that outlives it (one destroyed with
// the program's statics) keeps nothing.
thread_local bool t_spareGone = false;
}  // namespace

std::vector<CArchive::StoreMap::Cell>* CArchive::StoreMap::Spare() {
    struct Holder {
        std::vector<Cell> cells;
        ~Holder() { t_spareGone = true; }
    };
    thread_local Holder spare;
    return t_spareGone ? nullptr : &spare.cells;
}

void CArchive::StoreMap::Keep(std::vector<Cell>& cells) {
    const size_t bytes = cells.capacity() * sizeof(Cell);
    if (bytes < kSpareFrom || bytes > kSpareUpTo) return;
    std::vector<Cell>* spare = Spare();
    if (spare && cells.capacity() > spare->capacity()) spare->swap(cells);
}

CArchive::StoreMap::~StoreMap() { Keep(m_cells); }

void CArchive::StoreMap::Rehash(size_t cells) {
    std::vector<Cell> old;
    std::vector<Cell>* spare = cells * sizeof(Cell) >= kSpareFrom ? Spare() : nullptr;
    if (spare && spare->capacity() >= cells) {
        old.swap(*spare);
        old.assign(cells, Cell{0, 0, 0});
    } else {
        Allot<Cell>(old, cells, Cell{0, 0, 0});
    }
    m_cells.swap(old);
    m_nShift = 64;
    for (size_t n = cells; n > 1; n >>= 1) --m_nShift;
    const size_t mask = cells - 1;
    for (const Cell& c : old) {
        if (!c.low && !c.high) continue;
        const uint64_t h = (static_cast<uint64_t>(c.high) << 32) | c.low;
        size_t i = static_cast<size_t>(h >> m_nShift);
        while (m_cells[i].low || m_cells[i].high) i = (i + 1) & mask;
        m_cells[i] = c;
    }
    Keep(old);
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    if (!IsStoring()) Throw(CArchiveException::writeOnly);
    if (!pClassRef || !pClassRef->IsSerializable()) Throw(CArchiveException::badClass);
    if (const DWORD* index = m_storeMap.Find(pClassRef)) {
        WriteObjectTag(*index, true);
        return;
    }
    WORD len = static_cast<WORD>(std::strlen(pClassRef->m_lpszClassName));
    *this << wNewClassTag << static_cast<WORD>(pClassRef->m_wSchema) << len;
    Write(pClassRef->m_lpszClassName, len);
    if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
    m_storeMap.Insert(pClassRef, m_nMapCount++);
}

void CArchive::WriteObject(const CObject* pOb) {
    if (!IsStoring()) Throw(CArchiveException::writeOnly);
    if (!pOb) {
        *this << wNullTag;
        return;
    }
    if (const DWORD* index = m_storeMap.Find(pOb)) {
        WriteObjectTag(*index, false);
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
    m_storeMap.Insert(pOb, m_nMapCount++);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
    if (!IsLoading()) Throw(CArchiveException::readOnly);
    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    if (wTag == wBigObjectTag) {
        *this >> obTag;
    } else {
        obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
    }
    if (!(obTag & dwBigClassTag)) {
        if (pObTag) *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* cls;
    UINT schema;
    if (wTag == wNewClassTag) {
        WORD wSchema, len;
        *this >> wSchema >> len;
        if (len == 0 || len > nMaxClassNameLength) Throw(CArchiveException::badClass);
        char name[nMaxClassNameLength + 1];
        ReadRaw(name, len);
        name[len] = '\0';
        cls = CRuntimeClass::FromName(name);
        if (!cls || !cls->IsSerializable()) Throw(CArchiveException::badClass);
        if (!(cls->m_wSchema & VERSIONABLE_SCHEMA) && static_cast<WORD>(cls->m_wSchema) != wSchema)
            Throw(CArchiveException::badSchema);
        if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
        LoadEntry e;
        e.pClass = cls;
        e.nSchema = wSchema;
        m_loadArray.push_back(e);
        ++m_nMapCount;
        schema = wSchema;
    } else {
        DWORD idx = obTag & ~dwBigClassTag;
        if (idx == 0 || idx >= m_nMapCount || !m_loadArray[idx].pClass) Throw(CArchiveException::badIndex);
        cls = m_loadArray[idx].pClass;
        schema = m_loadArray[idx].nSchema;
    }
    if (pClassRefRequested && !cls->IsDerivedFrom(pClassRefRequested)) Throw(CArchiveException::badClass);
    if (pSchema) *pSchema = schema;
    if (pObTag) *pObTag = obTag;
    return cls;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring()) WriteClass(pClassRef);
    else ReadClass(pClassRef);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    return ReadObjectImpl(pClassRefRequested, false);
}

void CArchive::ExpectObjects(DWORD n) {
    if (!m_bLoading) {
        m_storeMap.Reserve(n);
        return;
    }
    // Grown as push_back would grow it, so that many small hints cost no more than none; the objects'
    // classes take entries of their own as they first come, a few dozen at most in a layer.
    const size_t wanted = m_loadArray.size() + std::min<size_t>(n, size_t(1) << 20) + 64;
    if (wanted > m_loadArray.capacity()) m_loadArray.reserve(std::max(wanted, 2 * m_loadArray.capacity()));
}

CObject* CArchive::ReadOwnedObject(const CRuntimeClass* pClassRefRequested) {
    return ReadObjectImpl(pClassRefRequested, true);
}

CObject* CArchive::ReadObjectImpl(const CRuntimeClass* pClassRefRequested, bool owned) {
    UINT schema = 0;
    DWORD obTag = 0;
    CRuntimeClass* cls = ReadClass(pClassRefRequested, &schema, &obTag);
    if (!cls) {
        if (obTag == 0) return nullptr;
        if (owned) Throw(CArchiveException::badIndex);
        if (obTag >= m_nMapCount || !m_loadArray[obTag].pObject) Throw(CArchiveException::badIndex);
        CObject* p = m_loadArray[obTag].pObject;
        if (pClassRefRequested && !p->IsKindOf(pClassRefRequested)) Throw(CArchiveException::badClass);
        return p;
    }

    if (m_nDepth >= kMaxReadDepth) Throw(CArchiveException::badIndex);
    CObject* p = cls->m_pfnCreateToLoad ? cls->m_pfnCreateToLoad() : cls->CreateObject();
    if (!p) Throw(CArchiveException::badClass);
    if (m_nMapCount >= nMaxMapCount) {
        delete p;
        Throw(CArchiveException::badIndex);
    }
    DWORD index = m_nMapCount++;
    // Written straight into its place: an entry made on the stack and copied in is read back as one
    // wide load across its separate stores, which waits until every store before it (the new object's,
    // missing the cache) has left the core.
    m_loadArray.emplace_back();
    m_loadArray.back().pObject = p;

    UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    ++m_nDepth;
    try {
        p->Serialize(*this);
    } catch (...) {
        // The half-read object is not reachable from anything the caller holds: free it here so a
        // corrupt file leaks nothing, and make later references to it invalid.
        --m_nDepth;
        m_nObjectSchema = savedSchema;
        m_loadArray[index].pObject = nullptr;
        delete p;
        throw;
    }
    --m_nDepth;
    m_nObjectSchema = savedSchema;
    return p;
}

void CArchive::MapObject(const CObject* pOb) {
    if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
    if (IsStoring()) {
        if (pOb && !m_storeMap.Find(pOb)) m_storeMap.Insert(pOb, m_nMapCount++);
    } else {
        LoadEntry e;
        e.pObject = const_cast<CObject*>(pOb);
        m_loadArray.push_back(e);
        ++m_nMapCount;
    }
}

UINT CArchive::GetObjectSchema() {
    UINT s = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return s;
}

void CArchive::SetMapCountForTest(DWORD nNextIndex) {
    if (nNextIndex <= m_nMapCount) return;
    if (IsLoading()) m_loadArray.resize(nNextIndex);
    m_nMapCount = nNextIndex;
}
