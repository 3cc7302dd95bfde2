/*
 * Stores a symbol's attribute overrides as a mask plus a list of items kept in a hand-managed
 * block. An empty list stands for the nine fixed slots unset; Materialize turns it into real items
 * only when something is written, and the fixed slot with ID i is then always at index i. The
 * getters answer unset values straight from kFixedNames for the empty list. Serialize writes
 * fixed-only records directly and builds records with added items in memory first. On load it
 * takes fast paths for the cleared ten bytes and for plain fixed-slot bodies before falling back
 * to a general archive reader. A load assembles a separate record and takes it over only after
 * everything has been read, so a throw leaves this record cleared.
 */
#include "quenby/SymbolAttrib.h"

#include <algorithm>
#include <cstring>
#include <utility>

IMPLEMENT_SERIAL(CSymbolAttrib, CObject, 1)

namespace {

const WORD kRecordVersion = 1;
// Fixed-slot names are reported for an empty list and copied in by Materialize; loading never
// reads these names from the file.
const char* const kFixedNames[VM_SYM_FIXED_ITEMS] = {"项0", "颜色", "项2", "项3", "线宽", "项5", "项6", "项7", "项8"};
// This is the limit of the WORD counts, and AddAttribItem refuses to go past it.
const DWORD kMaxItems = 0xFFFF;

}  // namespace

CSymbolAttrib::CSymbolAttrib() : m_wMask(0) { Clear(); }

// The member initializers give capacity 0 and a NULL block, so CopyItems allocates exactly the
// source's count.
CSymbolAttrib::CSymbolAttrib(const CSymbolAttrib& src) : CObject(), m_wMask(src.m_wMask) { CopyItems(src); }

CSymbolAttrib& CSymbolAttrib::operator=(const CSymbolAttrib& src) {
    if (this == &src) return *this;
    m_wMask = src.m_wMask;
    CopyItems(src);
    return *this;
}

CSymbolAttrib::~CSymbolAttrib() { ReleaseItems(); }

void CSymbolAttrib::Reserve(size_t n) {
    if (n <= m_nCapacity) return;
    // The block must hold at most 65535 items because m_nCapacity is a WORD; Append caps its
    // request to keep this.
    Item* block = new Item[n];
    // Moving the items empties the old strings before the old block is deleted.
    for (WORD i = 0; i < m_nItems; ++i) block[i] = std::move(m_pItems[i]);
    delete[] m_pItems;
    m_pItems = block;
    m_nCapacity = static_cast<WORD>(n);
}

void CSymbolAttrib::Append(const Item& item) {
    // Capacity grows 0 → 9 → 18 → 36 and so on, capped at 65535. For example, a capacity of 40000
    // becomes min(65535, 80000) = 65535.
    if (m_nItems == m_nCapacity) Reserve(std::min<size_t>(kMaxItems, std::max<size_t>(VM_SYM_FIXED_ITEMS, 2u * m_nCapacity)));
    m_pItems[m_nItems++] = item;
}

void CSymbolAttrib::ReleaseItems() {
    delete[] m_pItems;
    m_pItems = nullptr;
    m_nItems = m_nCapacity = 0;
}

void CSymbolAttrib::CopyItems(const CSymbolAttrib& src) {
    // An existing block is reused when it is big enough. Copying an empty source releases the
    // block, so the copy is as small as a cleared record.
    if (src.m_nItems == 0 || src.m_nItems > m_nCapacity) {
        ReleaseItems();
        Reserve(src.m_nItems);
    }
    for (WORD i = 0; i < src.m_nItems; ++i) m_pItems[i] = src.m_pItems[i];
    // Slots past the count keep their strings until overwritten; they are never read.
    m_nItems = src.m_nItems;
}

void CSymbolAttrib::SwapItems(CSymbolAttrib& other) {
    // The mask is not swapped; callers set it themselves.
    std::swap(m_nItems, other.m_nItems);
    std::swap(m_nCapacity, other.m_nCapacity);
    std::swap(m_pItems, other.m_pItems);
}

void CSymbolAttrib::Clear() {
    m_wMask = 0;
    ReleaseItems();
}

void CSymbolAttrib::Materialize() {
    // This runs only on an empty list. Afterwards m_nItems is at least 9 and slot i sits at index
    // i with ID i, which GetColorOverride and the loaders index by directly.
    if (m_nItems != 0) return;
    Reserve(VM_SYM_FIXED_ITEMS);
    for (DWORD i = 0; i < VM_SYM_FIXED_ITEMS; ++i) {
        Item item;
        item.strName = kFixedNames[i];
        item.dwID = i;
        item.value.wType = VM_SYM_NONE;
        item.value.lValue = 0;
        Append(item);
    }
}

WORD CSymbolAttrib::SetAttribMask(WORD wMask) {
    WORD previous = m_wMask;
    m_wMask = wMask;
    return previous;
}

LONG CSymbolAttrib::GetItemCount() const {
    // An empty list still reports the nine fixed slots.
    return m_nItems == 0 ? VM_SYM_FIXED_ITEMS : static_cast<LONG>(m_nItems);
}

int CSymbolAttrib::FindID(DWORD dwID) const {
    // For an empty list, IDs 0 to 8 map to their own index and any other ID is absent.
    if (m_nItems == 0) return dwID < VM_SYM_FIXED_ITEMS ? static_cast<int>(dwID) : -1;
    for (size_t i = 0; i < m_nItems; ++i)
        if (m_pItems[i].dwID == dwID) return static_cast<int>(i);
    return -1;
}

LONG CSymbolAttrib::GetAttribItem(LONG nIndex, CString& strName, tagVM_SYM_VARIANT& value) const {
    if (nIndex < 0 || nIndex >= GetItemCount()) return VM_SYM_BAD_INDEX;
    if (m_nItems == 0) {
        strName = kFixedNames[nIndex];
        value.wType = VM_SYM_NONE;
        value.lValue = 0;
        return VM_SYM_OK;
    }
    strName = m_pItems[nIndex].strName;
    value = m_pItems[nIndex].value;
    return VM_SYM_OK;
}

LONG CSymbolAttrib::GetAttribItemByID(DWORD dwID, CString& strName, tagVM_SYM_VARIANT& value) const {
    int i = FindID(dwID);
    if (i < 0) return VM_SYM_NO_ID;
    return GetAttribItem(i, strName, value);
}

DWORD CSymbolAttrib::GetAttribItemID(LONG nIndex) const {
    if (nIndex < 0 || nIndex >= GetItemCount()) return 0xFFFFFFFFu;
    return m_nItems == 0 ? static_cast<DWORD>(nIndex) : m_pItems[nIndex].dwID;
}

LONG CSymbolAttrib::SetAttribItem(LONG nIndex, const tagVM_SYM_VARIANT& value) {
    if (nIndex < 0 || nIndex >= GetItemCount()) return VM_SYM_BAD_INDEX;
    // The bound check above used the count of 9, so after Materialize any index that passed is
    // valid.
    Materialize();
    m_pItems[nIndex].value = value;
    return VM_SYM_OK;
}

LONG CSymbolAttrib::SetAttribItemByID(DWORD dwID, const tagVM_SYM_VARIANT& value) {
    int i = FindID(dwID);
    if (i < 0) return VM_SYM_NO_ID;
    return SetAttribItem(i, value);
}

LONG CSymbolAttrib::AddAttribItem(const CString& strName, DWORD dwID, const tagVM_SYM_VARIANT& value) {
    // Even on an empty list, FindID reports IDs 0 to 8 as present, so the fixed IDs are refused
    // without allocating.
    if (FindID(dwID) >= 0) return VM_SYM_ID_EXISTS;
    if (m_nItems >= kMaxItems) return VM_SYM_FULL;
    Materialize();
    Item item;
    item.strName = strName;
    item.dwID = dwID;
    item.value = value;
    Append(item);
    return VM_SYM_OK;
}

BOOL CSymbolAttrib::GetColorOverride(COLORREF& cr) const {
    // An empty list means every slot is unset, so there is no override. Once materialized, indices
    // 1 and 4 always exist.
    if (m_nItems == 0) return FALSE;
    const tagVM_SYM_VARIANT& v = m_pItems[VM_SYM_ITEM_COLOR].value;
    if (!(m_wMask & VM_SYM_MASK_COLOR) || v.wType != VM_SYM_COLOR) return FALSE;
    cr = v.crValue;
    return TRUE;
}

BOOL CSymbolAttrib::GetWidthOverride(LONG& width) const {
    if (m_nItems == 0) return FALSE;
    const tagVM_SYM_VARIANT& v = m_pItems[VM_SYM_ITEM_WIDTH].value;
    if (!(m_wMask & VM_SYM_MASK_WIDTH) || v.wType != VM_SYM_INTEGER) return FALSE;
    width = v.lValue;
    return TRUE;
}

namespace {

// Little-endian reads from a record body already in memory.
WORD BodyWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// Bytes are combined explicitly, so the little-endian record reads the same on any host.
DWORD BodyDword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

}  // namespace

void CSymbolAttrib::Serialize(CArchive& ar) {
    const size_t kItemBytes = 11;  // DWORD id, WORD type, DWORD value, an empty name's length byte
    if (ar.IsStoring()) {
        // Here m_nItems is either 0 (Items yields nothing, so stored is 0) or exactly the fixed
        // slots. For example, one set slot gives a length of 6 + 11 = 17, and mask 0 with nothing
        // set gives the cleared ten bytes.
        if (m_nItems <= VM_SYM_FIXED_ITEMS) {
            // Only fixed slots, whose names are never stored: the body is written as it goes, with the
            // same bytes a separate body archive would give, and nothing allocated per object.
            WORD stored = 0;
            for (const Item& item : Items())
                if (item.value.wType != VM_SYM_NONE) ++stored;
            ar << static_cast<DWORD>(6 + stored * kItemBytes) << kRecordVersion << m_wMask << stored;
            for (const Item& item : Items()) {
                if (item.value.wType == VM_SYM_NONE) continue;
                // The zero byte stands where the archive writes an empty name's length, so these
                // bytes match the general path.
                ar << item.dwID << item.value.wType << static_cast<DWORD>(item.value.lValue) << static_cast<BYTE>(0);
            }
            return;
        }
        // Added items carry names of any length, so the body is built in memory first to learn the
        // length that precedes it.
        CMemFile body;
        {
            CArchive out(&body, CArchive::store);
            WORD stored = 0;
            for (size_t i = 0; i < m_nItems; ++i)
                if (i >= VM_SYM_FIXED_ITEMS || m_pItems[i].value.wType != VM_SYM_NONE) ++stored;
            out << kRecordVersion << m_wMask << stored;
            for (size_t i = 0; i < m_nItems; ++i) {
                const Item& item = m_pItems[i];
                const bool fixed = i < VM_SYM_FIXED_ITEMS;
                if (fixed && item.value.wType == VM_SYM_NONE) continue;
                out << item.dwID << item.value.wType << static_cast<DWORD>(item.value.lValue);
                out << (fixed ? CString() : item.strName);
            }
            // Closing flushes the inner archive into body before its bytes are read.
            out.Close();
        }
        const std::vector<BYTE>& bytes = body.Data();
        ar << static_cast<DWORD>(bytes.size());
        if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }

    // The cleared record, what nearly every object stores, is recognised by its ten bytes.
    if (SkipCleared(ar)) {
        Clear();
        return;
    }
    // Clearing first means any exception below leaves the record cleared.
    Clear();
    DWORD length;
    ar >> length;
    // A body of fixed slots only fits the small buffer; anything longer goes through the heap, once the
    // file has shown it holds that much (a short file ends the small read with the same error, without
    // the two system calls that asking the file's length and position takes).
    BYTE small[6 + VM_SYM_FIXED_ITEMS * 11];
    std::vector<BYTE> large;
    BYTE* bytes = small;
    if (length > sizeof small) {
        ar.EnsureAvailable(length);
        large.resize(length);
        bytes = large.data();
    }
    // A short read ends the load with endOfFile.
    if (length && ar.Read(bytes, length) != length) AfxThrowArchiveException(CArchiveException::endOfFile);

    // The common record, fixed slots with empty names, is read straight from the bytes.
    if (length >= 6) {
        const WORD version = BodyWord(bytes), count = BodyWord(bytes + 4);
        const size_t end = 6 + static_cast<size_t>(count) * kItemBytes;
        // The fast path needs version 1, a length exactly equal to the items' size, every ID below
        // 9, and an empty name in each item. Anything else goes to the general reader.
        bool plain = version == kRecordVersion && end == length;
        for (size_t at = 6; plain && at < end; at += kItemBytes)
            plain = BodyDword(bytes + at) < VM_SYM_FIXED_ITEMS && bytes[at + 10] == 0;
        if (plain) {
            CSymbolAttrib loaded;
            loaded.m_wMask = BodyWord(bytes + 2);
            for (size_t at = 6; at < end; at += kItemBytes) {
                tagVM_SYM_VARIANT v;
                v.wType = BodyWord(bytes + at + 4);
                v.lValue = static_cast<LONG>(BodyDword(bytes + at + 6));
                // Unset zero items met before any set one keep the list empty. A body of all such
                // items therefore loads as unallocated as a cleared record.
                if (v.wType == VM_SYM_NONE && v.lValue == 0 && loaded.m_nItems == 0) continue;  // as unset
                loaded.Materialize();
                loaded.m_pItems[BodyDword(bytes + at)].value = v;
            }
            m_wMask = loaded.m_wMask;
            // The swap takes over loaded's block, and this record's released state leaves with
            // loaded.
            SwapItems(loaded);
            return;
        }
    }

    CSymbolAttrib loaded;
    // Reading past the body's end makes the inner archive throw, which covers items that overrun
    // the length.
    CMemFile body(bytes, length);
    CArchive in(&body, CArchive::load);
    WORD version, mask, count;
    in >> version >> mask >> count;
    if (version == 0) AfxThrowArchiveException(CArchiveException::badSchema);
    loaded.m_wMask = mask;
    for (WORD n = 0; n < count; ++n) {
        DWORD id, value;
        WORD type;
        CString name;
        in >> id >> type >> value >> name;
        tagVM_SYM_VARIANT v;
        v.wType = type;
        v.lValue = static_cast<LONG>(value);
        if (id < VM_SYM_FIXED_ITEMS) {
            loaded.Materialize();
            // A repeated fixed ID overwrites the earlier value; a repeated added ID fails in
            // AddAttribItem and throws.
            loaded.m_pItems[id].value = v;
        } else if (loaded.AddAttribItem(name, id, v) != VM_SYM_OK) {
            AfxThrowArchiveException(CArchiveException::genericException);
        }
    }
    // Version 1 ends here; later versions append fields that this reader skips.
    if (version == kRecordVersion && !(in.IsBufferEmpty() && body.GetPosition() == body.GetLength()))
        AfxThrowArchiveException(CArchiveException::genericException);
    *this = loaded;
}
