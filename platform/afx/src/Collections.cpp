/*
 * Registers runtime-class information for the collection classes and gives the serializable ones
 * their archive form: a count written with WriteCount, then each element in order. Loading reads
 * the count back first, then the elements. Arrays check a loaded count against the bytes the
 * archive can still supply before they size themselves, while lists and the string map append one
 * element per read. CObList's store path also sizes the archive's object table once and hands
 * objects to PrefetchObject a few elements ahead of writing them.
 */
#include "afx/Collections.h"

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

void SerializeElements(CArchive& ar, CString* pElements, int nCount) {
    // The archive's direction decides, per element, whether each string is written out or read in
    // place into the caller's array.
    for (int i = 0; i < nCount; ++i) {
        if (ar.IsStoring()) ar << pElements[i];
        else ar >> pElements[i];
    }
}

// Multiplies by 33 and adds each byte, so "ab" gives 97, then 97*33+98 = 3299. Bytes are taken
// unsigned so that high characters add a positive value, and a null key hashes to 0.
template <> UINT HashKey<LPCSTR>(LPCSTR key) {
    UINT nHash = 0;
    if (key)
        while (*key) nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*key++);
    return nHash;
}
template <> UINT HashKey<const CString&>(const CString& key) { return HashKey<LPCSTR>(key); }
template <> UINT HashKey<CString>(CString key) { return HashKey<LPCSTR>(key); }

namespace {
// A stored count must not promise more elements than the data can hold (each takes at least
// minBytes), so a corrupt count cannot make the loader allocate without bound.
int CheckedCount(CArchive& ar, ULONGLONG minBytes) {
    DWORD n = ar.ReadCount();
    // A count above 0x7FFFFFFF would turn negative as an int.
    if (n > 0x7FFFFFFF) AfxThrowArchiveException(CArchiveException::badIndex);
    // For example, 1000 elements of at least 2 bytes each need 2000 bytes either buffered or left
    // in the file, or endOfFile is thrown.
    ar.EnsureAvailable(static_cast<ULONGLONG>(n) * minBytes);
    return static_cast<int>(n);
}
}  // namespace

namespace {
// The list forms: the count, then each element; loading appends.
template <class List, class Elem, class Store, class Load>
void SerializeList(CArchive& ar, List& list, Store store, Load load) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(list.GetCount()));
        for (POSITION p = list.GetHeadPosition(); p;) store(list.GetNext(p));
    } else {
        // Lists take no count check: each element is read before it is appended, so a count larger
        // than the data ends in a read error rather than an allocation.
        DWORD n = ar.ReadCount();
        while (n--) list.AddTail(load());
    }
}
}  // namespace

void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // A layer's list writes millions of objects: the archive's look-up of each is started a few
        // objects ahead, and its table sized once.
        const DWORD n = static_cast<DWORD>(GetCount());
        ar.WriteCount(n);
        ar.ExpectObjects(n);
        const int kAhead = 4;
        POSITION ahead = GetHeadPosition();
        // Here the ahead position starts kAhead elements past the head and then moves one element
        // per store, so each object reaches PrefetchObject four elements before it is written.
        for (int k = 0; k < kAhead && ahead; ++k) ar.PrefetchObject(static_cast<CObject*>(GetNext(ahead)));
        for (POSITION p = GetHeadPosition(); p;) {
            if (ahead) ar.PrefetchObject(static_cast<CObject*>(GetNext(ahead)));
            ar << static_cast<CObject*>(GetNext(p));
        }
        return;
    }
    SerializeList<CObList, CObject*>(
        ar, *this, [&](CObject* p) { ar << p; }, [&] { return ar.ReadObject(nullptr); });
}

void CStringList::Serialize(CArchive& ar) {
    SerializeList<CStringList, CString>(
        ar, *this, [&](const CString& s) { ar << s; },
        [&] {
            CString s;
            ar >> s;
            return s;
        });
}

void CObArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetSize()));
        for (int i = 0; i < GetSize(); ++i) ar << GetAt(i);
    } else {
        // Each object takes at least the two bytes of its WORD tag.
        int n = CheckedCount(ar, 2);
        // Sized first so that ReadObject can fill each slot through ElementAt.
        SetSize(n);
        for (int i = 0; i < n; ++i) ElementAt(i) = ar.ReadObject(nullptr);
    }
}

void CByteArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar.WriteCount(static_cast<DWORD>(GetSize()));
    else SetSize(CheckedCount(ar, 1));
    // On load, the size has already been set just above, so GetData and GetSize cover the elements
    // about to be read.
    SerializeElements<BYTE>(ar, GetData(), GetSize());
}

void CWordArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar.WriteCount(static_cast<DWORD>(GetSize()));
    else SetSize(CheckedCount(ar, 2));
    SerializeElements<WORD>(ar, GetData(), GetSize());
}

void CDWordArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar.WriteCount(static_cast<DWORD>(GetSize()));
    else SetSize(CheckedCount(ar, 4));
    SerializeElements<DWORD>(ar, GetData(), GetSize());
}

void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar.WriteCount(static_cast<DWORD>(GetSize()));
    else SetSize(CheckedCount(ar, 1));
    SerializeElements(ar, GetData(), GetSize());
}

void CMapStringToString::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetCount()));
        for (POSITION p = GetStartPosition(); p;) {
            CString k, v;
            GetNextAssoc(p, k, v);
            ar << k << v;
        }
    } else {
        DWORD n = ar.ReadCount();
        while (n--) {
            CString k, v;
            ar >> k >> v;
            // A repeated key overwrites the earlier value, so the map can end up with fewer
            // entries than the stored count.
            SetAt(k, v);
        }
    }
}
