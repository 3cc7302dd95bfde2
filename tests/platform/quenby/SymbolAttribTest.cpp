// The symbol attribute record: items by index and ID, the mask, and its archive bytes.
#include <quenby/SymbolAttrib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

// The archive must be closed inside the inner scope so its buffered bytes reach the file before
// Data() copies them.
Bytes Store(CSymbolAttrib& a) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        a.Serialize(ar);
        ar.Close();
    }
    return file.Data();
}

// The archive reads straight from the given bytes. Any CArchiveException that Serialize throws
// passes up to the caller, where EXPECT_THROW catches it.
void Load(CSymbolAttrib& a, const Bytes& data) {
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    CArchive ar(&file, CArchive::load);
    a.Serialize(ar);
}

tagVM_SYM_VARIANT Int(LONG v) {
    tagVM_SYM_VARIANT x;
    x.wType = VM_SYM_INTEGER;
    x.lValue = v;
    return x;
}

tagVM_SYM_VARIANT Colour(COLORREF c) {
    tagVM_SYM_VARIANT x;
    x.wType = VM_SYM_COLOR;
    x.crValue = c;
    return x;
}

// Little-endian fields, written by hand.
struct Builder {
    Bytes b;
    Builder& w(WORD v) { return raw(&v, 2); }
    Builder& dw(DWORD v) { return raw(&v, 4); }
    Builder& str(const std::string& s) {
        b.push_back(static_cast<BYTE>(s.size()));
        return raw(s.data(), s.size());
    }
    Builder& raw(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
        return *this;
    }
};

// A record: the length of the body, then the body.
Bytes Record(const Bytes& body) {
    Builder r;
    r.dw(static_cast<DWORD>(body.size()));
    r.b.insert(r.b.end(), body.begin(), body.end());
    return r.b;
}

}  // namespace

TEST(SymbolAttrib, AClearedRecordHasNineUnsetSlots) {
    CSymbolAttrib a;
    EXPECT_EQ(a.GetItemCount(), 9);
    EXPECT_EQ(a.GetAttribMask(), 0);
    for (LONG i = 0; i < 9; ++i) {
        CString name;
        // v starts as an integer, which proves GetAttribItem overwrote its type with VM_SYM_NONE.
        tagVM_SYM_VARIANT v = Int(7);
        EXPECT_EQ(a.GetAttribItem(i, name, v), VM_SYM_OK);
        EXPECT_EQ(v.wType, VM_SYM_NONE);
        EXPECT_EQ(a.GetAttribItemID(i), static_cast<DWORD>(i));
    }
    CString name;
    tagVM_SYM_VARIANT v;
    a.GetAttribItem(VM_SYM_ITEM_COLOR, name, v);
    EXPECT_EQ(name, CString("颜色"));
    a.GetAttribItem(VM_SYM_ITEM_WIDTH, name, v);
    EXPECT_EQ(name, CString("线宽"));
    // The cleared record is length 6, then version 1, mask 0 and item count 0. Unset slots are not
    // written.
    EXPECT_EQ(Store(a), (Bytes{0x06, 0, 0, 0, 0x01, 0, 0, 0, 0, 0}));
}

TEST(SymbolAttrib, ItemsByIndexAndByID) {
    CSymbolAttrib a;
    EXPECT_EQ(a.SetAttribItem(VM_SYM_ITEM_COLOR, Colour(0x8C3232)), VM_SYM_OK);
    EXPECT_EQ(a.SetAttribItemByID(VM_SYM_ITEM_WIDTH, Int(25)), VM_SYM_OK);
    EXPECT_EQ(a.AddAttribItem("间距", 100, Int(-5)), VM_SYM_OK);
    // The count of 10 is the nine slots plus the one item added.
    EXPECT_EQ(a.GetItemCount(), 10);
    EXPECT_EQ(a.GetAttribItemID(9), 100u);

    struct Bad {
        LONG result, expected;
    } bad[] = {
        {a.AddAttribItem("again", 100, Int(1)), VM_SYM_ID_EXISTS},
        {a.AddAttribItem("slot", 4, Int(1)), VM_SYM_ID_EXISTS},
        {a.SetAttribItem(10, Int(1)), VM_SYM_BAD_INDEX},
        {a.SetAttribItem(-1, Int(1)), VM_SYM_BAD_INDEX},
        {a.SetAttribItemByID(101, Int(1)), VM_SYM_NO_ID},
    };
    for (const Bad& b : bad) EXPECT_EQ(b.result, b.expected);
    // An index past the end has no ID and gives 0xFFFFFFFF.
    EXPECT_EQ(a.GetAttribItemID(10), 0xFFFFFFFFu);

    CString name = "kept";
    tagVM_SYM_VARIANT v = Int(3);
    // A failed lookup leaves both outputs exactly as they were.
    EXPECT_EQ(a.GetAttribItemByID(101, name, v), VM_SYM_NO_ID);
    EXPECT_EQ(name, CString("kept"));
    EXPECT_EQ(v.lValue, 3);
    EXPECT_EQ(a.GetAttribItemByID(100, name, v), VM_SYM_OK);
    EXPECT_EQ(name, CString("间距"));
    EXPECT_EQ(v.lValue, -5);

    // The overrides count only with their mask bits.
    COLORREF cr = 0;
    LONG width = 0;
    EXPECT_FALSE(a.GetColorOverride(cr));
    EXPECT_FALSE(a.GetWidthOverride(width));
    EXPECT_EQ(a.SetAttribMask(VM_SYM_MASK_COLOR | VM_SYM_MASK_WIDTH), 0);
    EXPECT_TRUE(a.GetColorOverride(cr));
    EXPECT_EQ(cr, 0x8C3232u);
    EXPECT_TRUE(a.GetWidthOverride(width));
    EXPECT_EQ(width, 25);
    // An override needs both the mask bit and the right value type.
    a.SetAttribItem(VM_SYM_ITEM_COLOR, Int(1));  // wrong type: no override
    EXPECT_FALSE(a.GetColorOverride(cr));

    a.Clear();
    EXPECT_EQ(a.GetItemCount(), 9);
    EXPECT_EQ(a.GetAttribMask(), 0);
}

// Records that grow past their block several times, copied and assigned over records larger, smaller
// and cleared, and over themselves: every copy holds the same items and stores the same bytes.
TEST(SymbolAttrib, GrowingRecordsCopyAndAssignWhole) {
    CSymbolAttrib big;
    big.SetAttribItem(VM_SYM_ITEM_COLOR, Colour(0x123456));
    // The record ends with 109 items: the nine slots plus 100 added ones, with IDs 100 to 199.
    for (DWORD id = 100; id < 200; ++id) ASSERT_EQ(big.AddAttribItem(CString(("项" + std::to_string(id)).c_str()), id, Int(id)), VM_SYM_OK);
    big.SetAttribMask(0x0202);
    ASSERT_EQ(big.GetItemCount(), 109);
    // Checks IDs 100, 133, 166 and 199, spread across the growth.
    for (DWORD id = 100; id < 200; id += 33) {
        CString name;
        tagVM_SYM_VARIANT v;
        ASSERT_EQ(big.GetAttribItemByID(id, name, v), VM_SYM_OK) << id;
        EXPECT_EQ(name, CString(("项" + std::to_string(id)).c_str()));
        EXPECT_EQ(v.lValue, static_cast<LONG>(id));
    }
    const Bytes bytes = Store(big);

    CSymbolAttrib copy(big);
    EXPECT_EQ(Store(copy), bytes);
    CSymbolAttrib small;
    small.AddAttribItem("x", 20, Int(1));
    small = big;  // over fewer items
    EXPECT_EQ(Store(small), bytes);
    // The reference makes the assignment copy the record onto itself.
    const CSymbolAttrib& itself = small;
    small = itself;
    EXPECT_EQ(Store(small), bytes);
    CSymbolAttrib one;
    one.AddAttribItem("y", 30, Int(2));
    const Bytes oneBytes = Store(one);
    small = one;  // over more items
    EXPECT_EQ(Store(small), oneBytes);
    // Now 10 items: the nine slots plus y. The 100 extra items were dropped.
    EXPECT_EQ(small.GetItemCount(), 10);
    small = CSymbolAttrib();
    EXPECT_TRUE(small.IsCleared());
    EXPECT_EQ(Store(small), (Bytes{0x06, 0, 0, 0, 0x01, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Store(big), bytes) << "the source is untouched";
}

TEST(SymbolAttrib, RecordBytes) {
    CSymbolAttrib a;
    a.SetAttribMask(0x0206);
    a.SetAttribItem(VM_SYM_ITEM_COLOR, Colour(0x8C3232));
    a.SetAttribItem(VM_SYM_ITEM_WIDTH, Int(25));
    a.AddAttribItem("间距", 100, Int(-5));
    Builder body;
    // The body holds version 1, mask 0x0206 and three items. Each item is its ID, type, value and
    // name. Slot items are stored with empty names, and -5 appears as 0xFFFFFFFB.
    body.w(1).w(0x0206).w(3);
    body.dw(1).w(VM_SYM_COLOR).dw(0x8C3232).str("");
    body.dw(4).w(VM_SYM_INTEGER).dw(25).str("");
    body.dw(100).w(VM_SYM_INTEGER).dw(0xFFFFFFFB).str("间距");
    const Bytes expected = Record(body.b);
    EXPECT_EQ(Store(a), expected);

    CSymbolAttrib b;
    b.AddAttribItem("old", 55, Int(1));  // loading replaces everything
    Load(b, expected);
    // The count of 10 is the nine slots plus item 100; the old item 55 is gone.
    EXPECT_EQ(b.GetItemCount(), 10);
    EXPECT_EQ(b.GetAttribMask(), 0x0206);
    EXPECT_EQ(Store(b), expected);
    CString name;
    tagVM_SYM_VARIANT v;
    EXPECT_EQ(b.GetAttribItemByID(55, name, v), VM_SYM_NO_ID);
    b.GetAttribItem(VM_SYM_ITEM_WIDTH, name, v);
    // The width slot's name comes back even though the file stored it empty.
    EXPECT_EQ(name, CString("线宽"));
    EXPECT_EQ(v.lValue, 25);
}

TEST(SymbolAttrib, DamagedRecordsRaiseArchiveExceptions) {
    CSymbolAttrib a;
    a.SetAttribItem(VM_SYM_ITEM_COLOR, Colour(0xFF));
    a.AddAttribItem("x", 20, Int(1));
    const Bytes good = Store(a);
    // Every proper prefix of the record throws, from the empty one (n = 0) up to one byte short.
    for (size_t n = 0; n < good.size(); ++n) {
        CSymbolAttrib b;
        EXPECT_THROW(Load(b, Bytes(good.begin(), good.begin() + n)), CArchiveException) << "prefix " << n;
    }

    Builder dup;
    // The record holds two items with ID 20.
    dup.w(1).w(0).w(2).dw(20).w(1).dw(1).str("x").dw(20).w(1).dw(2).str("y");
    Builder zeroVersion;
    zeroVersion.w(0).w(0).w(0);
    Builder extra;
    // After its zero items, version 1 carries four more bytes that the length still covers.
    extra.w(1).w(0).w(0).dw(0);
    const Bytes cases[] = {
        Record(dup.b),
        Record(zeroVersion.b),
        Record(extra.b),                        // version 1 ends after its items
        Builder().dw(0xFFFFFFF0).w(1).w(0).w(0).b,  // a length the data cannot hold
    };
    for (const Bytes& c : cases) {
        CSymbolAttrib b;
        // The mask is set first so the check below can show that a failed load reset it.
        b.SetAttribMask(7);
        EXPECT_THROW(Load(b, c), CArchiveException);
        EXPECT_EQ(b.GetAttribMask(), 0);  // left cleared
    }

    // A later version's tail is skipped.
    Builder later;
    // A version 2 record with mask 0x10 and no items, followed by four unknown bytes. The record's
    // length lets the reader skip those bytes.
    later.w(2).w(0x10).w(0).dw(0xDEADBEEF);
    CSymbolAttrib b;
    Load(b, Record(later.b));
    EXPECT_EQ(b.GetAttribMask(), 0x10);
}

// A cleared record read over a record that sets items clears it, and the reading ends after its ten
// bytes: what follows it in the archive is read as it was written.
TEST(SymbolAttrib, AClearedRecordReadOverItemsClearsThemAndEndsAfterItsBytes) {
    CSymbolAttrib cleared;
    Bytes data = Store(cleared);
    ASSERT_EQ(data, (Bytes{6, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    // A sentinel byte follows the record. Reading it right after Serialize shows that exactly ten
    // bytes were consumed.
    data.push_back(0x5A);
    CSymbolAttrib b;
    b.SetAttribMask(VM_SYM_MASK_COLOR);
    b.SetAttribItem(VM_SYM_ITEM_COLOR, Colour(RGB(1, 2, 3)));
    ASSERT_EQ(b.AddAttribItem("x", 20, Int(5)), VM_SYM_OK);
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    CArchive ar(&file, CArchive::load);
    b.Serialize(ar);
    BYTE next = 0;
    ar >> next;
    EXPECT_EQ(next, 0x5A);
    EXPECT_EQ(b.GetAttribMask(), 0);
    // The loaded record now stores the same bytes as a fresh cleared one: the earlier mask, colour
    // and item 20 are all gone.
    EXPECT_EQ(Store(b), Store(cleared));
}
