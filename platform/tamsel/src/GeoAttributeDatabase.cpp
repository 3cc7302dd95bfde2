#include "tamsel/GeoAttributeDatabase.h"

#include "tamsel/ValueConvert.h"

#include "HeldFileSystem.h"

#include <afx/File.h>
#include <afx/FilePatch.h>
#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <win32/codepage.h>
#include <win32/filesync.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CdbDBEngine {};

CdbDBEngine* GetDAOEngine() {
    static CdbDBEngine s_engine;
    return &s_engine;
}

namespace {

// Marks the files of this library ("TAMS").
const int kApplicationId = 0x54414D53;
const int kFormatVersion = 1;
const char kKeyColumn[] = "UserID";
// How long a write waits for another process that holds the database's write lock.
const int kBusyWaitMs = 2000;
// Files up to this size are checked whole for damage when opened (some 0.1 s at most).
const long long kCheckedAtOpen = 64ll << 20;
const char kDatabaseBusy[] = "属性数据库正被其他程序写入，等待2秒后仍未释放，修改未完成: ";
const char kDatabaseUnwritable[] = "属性数据库不能写入，修改未完成: ";
const char kSaveBusy[] = "属性数据库正被其他程序使用，等待2秒后仍未释放，保存未完成: ";
const char kSaveUnwritable[] = "属性数据库不能写入，保存未完成: ";
// Memory ran out: a change refused, the held changes kept but not yet ready for a save, or (when the
// engine gave up its open transaction) the count of earlier changes that went with it.
const char kNoMemory[] = "内存不足，修改未完成: ";
const char kSaveNoMemory[] = "内存不足，未保存的修改仍保留在内存中，保存未完成: ";
const char kChangesLost[] = "内存不足，此前%d项未保存的修改已被撤销: ";
// A value longer than its text field: the field's name, its length and the value's, in bytes.
const char kValueTooLong[] = "字段[%s]的长度为%d字节, 值的长度为%d字节, 超出字段长度, 记录未写入!";
// Another program saved the file after this one opened it: the changes held here were made against a
// file that is no longer there.
const char kSavedElsewhere[] =
    "属性数据库在本程序打开后已被另一程序保存, 本程序未保存的修改不能写入, 保存未完成(请重新打开图层以读入那次保存, "
    "或将图层另存为其他文件): ";
const char kMovedUnderEdits[] = "属性数据库在本程序修改期间已被另一程序保存, 本程序未保存的修改将不能保存: ";
// A page the engine finds damaged: said once per database when read, and at every save of it.
const char kDamaged[] = "属性数据库已损坏, 部分记录无法读取: ";
const char kSavingDamaged[] = "属性数据库已损坏, 随图层保存的是损坏的数据库: ";
// Another program turned the file to write-ahead-log mode after it was opened here: what it writes goes
// to a log this database cannot read, which a patch of the file would leave standing over it.
const char kWalUnderReads[] =
    "属性数据库在本程序打开后已被另一程序转为WAL(预写日志)模式, 本程序读到的是转换前的记录, 修改不能写入: ";
const char kSavedInWal[] = "属性数据库在本程序打开后已被另一程序转为WAL(预写日志)模式, 本程序未保存的修改不能写入, 保存未完成: ";
// Another program's commit cut off beside the file (its journal left): rolled back here first, the
// file was changed under this database; where it cannot be rolled back here, it is left to its program.
const char kUnfinishedRolledBack[] =
    "属性数据库在本程序打开后被另一程序改写, 其未完成的修改已回滚, 本程序未保存的修改不能写入, 保存未完成: ";
const char kUnfinishedLeft[] = "属性数据库旁有另一程序未完成的修改(日志文件), 本程序未保存的修改不能写入, 保存未完成: ";

const char* kMetaSchema =
    "CREATE TABLE TamselClasses(Class INTEGER PRIMARY KEY);"
    "CREATE TABLE TamselFields(Class INTEGER NOT NULL, Position INTEGER NOT NULL, ColumnName TEXT NOT NULL,"
    " Name, Type INTEGER, Size INTEGER, Attributes INTEGER, OrdinalPosition INTEGER, Required INTEGER,"
    " AllowZeroLength INTEGER, CollatingOrder INTEGER, ForeignName, SourceField, SourceTable,"
    " ValidationRule, ValidationText, DefaultValue, PRIMARY KEY(Class, Position));";

struct Field {
    CDaoFieldInfo info;
    std::string column;  // the column's name in the class tables (UTF-8)
};
typedef std::vector<Field> FieldList;

bool IsKnownType(short t) { return (t >= dbBoolean && t <= dbDate) || t == dbText || t == dbMemo; }

std::string Quote(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string TableName(UINT code) { return "GC_" + std::to_string(code); }

// SQLite folds only ASCII letters in names; so does CString::CompareNoCase.
bool SameName(const std::string& a, const std::string& b) { return CString(a).CompareNoCase(b.c_str()) == 0; }

const char* DeclaredType(const CDaoFieldInfo& f, std::string& buf) {
    switch (f.m_nType) {
        case dbBoolean: return "BOOLEAN";
        case dbByte: return "TINYINT";
        case dbInteger: return "SMALLINT";
        case dbLong: return "INTEGER";
        case dbCurrency: return "CURRENCY";
        case dbSingle: return "FLOAT";
        case dbDouble: return "DOUBLE";
        case dbDate: return "DATETIME";
        case dbText:
            buf = "VARCHAR(" + std::to_string(f.m_lSize > 0 ? f.m_lSize : 50) + ")";
            return buf.c_str();
        default: return "TEXT";
    }
}

// Text goes in as UTF-8 when it converts both ways without loss, else as its raw GBK bytes.
// With `kept` the bytes are bound where they lie, without SQLite's copy: s and *kept (which receives the
// UTF-8 form) must then stay unchanged until the statement has been stepped, and the parameter must be
// bound again before any later step. *kept only ever grows: the next text is converted into it as it is,
// with no string sized and filled for it first.
void BindText(sqlite3_stmt* st, int i, const CString& s, std::vector<char>* kept = nullptr) {
    const std::string& g = s.str();
    const sqlite3_destructor_type copy = kept ? SQLITE_STATIC : SQLITE_TRANSIENT;
    // ASCII is the same in both encodings.
    if (std::all_of(g.begin(), g.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        sqlite3_bind_text(st, i, g.data(), static_cast<int>(g.size()), copy);
        return;
    }
    if (kept) {
        const size_t room = g.size() + g.size() / 2 + 4;
        if (kept->size() < room) kept->resize(room);
        const size_t used = win32::GbkToUtf8ExactInto(g.data(), g.size(), kept->data());
        if (used != static_cast<size_t>(-1)) {
            sqlite3_bind_text(st, i, kept->data(), static_cast<int>(used), SQLITE_STATIC);
            return;
        }
    }
    std::string u;
    if (!win32::GbkToUtf8Exact(g, u)) {
        sqlite3_bind_blob(st, i, g.data(), static_cast<int>(g.size()), copy);
    } else if (kept) {
        kept->assign(u.begin(), u.end());
        sqlite3_bind_text(st, i, kept->data(), static_cast<int>(u.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_text(st, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
}

// Stored text as the GBK a caller gets into *out: UTF-8 converted, raw GBK bytes (stored as a blob
// when they did not convert) as they are. The conversion goes straight into out's buffer.
void TextInto(const char* p, size_t n, bool raw, CString* out) {
    if (raw || n == 0) {
        *out = CString(p, static_cast<int>(n));
        return;
    }
    char* at = out->GetBufferSetLength(static_cast<int>(n));
    const size_t used = win32::Utf8ToGbkInto(p, n, at);
    if (used != static_cast<size_t>(-1)) {
        out->ReleaseBuffer(static_cast<int>(used));
        return;
    }
    *out = CString(win32::Utf8ToGbk(std::string(p, n)));
}

CString ColumnText(sqlite3_stmt* st, int i) {
    int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) return CString();
    CString out;
    if (type == SQLITE_BLOB) {
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        TextInto(p, static_cast<size_t>(sqlite3_column_bytes(st, i)), true, &out);
        return out;
    }
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    TextInto(p ? p : "", p ? static_cast<size_t>(sqlite3_column_bytes(st, i)) : 0, false, &out);
    return out;
}

// A value ready for a column.
struct Stored {
    enum Kind { Null, Int, Real, Text } kind = Null;
    long long i = 0;
    double r = 0;
    CString t;
    // The text is the caller's value itself instead of t when set (ConvertValue with borrow): the value
    // must then outlive the statement's step.
    const CString* borrowed = nullptr;
    std::vector<char> utf8;  // the text's UTF-8 form while it is bound in place (BindStored with inPlace)
    const CString& TextValue() const { return borrowed ? *borrowed : t; }
};

bool NumberOf(const COleVariant& v, double& d) {
    switch (v.vt) {
        case VT_UI1: d = v.bVal; return true;
        case VT_I2: d = v.iVal; return true;
        case VT_I4: d = v.lVal; return true;
        case VT_BOOL: d = v.boolVal ? -1 : 0; return true;
        case VT_R4: d = v.fltVal; return std::isfinite(d);
        case VT_R8:
        case VT_DATE: d = v.dblVal; return std::isfinite(d);
        case VT_CY: d = static_cast<double>(v.cyVal.int64) / 10000.0; return true;
        default: return false;
    }
}

bool Whole(double d, double lo, double hi, long long& out) {
    double r = std::round(d);
    if (!(r >= lo && r <= hi)) return false;
    out = static_cast<long long>(r);
    return true;
}

// With borrow, a text value is not copied: the stored value refers to v (see Stored::borrowed). A text
// longer than its text field is refused; its length in bytes then goes to *pTooLong when given.
bool ConvertValue(const COleVariant& v, const CDaoFieldInfo& f, Stored& out, bool borrow = false,
                  int* pTooLong = nullptr) {
    out.kind = Stored::Null;  // the text keeps its buffer for the next value
    out.i = 0;
    out.r = 0;
    out.t.Empty();
    out.borrowed = nullptr;
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return true;
    if (v.vt == VT_BSTR) {
        if (f.m_nType == dbText || f.m_nType == dbMemo) {
            if (v.strVal.IsEmpty() && !f.m_bAllowZeroLength) return true;
            if (f.m_nType == dbText && f.m_lSize > 0 && v.strVal.GetLength() > f.m_lSize) {
                if (pTooLong) *pTooLong = v.strVal.GetLength();
                return false;
            }
            out.kind = Stored::Text;
            if (borrow)
                out.borrowed = &v.strVal;
            else
                out.t = v.strVal;
            return true;
        }
        if (v.strVal.IsEmpty()) return true;
        COleVariant typed = stringtoVar(v.strVal, f.m_nType);
        if (typed.vt == VT_EMPTY) return false;
        return ConvertValue(typed, f, out);
    }
    if (f.m_nType == dbText || f.m_nType == dbMemo) {
        COleVariant copy = v;
        CString t = VartoString(&copy);
        if (t.IsEmpty() && v.vt != VT_BSTR) return false;  // a type that has no text
        COleVariant asText(t);
        return ConvertValue(asText, f, out, false, pTooLong);
    }
    // A whole number into a field that holds every value of its type: nothing to round or check.
    if ((v.vt == VT_I4 && f.m_nType == dbLong) || (v.vt == VT_I2 && (f.m_nType == dbInteger || f.m_nType == dbLong))) {
        out.kind = Stored::Int;
        out.i = v.vt == VT_I4 ? v.lVal : v.iVal;
        return true;
    }
    double d = 0;
    if (!NumberOf(v, d)) return false;
    switch (f.m_nType) {
        case dbBoolean:
            out.kind = Stored::Int;
            out.i = d != 0 ? 1 : 0;
            return true;
        case dbByte: out.kind = Stored::Int; return Whole(d, 0, 255, out.i);
        case dbInteger: out.kind = Stored::Int; return Whole(d, -32768, 32767, out.i);
        case dbLong: out.kind = Stored::Int; return Whole(d, -2147483648.0, 2147483647.0, out.i);
        case dbCurrency:
            out.kind = Stored::Int;
            if (v.vt == VT_CY) {
                out.i = v.cyVal.int64;
                return true;
            }
            return Whole(d * 10000.0, -9.2e18, 9.2e18, out.i);
        case dbSingle:
            if (std::fabs(d) > 3.4028234663852886e38) return false;
            out.kind = Stored::Real;
            out.r = static_cast<float>(d);
            return true;
        case dbDouble:
        case dbDate:
            out.kind = Stored::Real;
            out.r = d;
            return true;
        default:
            return false;
    }
}

// How a field's stored value is read: as a whole number, a real number, or text.
enum ReadAs { kReadWhole, kReadReal, kReadText };

ReadAs ReadAsOf(short type) {
    switch (type) {
        case dbBoolean:
        case dbByte:
        case dbInteger:
        case dbLong:
        case dbCurrency: return kReadWhole;
        case dbSingle:
        case dbDouble:
        case dbDate: return kReadReal;
        default: return kReadText;
    }
}

// The value of a field of type `type` read as a whole number n or a real number d (ReadAsOf).
void NumberValue(short type, long long n, double d, COleVariant& v) {
    switch (type) {
        case dbBoolean: v = COleVariant(static_cast<short>(n ? VARIANT_TRUE : VARIANT_FALSE), VT_BOOL); return;
        case dbByte: v = COleVariant(static_cast<BYTE>(n)); return;
        case dbInteger: v = COleVariant(static_cast<short>(n)); return;
        case dbLong: v = COleVariant(static_cast<LONG>(n)); return;
        case dbCurrency:
            v = COleVariant();
            v.vt = VT_CY;
            v.cyVal.int64 = n;
            return;
        case dbSingle: v = COleVariant(static_cast<float>(d)); return;
        case dbDouble: v = COleVariant(d); return;
        default: v = COleVariant(COleDateTime(d)); return;
    }
}

// A column's value as its field's type into v; the column is read only as that type needs (reading a
// text as a number parses it).
void ReadValueInto(sqlite3_stmt* st, int i, const CDaoFieldInfo& f, COleVariant& v) {
    const int stored = sqlite3_column_type(st, i);
    if (stored == SQLITE_NULL) {
        v = COleVariant();
        v.vt = VT_NULL;
        return;
    }
    switch (ReadAsOf(f.m_nType)) {
        case kReadWhole: NumberValue(f.m_nType, sqlite3_column_int64(st, i), 0, v); return;
        case kReadReal: NumberValue(f.m_nType, 0, sqlite3_column_double(st, i), v); return;
        case kReadText: break;
    }
    if (v.vt != VT_BSTR) v = COleVariant(CString());
    if (stored == SQLITE_BLOB) {
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        TextInto(p, static_cast<size_t>(sqlite3_column_bytes(st, i)), true, &v.strVal);
        return;
    }
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    TextInto(p ? p : "", p ? static_cast<size_t>(sqlite3_column_bytes(st, i)) : 0, false, &v.strVal);
}

COleVariant ReadValue(sqlite3_stmt* st, int i, const CDaoFieldInfo& f) {
    COleVariant v;
    ReadValueInto(st, i, f, v);
    return v;
}

// Folds a field name as CString::CompareNoCase compares it (single-byte letters to upper case, a
// two-byte character as it is), up to its first NUL, into out; false when it is longer than room.
bool FoldName(const char* name, size_t n, char* out, size_t room, size_t* pLength) {
    size_t used = 0;
    for (size_t i = 0; i < n && name[i]; ++used) {
        if (used + 2 > room) return false;
        const char c = name[i];
        if (win32::IsGbkLeadByte(static_cast<unsigned char>(c)) && i + 1 < n && name[i + 1]) {
            out[used++] = c;
            out[used] = name[i + 1];
            i += 2;
            continue;
        }
        out[used] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        ++i;
    }
    *pLength = used;
    return true;
}

uint32_t NameHash(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

// What a record write reads of one field's description for each value, kept in a few bytes beside the
// writer: the description itself spreads these over several cache lines among its texts.
struct FieldWrite {
    const CDaoFieldInfo* info;
    LONG size;
    short type;
    bool required;
};

// The values that need no conversion, each of its own field's type, stored as ConvertValue (with
// borrow) would store them; false for every other value, which ConvertValue then takes. A text longer
// than its field, empty or being given to a field of another type goes that way too.
inline bool StoreAsIs(const COleVariant& v, const FieldWrite& f, Stored& out) {
    switch (v.vt) {
        case VT_BSTR:
            if ((f.type != dbText && f.type != dbMemo) || v.strVal.IsEmpty() ||
                (f.type == dbText && f.size > 0 && v.strVal.GetLength() > f.size))
                return false;
            out.kind = Stored::Text;
            out.borrowed = &v.strVal;
            return true;
        case VT_R8:
            if ((f.type != dbDouble && f.type != dbDate) || !std::isfinite(v.dblVal)) return false;
            out.kind = Stored::Real;
            out.r = v.dblVal;
            return true;
        case VT_I4:
            if (f.type != dbLong) return false;
            out.kind = Stored::Int;
            out.i = v.lVal;
            return true;
        case VT_I2:
            if (f.type != dbInteger && f.type != dbLong) return false;
            out.kind = Stored::Int;
            out.i = v.iVal;
            return true;
        default:
            return false;
    }
}

// inPlace binds text without a copy (see BindText): s must outlive the step and not change before it.
void BindStored(sqlite3_stmt* st, int i, Stored& s, bool inPlace = false) {
    switch (s.kind) {
        case Stored::Null: sqlite3_bind_null(st, i); break;
        case Stored::Int: sqlite3_bind_int64(st, i, s.i); break;
        case Stored::Real: sqlite3_bind_double(st, i, s.r); break;
        case Stored::Text: BindText(st, i, s.TextValue(), inPlace ? &s.utf8 : nullptr); break;
    }
}

bool FileExists(const std::string& native) {
    struct stat sb;
    return ::stat(native.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

// A new empty file next to `base` (or in the temporary folder when base is empty), created exclusively
// with the usual permissions (win32::CreateTempBeside: a name taken by anything, a planted link
// included, is passed over); its name is returned, "" on failure.
std::string NewFileBeside(const std::string& base) {
    std::string stem;
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        stem = std::string(tmp && *tmp ? tmp : "/tmp") + "/tamsel";
    } else {
        stem = base;
    }
    std::string name;
    const int fd = win32::CreateTempBeside(stem, name);
    if (fd < 0) return std::string();
    ::close(fd);
    return name;
}

// SQLite keeps a database's journal under fixed names beside it and never opens a link there
// (O_NOFOLLOW): one planted in a received folder would fail every commit, and a hard link to another
// file would be written into. Neither is a file SQLite made (it makes no links), so both go before the
// database is opened for writing; a journal a crash left stays for SQLite to roll back.
void RemoveLinksAtJournalNames(const std::string& native) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string side = native + suffix;
        struct stat st;
        if (::lstat(side.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)))
            ::unlink(side.c_str());
    }
}

// Whether another program's rollback journal beside the file at native is hot: there, not empty, and
// not zeroed at its head (a journal SQLite keeps after its commit is). SQLite rolls such a journal back
// into the file at the next lock it takes, so a save that wrote the file under it would be undone. Looked
// at under the file's lock, which keeps out a program still in its transaction: then the journal is
// that of a program that died in it.
bool HotJournalBeside(const std::string& native) {
    const int fd = ::open((native + "-journal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char first = 0;
    const bool hot = ::pread(fd, &first, 1, 0) == 1 && first != 0;
    ::close(fd);
    return hot;
}

// Rolls a journal another program's cut-off commit left beside the file at native back into the file, on
// the file itself, as SQLite does: by a connection that may write it, which does so at its first read.
// Nothing when there is none, or when that program still holds the file past a short wait.
void RollBackJournalBeside(const std::string& native) {
    struct stat st;
    if (::lstat((native + "-journal").c_str(), &st) != 0) return;
    sqlite3* plain = nullptr;
    if (sqlite3_open_v2(native.c_str(), &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(plain, kBusyWaitMs);
        sqlite3_exec(plain, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(plain);
}

// Whether the file is an SQLite database in write-ahead-log mode (its header's read and write versions
// 2), or has a log with frames beside it, which SQLite reads into the database whatever the header says.
bool InWalMode(const std::string& native) {
    unsigned char header[20] = {};
    std::ifstream in(native, std::ios::binary);
    if (in.read(reinterpret_cast<char*>(header), sizeof header) &&
        std::memcmp(header, "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2))
        return true;
    struct stat st;
    return ::stat((native + "-wal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Turns a database in write-ahead-log mode back to a rollback journal, on the file itself: its log
// checkpointed into it and removed. The held pages cannot read a log: the log's index lives in memory
// shared between the programs that have the file open, which a connection that never writes the file
// cannot keep. False when it cannot be done here (the file or its folder cannot be written, another
// program keeps the database open past the wait).
bool LeaveWalMode(const std::string& native) {
    sqlite3* plain = nullptr;
    bool ok = sqlite3_open_v2(native.c_str(), &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(plain, kBusyWaitMs);
        ok = sqlite3_exec(plain, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        ok = ok && sqlite3_prepare_v2(plain, "PRAGMA journal_mode=DELETE", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) &&
             std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close(plain);
    return ok && !InWalMode(native);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

class CGeoAttributeDatabase::Impl {
public:
    // Settles the open transaction when a read call ends (see Settle).
    struct SettleOnReturn {
        Impl& d;
        ~SettleOnReturn() {
            d.Settle();
            // A read that found the file changed in place under the pages held here may have met pages of
            // two versions (a record read as absent), and one that found it turned to write-ahead-log
            // mode reads what the file held before: the user hears why, once.
            if (d.ChangedElsewhere()) d.CheckNotMoved();
        }
    };
    ~Impl() {
        *m_alive = false;
        Close();
    }

    // With `copied`, the file is a copy this database has just written of what it reads: it is not
    // checked for damage again (see Open).
    bool Open(const std::string& native, const CString& gbk, bool readOnly, bool create, bool copied = false);
    void Close();

    // Runs fn as one transaction; a failing fn leaves no trace. The transaction commits into the held
    // pages at once, so that nothing stays locked between calls.
    template <class Fn> bool Change(Fn fn);
    // The same for one statement's worth of change, which SQLite makes atomic by itself.
    template <class Fn> bool ChangeOne(Fn fn);
    // The end of a change: counted, the owner told.
    void Changed() {
        m_reported = 0;
        ++m_changes;
        if (!sqlite3_get_autocommit(m_db)) ++m_unsettled;
        if (m_onChange) m_onChange();
        // The change found the file changed by another program as it went through: held like every
        // change, but never to be saved over that file, which the user hears at once.
        if (ChangedElsewhere()) CheckNotMoved();
    }
    // Commits the open transaction into the held pages when this call had to lock the file. Where memory
    // does not allow it, the transaction stays open, its changes kept, to be committed later. The lock is
    // asked here, at every call: it is rarely held, and the rest is then not run at all.
    void Settle() {
        if (m_held && m_held->fileLocked) SettleLocked();
    }
    void SettleLocked();
    // Commits the open transaction into the held pages; false when the engine refuses (for want of
    // memory it keeps the transaction, whole).
    bool CommitHeld();
    // After a failed step: says so when the engine gave up the open transaction with changes callers
    // were told went through.
    void NoteLostChanges();
    // Commits the open transaction into the held pages (before a save reads them); false, said, when
    // the engine refuses.
    bool FlushPending();
    // Tells the user why a change was refused when the engine could not write (rc its result code).
    // Said once: further refusals for the same cause stay quiet until a change goes through again or
    // the database is saved.
    void ReportRefusedWrite(int rc);
    void ReportSaveFailure(const char* what, const std::string& reason);
    // Tells the user that a record was not written because a value of length bytes does not fit the
    // text field f. The caller only learns that the write failed, so the field is named here.
    void ReportTooLong(const CDaoFieldInfo& f, int length);

    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Exec of a statement kept prepared (BEGIN, COMMIT of a record write): a run of writes, each its own
    // transaction, parses neither again.
    bool ExecKept(const char* sql);
    // Begins the transaction changes gather in (its pages not written anywhere yet).
    bool Begin();
    // The value a pragma reads back as text ("" when it gives none).
    std::string PragmaText(const char* name);
    sqlite3_stmt* Prepare(const std::string& sql);
    void ForgetStatements();

    bool LoadSchema();
    bool SaveFields(UINT code);
    FieldList* Fields(UINT code);  // the common fields for 0; NULL when the class has no table
    // The fields of a record of the class: common, then the class's own.
    std::vector<const Field*> RecordFields(UINT code) const;
    void RecordFields(UINT code, std::vector<const Field*>& all) const;
    // The first class whose table holds the user ID (0 when none).
    UINT FindRecordClass(UINT userID);
    bool RecordExists(UINT userID, UINT code);
    // RecordExists of a class known to have its table.
    bool KeyExists(UINT userID, UINT code);
    bool WriteRecord(UINT userID, UINT code, CValueList* pValues, bool insert);
    struct WriteSql;
    // The write statement of the class (insert or update) with the fields it writes, prepared; NULL
    // when the class has no table or the statement does not prepare.
    WriteSql* Writer(UINT code, bool insert) {
        if (m_lastWriterGeneration == m_schemaGeneration && m_lastWriterKey.first == code &&
            m_lastWriterKey.second == insert)
            return m_lastWriter;
        return FindWriter(code, insert);
    }
    WriteSql* FindWriter(UINT code, bool insert);
    // The fields or their order may have changed: field pointers kept by the writers are stale.
    void SchemaMayChange() { ++m_schemaGeneration; }
    std::string PickColumnName(const CString& name, UINT code) const;
    bool NameTaken(const CString& name, UINT code) const;

    sqlite3* m_db = nullptr;
    // The pages m_db holds over its file, kept from the open: every call looks at them.
    tamsel::HeldPages* m_held = nullptr;
    std::string m_native;
    CString m_gbk;
    bool m_readOnly = false;
    bool m_temporary = false;
    bool m_removeOnClose = false;
    // The last Open failed on a file left in write-ahead-log mode that could not be turned back here.
    bool m_walLeft = false;
    // The file opened, as it was then: a save onto the same path checks it is still that file.
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    // The kind of refusal last reported (0 none, 1 busy, 2 cannot write, 3 out of memory): said once, not
    // per record.
    int m_reported = 0;
    // Changes that went through in the open transaction, not committed into the held pages yet.
    int m_unsettled = 0;
    // How many changes went through so far: a save knows whether the database changed after it wrote.
    unsigned long long m_changes = 0;
    // m_changes as the last published save wrote them.
    unsigned long long m_changesSaved = 0;
    // The file's change counter when it was opened or last published here: a save onto the file finds
    // it unchanged unless another program saved the file since.
    uint32_t m_savedCounter = 0;
    // The change counter the last patch written brings the file to (that of its first page, as held).
    uint32_t m_patchCounter = 0;
    // A save published while its patch may not be in the file whole yet (the save failed after its
    // commit point, and a recovery, at the next open or save of the file, applies it): until then the
    // file shows m_savedCounter, or this one once its first page is written, and either is this
    // program's own save.
    bool m_pending = false;
    uint32_t m_pendingCounter = 0;
    // Said once: the file was saved by another program under held changes, or turned to write-ahead-log
    // mode under this database; a page was found damaged.
    bool m_movedSaid = false;
    bool m_walSaid = false;
    bool m_damaged = false;
    // Called after every change that went through (the owner marks itself modified).
    std::function<void()> m_onChange;
    // False once this object is gone: a save's callback may outlive it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The change counter of the file the connection reads, as it is on the disk now; false when it
    // cannot be read.
    bool FileCounter(uint32_t& counter);
    // The change counter of the file at native now (another file than the connection's).
    static bool FileCounterAt(const std::string& native, uint32_t& counter);
    // The file at the database's own name is another than the one the connection reads: when it holds
    // the save the connection reads (a committed patch laid over its file, since published as a patched
    // copy: the same change counter, length and patch), the connection goes on over it with its held
    // pages, and true; false, changing nothing but the moved mark, otherwise.
    bool RebindToSameSave();
    // Whether another program changed the file under this database: saved it under held pages, or
    // turned it to write-ahead-log mode.
    bool ChangedElsewhere() const { return m_held && (m_held->moved || m_held->walSet); }
    // Whether the changes held here can still be published: false, said once, when another program
    // saved the file under them or turned it to write-ahead-log mode.
    bool CheckNotMoved();
    // What a save onto the database's own file writes (SaveKindFor): nothing, a patch, or refused after
    // its message when another program changed the file since this database opened it or last saved it.
    int OwnFileSaveKind();
    // What a save writes onto another file than its own (or onto its own deleted since): a whole copy,
    // or refused after its message (another program's save at its own name).
    int CopySaveKind(const std::string& target);
    // Whether another program left its mark on the file that held pages cannot be written over: its
    // file in write-ahead-log mode, or its commit cut off beside it (rolled back here where it can be,
    // and then the file was changed under this database). False after the message that says which.
    bool NoForeignJournal();
    // Reports a read the engine failed (rc): a damaged page is said once; other failures are quiet.
    void ReportRead(int rc);
    // The database as this connection sees it, page by page, into pFile; false with the reason.
    bool WriteWhole(CFile* pFile, std::string& reason);
    // The held pages as a patch of the file underneath into pFile.
    bool WritePatch(CFile* pFile, std::string& reason);
    // Goes on working on the file at native (GBK gbk): the pages held for the previous file are
    // dropped (a save wrote them into the new one). False, changing nothing, when it does not open.
    bool SwitchTo(const std::string& native, const CString& gbk);
    // A save of kind for native was published (or not): the database goes on working on what it wrote.
    // patchCounter is the counter its patch brings the file to (m_patchCounter when it was written).
    void Published(int kind, const std::string& native, const CString& gbk, unsigned long long changes,
                   uint32_t patchCounter);
    // Writes one save of the database to its file, or to another path, under its own commit.
    BOOL SaveAlone(const std::string& target, const CString& gbk);
    FieldList m_common;
    std::map<UINT, FieldList> m_classes;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    // The write statements' text per (class, insert), with the columns it was made for: a record write
    // reuses it while the class's columns are the same, so a run of writes builds no SQL text.
    struct WriteSql {
        std::vector<std::string> columns;
        std::string sql;
        sqlite3_stmt* st = nullptr;  // the prepared statement of sql, until ForgetStatements
        // The record's fields (common, then the class's) as of schema generation `generation`.
        std::vector<const Field*> fields;
        std::vector<FieldWrite> plan;  // fields[i] as a write reads it
        unsigned generation = 0;
    };
    std::map<std::pair<UINT, bool>, WriteSql> m_writeSql;
    // Bumped by every change that may move or reorder fields, drop writers or forget statements; a
    // writer made in an older generation looks its fields up again. The last writer used is kept with
    // its key and generation, so that a run of writes to one class finds it without a look-up (it is
    // only touched while its generation is current, as m_writeSql may have been cleared since).
    unsigned m_schemaGeneration = 1;
    WriteSql* m_lastWriter = nullptr;
    std::pair<UINT, bool> m_lastWriterKey;
    unsigned m_lastWriterGeneration = 0;
    std::map<UINT, std::string> m_existsSql;
    // Per class table, a bound no user ID in it exceeds, so that asking for a new, higher ID (the usual
    // case while records are being written) needs no query. Kept up by single-record inserts; forgotten
    // by every other change.
    std::map<UINT, long long> m_keyBound;
    // WriteRecord's working list, kept between writes so that a run of writes allocates nothing for it;
    // text values are bound in place from it.
    std::vector<Stored> m_recordValues;

    // The read statement of a class's table (every field of its record, common ones first) with its
    // fields found by name: a run of reads builds no SQL text and compares no names one by one.
    struct ReadSql {
        sqlite3_stmt* st = nullptr;
        std::vector<const Field*> fields;
        size_t common = 0;  // the first `common` fields are the common ones
        // The fields' names folded as CompareNoCase compares them, open-addressed by NameHash: each slot
        // holds an index into fields plus one (0 for an empty slot); a name used twice finds its first.
        std::vector<std::string> folded;
        std::vector<uint32_t> slots;
        unsigned generation = 0;
    };
    // The class's read statement, prepared for the current schema; NULL when the class has no table or it
    // does not prepare.
    ReadSql* Reader(UINT code);
    // The index of the field named `name` (CompareNoCase) among r's fields, among the common ones only
    // with commonOnly; -1 when there is none.
    int FindField(const ReadSql& r, const char* name, bool commonOnly) const;
    std::map<UINT, ReadSql> m_readSql;
    ReadSql* m_lastReader = nullptr;
    UINT m_lastReaderCode = 0;
    unsigned m_lastReaderGeneration = 0;

    // The records last read, kept whole: a host filling a grid reads a record's fields one after another,
    // and walks the table record by record; each read then costs no step of the engine (a step that
    // begins a transaction locks and unlocks the file and reads its change counter: a few system calls).
    // A read that finds no kept record reads one record; one just past the kept run, in a table nothing
    // changed meanwhile, reads twice as many as the last time (up to kMaxRun), so that a walk through
    // the table reads it a run at a time and a look-up here and there reads only its record. Kept while
    // nothing may have changed them: the schema (generation), a change through this object (m_changes),
    // a row any statement of the connection changed (total changes, which a change rolled back has
    // counted too), and the open transaction (m_unsettled, which falls to 0 when the engine gives it up,
    // its rows with it).
    struct KeptValue {
        bool null = true;
        bool raw = false;  // text kept as the GBK bytes the file holds, not UTF-8
        long long n = 0;
        double d = 0;
        size_t at = 0, size = 0;  // the text's bytes in KeptRows::bytes
    };
    static const int kMaxRun = 256;
    struct KeptRows {
        bool valid = false;
        UINT table = 0;
        unsigned generation = 0;
        unsigned long long changes = 0;
        long long total = 0;
        int unsettled = 0;
        // Every record of the table whose user ID lies in [from, to] is among the rows.
        long long from = 0, to = -1;
        size_t width = 0;               // values a row: the table's fields as its ReadSql lists them
        std::vector<long long> ids;     // ascending
        std::vector<KeptValue> values;  // ids.size() rows of `width`
        std::string bytes;
        size_t at = 0;  // the row found last
        int run = 1;    // how many rows the next read takes
    };
    KeptRows m_kept;
    bool KeptValid(UINT table) const {
        return m_kept.valid && m_kept.table == table && m_kept.generation == m_schemaGeneration &&
               m_kept.changes == m_changes && m_kept.total == sqlite3_total_changes64(m_db) &&
               m_kept.unsettled == m_unsettled;
    }
    // The row of the user ID among the kept rows, which must cover it: -1 when the table has none.
    long FindKept(UINT userID);
    // The row of the user ID's record of the table among the kept rows, read first when they do not
    // cover it; -1 when there is none (or the read failed, which is said).
    long KeptRecord(ReadSql& r, UINT userID, UINT table);
    // The first table (lowest class code) holding the user ID, as FindRecordClass, without a read when the
    // kept rows answer; 0 when none.
    UINT RecordClass(UINT userID);
    // A kept value as the field's value into v.
    void KeptValueInto(const KeptValue& k, const CDaoFieldInfo& info, COleVariant& v) const;
    // One field's value of a record (classCode 0: the common field of the first table holding the user
    // ID) into v; false, v untouched, when there is no such record or field.
    bool ReadField(UINT userID, const char* name, UINT classCode, COleVariant& v);
};

bool CGeoAttributeDatabase::Impl::Open(const std::string& native, const CString& gbk, bool readOnly, bool create,
                                       bool copied) {
    m_walLeft = false;
    if (!readOnly && !create) {
        RemoveLinksAtJournalNames(native);
        // Before the file is read through held pages.
        RollBackJournalBeside(native);
    }
    // A database another program left in write-ahead-log mode is turned back to a rollback journal the
    // same way, its log checkpointed into the file; read-only here, it is not opened.
    if (!create && InWalMode(native) && (readOnly || !LeaveWalMode(native))) {
        m_walLeft = true;
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(native.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, tamsel::HeldPagesVfs()) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_held = tamsel::HeldPagesOf(db);
    m_native = native;
    m_gbk = gbk;
    m_readOnly = readOnly;
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    // The rollback journal of a change lives in memory with the pages it changes.
    if (!Exec("PRAGMA journal_mode=MEMORY")) {
        Close();
        return false;
    }
    if (create) {
        std::string sql = std::string(kMetaSchema) + "PRAGMA application_id=" + std::to_string(kApplicationId) +
                          ";PRAGMA user_version=" + std::to_string(kFormatVersion) + ";";
        if (!Exec(sql.c_str())) {
            Close();
            return false;
        }
    }
    if (!LoadSchema()) {
        Close();
        return false;
    }
    struct stat st;
    if (::stat(native.c_str(), &st) == 0) {
        m_dev = st.st_dev;
        m_ino = st.st_ino;
    }
    FileCounter(m_savedCounter);
    // A file a disk or a sync tool damaged is said at its open, before any record of it is read as
    // absent. The check reads every page, so a large file is left to the reads that meet the damage. A
    // copy this database has just written holds the very pages it reads (checked, or left to the reads,
    // when their own file was opened): it is not checked again.
    if (!create && !copied && tamsel::UnderlyingSize(m_db) <= kCheckedAtOpen) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check(1)", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        const bool ok = rc == SQLITE_ROW && sqlite3_column_text(st, 0) &&
                        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        if (rc != SQLITE_ROW) rc = sqlite3_errcode(m_db);
        sqlite3_finalize(st);
        if (!ok) ReportRead(rc == SQLITE_ROW ? SQLITE_CORRUPT : rc);
    }
    return true;
}

std::string CGeoAttributeDatabase::Impl::PragmaText(const char* name) {
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(m_db, ("PRAGMA " + std::string(name)).c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(st, 0);
        if (p) value = reinterpret_cast<const char*>(p);
    }
    sqlite3_finalize(st);
    return value;
}

void CGeoAttributeDatabase::Impl::Close() {
    if (!m_db) return;
    // Changes no save took are dropped with the held pages: the file was never written.
    if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
    m_unsettled = 0;
    ForgetStatements();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_held = nullptr;
    if (m_temporary || (m_removeOnClose && !m_readOnly)) ::unlink(m_native.c_str());
    m_common.clear();
    m_classes.clear();
    m_keyBound.clear();
}

// Changes pile up in one open transaction, which locks the file only once one of its reads reaches the
// file (the held file system takes the file's read lock then, HeldFileSystem.cpp): a run of edits served
// from held and cached pages locks nothing and costs no commit per record. A transaction that took the
// lock is committed into the held pages before its call returns (Settle), so that no lock outlives a
// call, but where memory refuses the commit: the transaction then keeps its changes and its lock until
// a later call commits it. It is committed too before anything reads the held pages (a save).
void CGeoAttributeDatabase::Impl::SettleLocked() {
    if (!m_db || sqlite3_get_autocommit(m_db)) return;
    if (CommitHeld()) return;
    // Out of memory for the held pages: the engine keeps the transaction (and the file's read lock) and
    // every change in it; the next call that settles, or the save, commits it.
    if (!sqlite3_get_autocommit(m_db)) return;
    m_keyBound.clear();
    ReportRefusedWrite(sqlite3_errcode(m_db));
    NoteLostChanges();
}

void CGeoAttributeDatabase::Impl::NoteLostChanges() {
    if (!m_db || !sqlite3_get_autocommit(m_db) || m_unsettled == 0) return;
    CString text;
    text.Format(kChangesLost, m_unsettled);
    m_unsettled = 0;
    m_keyBound.clear();
    AfxMessageBox(text + m_gbk, MB_OK | MB_ICONEXCLAMATION);
}

bool CGeoAttributeDatabase::Impl::CommitHeld() {
    if (!ExecKept("COMMIT")) return false;
    m_unsettled = 0;
    if (m_held) m_held->written = false;
    return true;
}

bool CGeoAttributeDatabase::Impl::FlushPending() {
    if (!m_db || sqlite3_get_autocommit(m_db)) return true;
    if (m_held) m_held->outOfMemory = false;
    if (CommitHeld()) return true;
    const int rc = sqlite3_errcode(m_db);
    if (!sqlite3_get_autocommit(m_db)) {
        // The held pages could not take the transaction for want of memory: it stays open, whole, and a
        // later save tries again.
        ReportSaveFailure(kSaveNoMemory, std::string());
        return false;
    }
    ForgetStatements();
    LoadSchema();
    ReportRefusedWrite(rc);
    NoteLostChanges();
    return false;
}

template <class Fn>
bool CGeoAttributeDatabase::Impl::Change(Fn fn) {
    if (!m_db || m_readOnly || !CheckNotMoved()) return false;
    m_keyBound.clear();
    SchemaMayChange();
    // A change of several statements is undone, when it fails, by a rollback to its savepoint, which
    // writes its pages back into the held pages once the engine wrote any of the transaction there (a
    // page spilled, a commit cut off for want of memory): pages the change found changed by the
    // transaction before it, which may not be held yet and need memory there may not be. So such a
    // transaction is committed first: a change then begins at the held pages, and its rollback writes
    // back only pages held or the file's own. Where memory does not allow it, the change is refused.
    if (!sqlite3_get_autocommit(m_db) && m_held->written && !CommitHeld()) {
        ReportRefusedWrite(sqlite3_errcode(m_db));
        NoteLostChanges();
        return false;
    }
    if ((sqlite3_get_autocommit(m_db) && !Begin()) || !Exec("SAVEPOINT change")) {
        ReportRefusedWrite(sqlite3_errcode(m_db));
        NoteLostChanges();
        Settle();
        return false;
    }
    // The in-memory schema is restored together with the database when the change fails.
    FieldList common = m_common;
    std::map<UINT, FieldList> classes = m_classes;
    if (fn()) {
        SchemaMayChange();
        if (Exec("RELEASE change")) {
            Changed();
            Settle();
            return true;
        }
    }
    const int rc = sqlite3_errcode(m_db);
    SchemaMayChange();
    // A rollback to the savepoint that does not go through whole leaves the transaction neither before
    // nor after the change: it goes whole (said below), which needs no memory.
    const bool whole = !sqlite3_get_autocommit(m_db) && !(Exec("ROLLBACK TO change") && Exec("RELEASE change"));
    if (whole) Exec("ROLLBACK");
    if (common.size() != m_common.size() || classes.size() != m_classes.size()) ForgetStatements();
    m_common.swap(common);
    m_classes.swap(classes);
    if (whole || sqlite3_get_autocommit(m_db)) {
        // The engine gave up the whole transaction: the fields are the held pages' again.
        ForgetStatements();
        LoadSchema();
    }
    ReportRefusedWrite(rc);
    NoteLostChanges();
    Settle();
    return false;
}

bool CGeoAttributeDatabase::Impl::Begin() {
    if (!ExecKept("BEGIN")) return false;
    if (m_held) m_held->written = false;
    return true;
}

bool CGeoAttributeDatabase::Impl::ExecKept(const char* sql) {
    sqlite3_stmt* st = Prepare(sql);
    if (!st) return false;
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

template <class Fn>
bool CGeoAttributeDatabase::Impl::ChangeOne(Fn fn) {
    // The file rarely moves: its mark is read here, and the message is left to CheckNotMoved.
    if (!m_db || m_readOnly || (ChangedElsewhere() && !CheckNotMoved())) return false;
    if (sqlite3_get_autocommit(m_db) && !Begin()) {
        ReportRefusedWrite(sqlite3_errcode(m_db));
        return false;
    }
    // One statement: SQLite undoes a failed one by itself, the rest of the transaction kept.
    if (fn()) {
        Changed();
        Settle();
        return true;
    }
    // The engine may have given up more than this change (out of memory): what was known of the
    // tables' keys may be stale now.
    m_keyBound.clear();
    ReportRefusedWrite(sqlite3_errcode(m_db));
    NoteLostChanges();
    Settle();
    return false;
}

bool CGeoAttributeDatabase::Impl::FileCounter(uint32_t& counter) {
    // Read through the connection's own descriptor of the file: opening and closing another would drop
    // the read locks this process holds on it (POSIX locks belong to the process, not the descriptor).
    unsigned char b[4];
    if (tamsel::UnderlyingSize(m_db) < 28 || !tamsel::ReadUnderlying(m_db, 24, b, 4)) return false;
    counter = tamsel::ChangeCounter(b);
    return true;
}

bool CGeoAttributeDatabase::Impl::RebindToSameSave() {
    // Only a save this database read as a committed patch laid over its file, which its saver then
    // published as a patched copy: the same change counter alone may be another save's by chance. Or
    // this database's own save that failed after its commit point, which a recovery of this program
    // finished since as a patched copy (another program kept the file open): the counter its patch
    // gives, as when a recovery applies it in place (SaveKindFor).
    uint32_t now = 0;
    if (!FileCounterAt(m_native, now)) return false;
    const bool ownPending = m_pending && now == m_pendingCounter;
    if (!ownPending && (now != m_savedCounter || !tamsel::HoldsOverlaidSave(m_db, m_native))) return false;
    struct stat st;
    if (!tamsel::ReopenUnderlying(m_db, true) || ::stat(m_native.c_str(), &st) != 0) return false;
    uint32_t counter = 0;
    // What the connection now reads must be that save still: else it is marked moved, as for a file
    // another program saved under held pages.
    if (!FileCounter(counter) || counter != now) {
        if (m_held) m_held->moved = true;
        return false;
    }
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    return true;
}

bool CGeoAttributeDatabase::Impl::FileCounterAt(const std::string& native, uint32_t& counter) {
    // Another file than the one the connection reads: opening and closing it drops no lock of this
    // process on that one.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char b[4];
    const bool ok = ::pread(fd, b, 4, 24) == 4;
    ::close(fd);
    if (ok) counter = tamsel::ChangeCounter(b);
    return ok;
}

std::function<bool(int)> CGeoAttributeDatabase::PatchGuard() const {
    const Impl& d = *m_pImpl;
    const dev_t dev = d.m_dev;
    const ino_t ino = d.m_ino;
    const uint32_t counter = d.m_savedCounter;
    const std::string native = d.m_native;
    return [dev, ino, counter, native](int fd) {
        // Read through the descriptor given: opening and closing another of the file would drop the
        // POSIX locks this process holds on it (those of an engine reading it). First what another
        // program may have left that would undo the patch or stand over it, SQLite's own rule at every
        // lock: a journal of a commit that died part way (rolled back into the file at the next lock
        // SQLite takes), a log of a file turned to write-ahead-log mode; then the file's identity and
        // change counter.
        struct stat st, log;
        unsigned char header[28];
        if (HotJournalBeside(native) || (::stat((native + "-wal").c_str(), &log) == 0 && log.st_size > 0)) return false;
        if (::fstat(fd, &st) != 0 || st.st_dev != dev || st.st_ino != ino || ::pread(fd, header, 28, 0) != 28) return false;
        return header[18] != 2 && header[19] != 2 && tamsel::ChangeCounter(header + 24) == counter;
    };
}

bool CGeoAttributeDatabase::Impl::CheckNotMoved() {
    if (!ChangedElsewhere()) return true;
    if (m_held->walSet) {
        if (!m_walSaid) AfxMessageBox(CString(kWalUnderReads) + m_gbk, MB_OK | MB_ICONEXCLAMATION);
        m_walSaid = true;
        return false;
    }
    if (!m_movedSaid) {
        m_movedSaid = true;
        AfxMessageBox(CString(kMovedUnderEdits) + m_gbk, MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

void CGeoAttributeDatabase::Impl::ReportRead(int rc) {
    if ((rc & 0xFF) != SQLITE_CORRUPT && (rc & 0xFF) != SQLITE_NOTADB) return;
    // Another program changed the file in place under the pages held here (sqlite3 itself), or turned
    // it to write-ahead-log mode (and then checkpointed into it): pages of two versions meet in one
    // read, and the file is not damaged. That is what is said.
    if (ChangedElsewhere()) {
        CheckNotMoved();
        return;
    }
    if (m_damaged) return;
    m_damaged = true;
    AfxMessageBox(CString(kDamaged) + m_gbk + " (" + sqlite3_errstr(rc) + ")", MB_OK | MB_ICONEXCLAMATION);
}

void CGeoAttributeDatabase::Impl::ReportRefusedWrite(int rc) {
    // Only what the file refused is the user's to know; a change refused for its own content (an
    // unknown class, a taken name) is the caller's answer to give (a value too long for its field is
    // said where it is found, ReportTooLong).
    // A refusal by the file repeats for every record of a run of writes (a read-only folder refuses
    // them all): the user hears of it once.
    switch (rc & 0xFF) {
    case SQLITE_NOMEM:
        if (m_reported == 3) break;
        m_reported = 3;
        AfxMessageBox(CString(kNoMemory) + m_gbk, MB_OK | MB_ICONEXCLAMATION);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        if (m_held && m_held->outOfMemory) {
            m_held->outOfMemory = false;
            if (m_reported == 3) break;
            m_reported = 3;
            AfxMessageBox(CString(kNoMemory) + m_gbk, MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        if (m_reported == 1) break;
        m_reported = 1;
        AfxMessageBox(CString(kDatabaseBusy) + m_gbk, MB_OK | MB_ICONEXCLAMATION);
        break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
        if (m_reported == 2) break;
        m_reported = 2;
        AfxMessageBox(CString(kDatabaseUnwritable) + m_gbk + " (" + sqlite3_errstr(rc) + ")", MB_OK | MB_ICONEXCLAMATION);
        break;
    default:
        break;
    }
}

void CGeoAttributeDatabase::Impl::ReportTooLong(const CDaoFieldInfo& f, int length) {
    CString text;
    text.Format(kValueTooLong, static_cast<LPCTSTR>(f.m_strName), static_cast<int>(f.m_lSize), length);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CGeoAttributeDatabase::Impl::ReportSaveFailure(const char* what, const std::string& reason) {
    CString text = CString(what) + m_gbk;
    if (!reason.empty()) text += CString(" (") + reason.c_str() + ")";
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

sqlite3_stmt* CGeoAttributeDatabase::Impl::Prepare(const std::string& sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    m_statements.emplace(sql, st);
    return st;
}

void CGeoAttributeDatabase::Impl::ForgetStatements() {
    m_keyBound.clear();
    SchemaMayChange();
    for (auto& e : m_writeSql) e.second.st = nullptr;
    for (auto& e : m_statements) sqlite3_finalize(e.second);
    m_statements.clear();
}

bool CGeoAttributeDatabase::Impl::LoadSchema() {
    SchemaMayChange();
    m_common.clear();
    m_classes.clear();
    sqlite3_stmt* st = nullptr;
    // A file that SQLite cannot read, or one of another kind, fails here.
    if (sqlite3_prepare_v2(m_db, "PRAGMA application_id", -1, &st, nullptr) != SQLITE_OK ||
        sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != kApplicationId) {
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    st = Prepare("SELECT Class FROM TamselClasses ORDER BY Class");
    if (!st) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        m_classes[static_cast<UINT>(sqlite3_column_int64(st, 0))];
    if (rc != SQLITE_DONE) return false;
    st = Prepare(
        "SELECT Class, ColumnName, Name, Type, Size, Attributes, OrdinalPosition, Required, AllowZeroLength,"
        " CollatingOrder, ForeignName, SourceField, SourceTable, ValidationRule, ValidationText, DefaultValue"
        " FROM TamselFields ORDER BY Class, Position");
    if (!st) return false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Field f;
        UINT code = static_cast<UINT>(sqlite3_column_int64(st, 0));
        const char* col = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        f.column = col ? col : "";
        f.info.m_strName = ColumnText(st, 2);
        f.info.m_nType = static_cast<short>(sqlite3_column_int(st, 3));
        f.info.m_lSize = sqlite3_column_int(st, 4);
        f.info.m_lAttributes = sqlite3_column_int(st, 5);
        f.info.m_nOrdinalPosition = static_cast<short>(sqlite3_column_int(st, 6));
        f.info.m_bRequired = sqlite3_column_int(st, 7);
        f.info.m_bAllowZeroLength = sqlite3_column_int(st, 8);
        f.info.m_lCollatingOrder = sqlite3_column_int(st, 9);
        f.info.m_strForeignName = ColumnText(st, 10);
        f.info.m_strSourceField = ColumnText(st, 11);
        f.info.m_strSourceTable = ColumnText(st, 12);
        f.info.m_strValidationRule = ColumnText(st, 13);
        f.info.m_strValidationText = ColumnText(st, 14);
        f.info.m_strDefaultValue = ColumnText(st, 15);
        if (code == 0) {
            m_common.push_back(f);
        } else {
            auto it = m_classes.find(code);
            if (it == m_classes.end()) return false;  // fields of a table that is not there
            it->second.push_back(f);
        }
    }
    return rc == SQLITE_DONE;
}

bool CGeoAttributeDatabase::Impl::SaveFields(UINT code) {
    static const FieldList none;
    const FieldList* list = Fields(code);
    if (!list) list = &none;  // a dropped table: its rows go
    sqlite3_stmt* del = Prepare("DELETE FROM TamselFields WHERE Class=?");
    if (!del) return false;
    sqlite3_bind_int64(del, 1, code);
    if (sqlite3_step(del) != SQLITE_DONE) return false;
    sqlite3_stmt* ins = Prepare("INSERT INTO TamselFields VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!ins) return false;
    int pos = 0;
    for (const Field& f : *list) {
        sqlite3_reset(ins);
        sqlite3_clear_bindings(ins);
        sqlite3_bind_int64(ins, 1, code);
        sqlite3_bind_int(ins, 2, pos++);
        sqlite3_bind_text(ins, 3, f.column.c_str(), -1, SQLITE_TRANSIENT);
        BindText(ins, 4, f.info.m_strName);
        sqlite3_bind_int(ins, 5, f.info.m_nType);
        sqlite3_bind_int(ins, 6, f.info.m_lSize);
        sqlite3_bind_int(ins, 7, f.info.m_lAttributes);
        sqlite3_bind_int(ins, 8, f.info.m_nOrdinalPosition);
        sqlite3_bind_int(ins, 9, f.info.m_bRequired);
        sqlite3_bind_int(ins, 10, f.info.m_bAllowZeroLength);
        sqlite3_bind_int(ins, 11, f.info.m_lCollatingOrder);
        BindText(ins, 12, f.info.m_strForeignName);
        BindText(ins, 13, f.info.m_strSourceField);
        BindText(ins, 14, f.info.m_strSourceTable);
        BindText(ins, 15, f.info.m_strValidationRule);
        BindText(ins, 16, f.info.m_strValidationText);
        BindText(ins, 17, f.info.m_strDefaultValue);
        if (sqlite3_step(ins) != SQLITE_DONE) return false;
    }
    return true;
}

FieldList* CGeoAttributeDatabase::Impl::Fields(UINT code) {
    if (code == 0) return &m_common;
    auto it = m_classes.find(code);
    return it == m_classes.end() ? nullptr : &it->second;
}

std::vector<const Field*> CGeoAttributeDatabase::Impl::RecordFields(UINT code) const {
    std::vector<const Field*> all;
    RecordFields(code, all);
    return all;
}

void CGeoAttributeDatabase::Impl::RecordFields(UINT code, std::vector<const Field*>& all) const {
    all.clear();
    auto it = m_classes.find(code);
    all.reserve(m_common.size() + (it != m_classes.end() ? it->second.size() : 0));
    for (const Field& f : m_common) all.push_back(&f);
    if (it != m_classes.end())
        for (const Field& f : it->second) all.push_back(&f);
}

bool CGeoAttributeDatabase::Impl::RecordExists(UINT userID, UINT code) {
    return m_classes.count(code) && KeyExists(userID, code);
}

bool CGeoAttributeDatabase::Impl::KeyExists(UINT userID, UINT code) {
    auto bound = m_keyBound.find(code);
    if (bound == m_keyBound.end()) {
        sqlite3_stmt* st = Prepare("SELECT max(" + std::string(kKeyColumn) + ") FROM " + Quote(TableName(code)));
        if (!st) return false;
        long long top = -1;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) top = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        // A read the file refused bounds nothing: asked again next time.
        if (rc != SQLITE_ROW) {
            ReportRead(rc);
            return false;
        }
        bound = m_keyBound.emplace(code, top).first;
    }
    if (static_cast<long long>(userID) > bound->second) return false;
    std::string& sql = m_existsSql[code];  // the table name alone decides this text
    if (sql.empty()) sql = "SELECT 1 FROM " + Quote(TableName(code)) + " WHERE " + kKeyColumn + "=?";
    sqlite3_stmt* st = Prepare(sql);
    if (!st) return false;
    sqlite3_bind_int64(st, 1, userID);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportRead(rc);
    return rc == SQLITE_ROW;
}

UINT CGeoAttributeDatabase::Impl::FindRecordClass(UINT userID) {
    for (auto& c : m_classes)
        if (RecordExists(userID, c.first)) return c.first;
    return 0;
}

bool CGeoAttributeDatabase::Impl::NameTaken(const CString& name, UINT code) const {
    auto clash = [&](const FieldList& l) {
        for (const Field& f : l)
            if (f.info.m_strName.CompareNoCase(name) == 0) return true;
        return false;
    };
    if (clash(m_common)) return true;
    for (auto& c : m_classes)
        if ((code == 0 || c.first == code) && clash(c.second)) return true;
    return false;
}

std::string CGeoAttributeDatabase::Impl::PickColumnName(const CString& name, UINT code) const {
    auto taken = [&](const std::string& col) {
        if (SameName(col, kKeyColumn)) return true;
        for (const Field& f : m_common)
            if (SameName(f.column, col)) return true;
        for (auto& c : m_classes)
            if (code == 0 || c.first == code)
                for (const Field& f : c.second)
                    if (SameName(f.column, col)) return true;
        return false;
    };
    std::string u = win32::GbkToUtf8(name.str());
    if (win32::Utf8ToGbk(u) == name.str() && !taken(u)) return u;
    for (int n = 1;; ++n) {
        std::string col = "Field" + std::to_string(n);
        if (!taken(col)) return col;
    }
}

CGeoAttributeDatabase::Impl::WriteSql* CGeoAttributeDatabase::Impl::FindWriter(UINT code, bool insert) {
    const std::pair<UINT, bool> key(code, insert);
    if (!m_classes.count(code)) return nullptr;
    WriteSql& w = m_writeSql[key];
    if (w.generation != m_schemaGeneration) {
        RecordFields(code, w.fields);
        w.plan.clear();
        for (const Field* f : w.fields)
            w.plan.push_back(FieldWrite{&f->info, f->info.m_lSize, f->info.m_nType, f->info.m_bRequired != 0});
        w.generation = m_schemaGeneration;
    }
    const std::vector<const Field*>& fields = w.fields;
    bool same = w.columns.size() == fields.size();
    for (size_t i = 0; same && i < fields.size(); ++i) same = w.columns[i] == fields[i]->column;
    if (!same) {
        w.columns.clear();
        for (const Field* f : fields) w.columns.push_back(f->column);
        w.sql.clear();
        w.st = nullptr;
    }
    std::string& sql = w.sql;
    if (sql.empty() && insert) {
        sql = "INSERT INTO " + Quote(TableName(code)) + "(" + kKeyColumn;
        for (const Field* f : fields) sql += "," + Quote(f->column);
        sql += ") VALUES(?";
        for (size_t i = 0; i < fields.size(); ++i) sql += ",?";
        sql += ")";
    } else if (sql.empty()) {
        sql = "UPDATE " + Quote(TableName(code)) + " SET " + kKeyColumn + "=?";
        for (const Field* f : fields) sql += "," + Quote(f->column) + "=?";
        sql += " WHERE " + std::string(kKeyColumn) + "=?1";
    }
    if (!w.st) w.st = Prepare(sql);
    if (!w.st) return nullptr;
    m_lastWriter = &w;
    m_lastWriterKey = key;
    m_lastWriterGeneration = m_schemaGeneration;
    return &w;
}

bool CGeoAttributeDatabase::Impl::WriteRecord(UINT userID, UINT code, CValueList* pValues, bool insert) {
    if (!pValues) return false;
    WriteSql* w = Writer(code, insert);
    if (!w) return false;
    const std::vector<FieldWrite>& plan = w->plan;
    const size_t n = plan.size();
    if (pValues->GetCount() != static_cast<int>(n)) return false;
    std::vector<Stored>& stored = m_recordValues;
    if (stored.size() < n) stored.resize(n);  // never shrunk: each entry keeps its text buffer
    POSITION pos = pValues->GetHeadPosition();
    for (size_t i = 0; i < n; ++i) {
        // The list outlives the step below, so its texts are bound from where they are.
        const COleVariant& v = pValues->GetNext(pos);
        const FieldWrite& f = plan[i];
        if (StoreAsIs(v, f, stored[i])) continue;
        int tooLong = -1;
        if (!ConvertValue(v, *f.info, stored[i], true, &tooLong)) {
            if (tooLong >= 0) ReportTooLong(*f.info, tooLong);
            return false;
        }
        if (stored[i].kind == Stored::Null && f.required) return false;
    }
    // Every parameter is bound below, so a statement kept from the last write needs no clearing; the
    // text is bound in place from `stored`, which stays as it is until the step is done.
    sqlite3_stmt* st = w->st;
    sqlite3_bind_int64(st, 1, userID);
    for (size_t i = 0; i < n; ++i) BindStored(st, static_cast<int>(i) + 2, stored[i], true);
    int rc = sqlite3_step(st);
    bool ok = rc == SQLITE_DONE && sqlite3_changes(m_db) == 1;
    sqlite3_reset(st);
    if (ok && insert) {
        auto bound = m_keyBound.find(code);
        if (bound != m_keyBound.end()) bound->second = std::max(bound->second, static_cast<long long>(userID));
    }
    return ok;
}

CGeoAttributeDatabase::Impl::ReadSql* CGeoAttributeDatabase::Impl::Reader(UINT code) {
    if (m_lastReader && m_lastReaderGeneration == m_schemaGeneration && m_lastReaderCode == code) return m_lastReader;
    if (!m_classes.count(code)) return nullptr;
    ReadSql& r = m_readSql[code];
    if (r.generation != m_schemaGeneration) {
        RecordFields(code, r.fields);
        r.common = m_common.size();
        std::string sql = "SELECT " + std::string(kKeyColumn);
        for (const Field* f : r.fields) sql += "," + Quote(f->column);
        sql += " FROM " + Quote(TableName(code)) + " WHERE " + kKeyColumn + ">=? ORDER BY " + kKeyColumn + " LIMIT ?";
        r.st = Prepare(sql);
        if (!r.st) return nullptr;
        r.folded.assign(r.fields.size(), std::string());
        size_t cells = 8;
        while (cells < r.fields.size() * 2) cells *= 2;
        r.slots.assign(cells, 0);
        for (size_t i = 0; i < r.fields.size(); ++i) {
            const std::string& name = r.fields[i]->info.m_strName.str();
            std::string& folded = r.folded[i];
            folded.resize(name.size());
            size_t length = 0;
            FoldName(name.data(), name.size(), &folded[0], name.size() + 2, &length);
            folded.resize(length);
            for (size_t k = NameHash(folded.data(), length) & (cells - 1);; k = (k + 1) & (cells - 1)) {
                if (r.slots[k] == 0) {
                    r.slots[k] = static_cast<uint32_t>(i + 1);
                    break;
                }
                if (r.folded[r.slots[k] - 1] == folded) break;  // the first of the name keeps it
            }
        }
        r.generation = m_schemaGeneration;
    }
    m_lastReader = &r;
    m_lastReaderCode = code;
    m_lastReaderGeneration = m_schemaGeneration;
    return &r;
}

int CGeoAttributeDatabase::Impl::FindField(const ReadSql& r, const char* name, bool commonOnly) const {
    const size_t n = std::strlen(name);
    char buf[256];
    size_t length = 0;
    int found = -1;
    if (FoldName(name, n, buf, sizeof buf, &length)) {
        const size_t mask = r.slots.size() - 1;
        for (size_t k = NameHash(buf, length) & mask; r.slots[k]; k = (k + 1) & mask) {
            const std::string& f = r.folded[r.slots[k] - 1];
            if (f.size() == length && std::memcmp(f.data(), buf, length) == 0) {
                found = static_cast<int>(r.slots[k] - 1);
                break;
            }
        }
    } else {
        for (size_t i = 0; i < r.fields.size() && found < 0; ++i)
            if (r.fields[i]->info.m_strName.CompareNoCase(name) == 0) found = static_cast<int>(i);
    }
    return found >= 0 && (!commonOnly || static_cast<size_t>(found) < r.common) ? found : -1;
}

long CGeoAttributeDatabase::Impl::FindKept(UINT userID) {
    const std::vector<long long>& ids = m_kept.ids;
    const long long id = userID;
    size_t& at = m_kept.at;
    if (at < ids.size() && ids[at] == id) return static_cast<long>(at);
    if (at + 1 < ids.size() && ids[at + 1] == id) return static_cast<long>(++at);
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) return -1;
    at = static_cast<size_t>(it - ids.begin());
    return static_cast<long>(at);
}

long CGeoAttributeDatabase::Impl::KeptRecord(ReadSql& r, UINT userID, UINT table) {
    const bool valid = KeptValid(table);
    if (valid && userID >= m_kept.from && userID <= m_kept.to) return FindKept(userID);
    // A walk onward: the record is just past the kept run, which nothing changed.
    const bool onward = valid && userID > m_kept.to && userID - m_kept.to <= 64;
    const int run = onward ? std::min(m_kept.run * 2, static_cast<int>(kMaxRun)) : 1;
    m_kept.valid = false;
    m_kept.ids.clear();
    m_kept.values.clear();
    m_kept.bytes.clear();
    const size_t width = r.fields.size();
    sqlite3_stmt* st = r.st;
    sqlite3_bind_int64(st, 1, userID);
    sqlite3_bind_int(st, 2, run);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        m_kept.ids.push_back(sqlite3_column_int64(st, 0));
        for (size_t i = 0; i < width; ++i) {
            m_kept.values.emplace_back();
            KeptValue& k = m_kept.values.back();
            const int c = static_cast<int>(i) + 1;
            const int stored = sqlite3_column_type(st, c);
            k.null = stored == SQLITE_NULL;
            if (k.null) continue;
            switch (ReadAsOf(r.fields[i]->info.m_nType)) {
                case kReadWhole: k.n = sqlite3_column_int64(st, c); continue;
                case kReadReal: k.d = sqlite3_column_double(st, c); continue;
                case kReadText: break;
            }
            k.raw = stored == SQLITE_BLOB;
            const char* p = k.raw ? static_cast<const char*>(sqlite3_column_blob(st, c))
                                  : reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            k.at = m_kept.bytes.size();
            k.size = p ? static_cast<size_t>(sqlite3_column_bytes(st, c)) : 0;
            m_kept.bytes.append(p ? p : "", k.size);
        }
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        ReportRead(rc);
        return -1;
    }
    m_kept.valid = true;
    m_kept.table = table;
    m_kept.generation = m_schemaGeneration;
    m_kept.changes = m_changes;
    m_kept.total = sqlite3_total_changes64(m_db);
    m_kept.unsettled = m_unsettled;
    m_kept.width = width;
    m_kept.from = userID;
    // A run cut short by the end of the table covers every ID after it.
    m_kept.to = m_kept.ids.size() < static_cast<size_t>(run) ? std::numeric_limits<long long>::max() : m_kept.ids.back();
    m_kept.at = 0;
    m_kept.run = run;
    return FindKept(userID);
}

UINT CGeoAttributeDatabase::Impl::RecordClass(UINT userID) {
    if (m_classes.empty()) return 0;
    // The kept rows answer for the first table when they cover the user ID.
    const UINT first = m_classes.begin()->first;
    if (KeptValid(first) && userID >= m_kept.from && userID <= m_kept.to && FindKept(userID) >= 0) return first;
    return FindRecordClass(userID);
}

void CGeoAttributeDatabase::Impl::KeptValueInto(const KeptValue& k, const CDaoFieldInfo& info, COleVariant& v) const {
    if (k.null) {
        v = COleVariant();
        v.vt = VT_NULL;
        return;
    }
    switch (ReadAsOf(info.m_nType)) {
        case kReadWhole: NumberValue(info.m_nType, k.n, 0, v); return;
        case kReadReal: NumberValue(info.m_nType, 0, k.d, v); return;
        case kReadText: break;
    }
    if (v.vt != VT_BSTR) v = COleVariant(CString());
    TextInto(m_kept.bytes.data() + k.at, k.size, k.raw, &v.strVal);
}

bool CGeoAttributeDatabase::Impl::ReadField(UINT userID, const char* name, UINT classCode, COleVariant& v) {
    const UINT table = classCode == 0 ? RecordClass(userID) : classCode;
    ReadSql* r = Reader(table);
    if (!r) return false;
    const int f = FindField(*r, name, classCode == 0);
    if (f < 0) return false;
    const long row = KeptRecord(*r, userID, table);
    if (row < 0) return false;
    KeptValueInto(m_kept.values[static_cast<size_t>(row) * m_kept.width + static_cast<size_t>(f)],
                  r->fields[static_cast<size_t>(f)]->info, v);
    return true;
}

// ---------------------------------------------------------------------------------------------------

CGeoAttributeDatabase::CGeoAttributeDatabase(CdbDBEngine* pEngine) : m_pImpl(new Impl) {
    if (!pEngine) return;
    std::string native = NewFileBeside(std::string());
    if (native.empty()) return;
    m_pImpl->m_temporary = true;
    if (!m_pImpl->Open(native, CString(win32::NativePathToGbk(native)), false, true)) {
        ::unlink(native.c_str());
        m_pImpl->m_temporary = false;
    }
}

CGeoAttributeDatabase::CGeoAttributeDatabase(CdbDBEngine* pEngine, LPCTSTR lpszPath, int bReadOnly)
    : m_pImpl(new Impl) {
    CString gbk(lpszPath);
    if (!pEngine || gbk.IsEmpty()) return;
    std::string native = win32::GbkPathToNative(gbk.str());
    if (!FileExists(native)) return;
    CFileStatus status;
    bool readOnly = bReadOnly || (CFile::GetStatus(gbk, status) && (status.m_attribute & CFile::readOnly));
    m_pImpl->Open(native, gbk, readOnly, false);
}

CGeoAttributeDatabase::~CGeoAttributeDatabase() { delete m_pImpl; }

BOOL CGeoAttributeDatabase::IsOpen() const { return m_pImpl->m_db != nullptr; }
BOOL CGeoAttributeDatabase::IsReadOnly() const { return m_pImpl->m_db && m_pImpl->m_readOnly; }
BOOL CGeoAttributeDatabase::IsLeftInWalMode() const { return !m_pImpl->m_db && m_pImpl->m_walLeft; }
BOOL CGeoAttributeDatabase::HasUnsavedChanges() const {
    return m_pImpl->m_db && !m_pImpl->m_readOnly && m_pImpl->m_changes != m_pImpl->m_changesSaved;
}
CString CGeoAttributeDatabase::GetPathName() const { return m_pImpl->m_db ? m_pImpl->m_gbk : CString(); }

void CGeoAttributeDatabase::RemoveFileWhenDestruct(int bRemove) { m_pImpl->m_removeOnClose = bRemove != 0; }
int CGeoAttributeDatabase::IsRemoveFileWhenDestruct() const { return m_pImpl->m_removeOnClose; }

void CGeoAttributeDatabase::RemoveDatabase() { delete this; }

int CGeoAttributeDatabase::SaveKindFor(LPCTSTR lpszTarget) {
    Impl& d = *m_pImpl;
    const CString gbk(lpszTarget);
    if (!d.m_db || gbk.IsEmpty()) return kSaveNothing;
    d.m_reported = 0;
    if (!d.FlushPending()) return kSaveRefused;
    const std::string target = win32::GbkPathToNative(gbk.str());
    struct stat st;
    bool own = !d.m_temporary && ::stat(target.c_str(), &st) == 0 && st.st_dev == d.m_dev && st.st_ino == d.m_ino;
    // Another file at its own name that holds the very save this database read: a committed patch it
    // read laid over its file, which the saver then published as a patched copy because this database
    // kept the file open. The database goes on over it, its held pages kept.
    if (!own && !d.m_temporary && target == d.m_native && d.m_held && !d.m_held->moved && d.RebindToSameSave())
        own = true;
    const int kind = own ? d.OwnFileSaveKind() : d.CopySaveKind(target);
    // Whatever the save writes, even nothing, the database it leaves with the layer is damaged: said.
    if (kind != kSaveRefused && d.m_damaged) d.ReportSaveFailure(kSavingDamaged, std::string());
    return kind;
}

int CGeoAttributeDatabase::Impl::CopySaveKind(const std::string& target) {
    struct stat st;
    if (target == m_native && !m_temporary && ::stat(target.c_str(), &st) == 0) {
        // Another file stands where the one this database works on was: another program saved it
        // since (a save replaces the file). Written whole over it, the copy would undo that save.
        ReportSaveFailure(kSavedElsewhere, std::string());
        return kSaveRefused;
    }
    // Elsewhere, or its own file deleted since it was opened: written whole, from what it reads.
    return kSaveCopy;
}

int CGeoAttributeDatabase::Impl::OwnFileSaveKind() {
    // A read-only file is never written; a file with nothing held has nothing to write.
    if (m_readOnly || !m_held || m_held->Empty()) return kSaveNothing;
    if (!NoForeignJournal()) return kSaveRefused;
    uint32_t counter = 0;
    const bool read = FileCounter(counter);
    const bool pendingApplied = read && m_pending && counter == m_pendingCounter;
    if (m_held->moved || !read || (counter != m_savedCounter && !pendingApplied)) {
        ReportSaveFailure(kSavedElsewhere, std::string());
        return kSaveRefused;
    }
    if (pendingApplied) {
        // The patch of this program's last save was applied since (a recovery): the file is that save's.
        m_savedCounter = counter;
        m_pending = false;
        m_held->baseCounter = counter;
        m_held->pendingKnown = false;
    }
    return kSavePatch;
}

bool CGeoAttributeDatabase::Impl::NoForeignJournal() {
    // Read through the connection's own descriptor (see FileCounter); the log is only looked at.
    unsigned char versions[2] = {};
    struct stat log;
    if (m_held->walSet || (tamsel::ReadUnderlying(m_db, 18, versions, 2) && (versions[0] == 2 || versions[1] == 2)) ||
        (::stat((m_native + "-wal").c_str(), &log) == 0 && log.st_size > 0)) {
        m_held->walSet = true;
        m_walSaid = true;
        ReportSaveFailure(kSavedInWal, std::string());
        return false;
    }
    if (!HotJournalBeside(m_native)) return true;
    // Rolled back as SQLite would at its next lock on the file. The file was changed under this
    // database all the same (the pages that program wrote before it died, which a read here may have
    // met): the held pages are not published over it, now or later.
    RollBackJournalBeside(m_native);
    if (HotJournalBeside(m_native)) {
        ReportSaveFailure(kUnfinishedLeft, std::string());
        return false;
    }
    m_held->moved = true;
    ReportSaveFailure(kUnfinishedRolledBack, std::string());
    return false;
}

BOOL CGeoAttributeDatabase::WriteSave(CFile* pFile, int kind) {
    Impl& d = *m_pImpl;
    if (!d.m_db || !pFile || (kind != kSavePatch && kind != kSaveCopy)) return FALSE;
    if (!d.FlushPending()) return FALSE;
    std::string reason;
    const bool ok = kind == kSavePatch ? d.WritePatch(pFile, reason) : d.WriteWhole(pFile, reason);
    if (!ok) d.ReportSaveFailure(kSaveUnwritable, reason);
    return ok ? TRUE : FALSE;
}

std::function<void(BOOL)> CGeoAttributeDatabase::WhenSaved(LPCTSTR lpszTarget, int kind) {
    Impl* impl = m_pImpl;
    std::shared_ptr<bool> alive = impl->m_alive;
    const CString gbk(lpszTarget);
    const std::string native = win32::GbkPathToNative(gbk.str());
    const unsigned long long changes = impl->m_changes;
    const uint32_t patchCounter = impl->m_patchCounter;
    return [alive, impl, kind, native, gbk, changes, patchCounter](BOOL published) {
        if (published && *alive) impl->Published(kind, native, gbk, changes, patchCounter);
    };
}

BOOL CGeoAttributeDatabase::Save(LPCTSTR lpszPath) {
    Impl& d = *m_pImpl;
    const CString gbk(lpszPath);
    if (!d.m_db || gbk.IsEmpty()) return FALSE;
    const int kind = SaveKindFor(lpszPath);
    if (kind == kSaveRefused) return FALSE;
    const std::function<bool(int)> guard = PatchGuard();
    if (kind == kSaveNothing) return TRUE;
    // The same steps as a layer's save, under a commit of this file alone. A temporary database saved
    // onto its own file (made for it alone, NewFileBeside) has no leftovers of other saves to look for
    // in its folder, the temporary folder, which may hold thousands of files.
    CFileReplacement save;
    CString temp;
    CFileException e;
    const bool ownTemporary = d.m_temporary && win32::GbkPathToNative(gbk.str()) == d.m_native;
    if (!(kind == kSavePatch       ? save.AddPatch(gbk, temp, &e, guard)
          : ownTemporary           ? save.AddOwnTemporary(gbk, temp, &e)
                                   : save.Add(gbk, temp, &e))) {
        AfxMessageBox(CString(kSaveUnwritable) + CFileReplacement::FailureText(gbk, e), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CFile file;
    if (!file.Open(temp, CFile::modeWrite, &e)) {
        AfxMessageBox(CString(kSaveUnwritable) + CFileReplacement::FailureText(gbk, e), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!WriteSave(&file, kind)) return FALSE;
    try {
        file.Close();
    } catch (CFileException& fe) {
        AfxMessageBox(CString(kSaveUnwritable) + CFileReplacement::FailureText(gbk, fe), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::function<void(BOOL)> adopt = WhenSaved(lpszPath, kind);
    save.WhenDone([adopt](bool committed) { adopt(committed ? TRUE : FALSE); });
    if (!save.Commit(&e)) {
        AfxMessageBox(CString(kSaveUnwritable) + CFileReplacement::FailureText(gbk, e), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

bool CGeoAttributeDatabase::Impl::WriteWhole(CFile* pFile, std::string& reason) {
    sqlite3_file* main = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &main) != SQLITE_OK || !main) {
        reason = "no file";
        return false;
    }
    // One read transaction: every page of one commit, whatever another program does meanwhile.
    if (!Exec("BEGIN") || !Exec("SELECT count(*) FROM sqlite_master")) {
        reason = sqlite3_errmsg(m_db);
        if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
        return false;
    }
    bool ok = true;
    sqlite3_int64 size = 0;
    if (main->pMethods->xFileSize(main, &size) != SQLITE_OK) {
        reason = "I/O error";
        ok = false;
    }
    // Streamed a block at a time: a save needs no more memory than the changes it holds.
    std::vector<unsigned char> block(1 << 16);
    try {
        for (sqlite3_int64 at = 0; ok && at < size;) {
            const int n = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(block.size()), size - at));
            const int rc = main->pMethods->xRead(main, block.data(), n, at);
            if (rc != SQLITE_OK) {
                reason = sqlite3_errstr(rc);
                ok = false;
                break;
            }
            pFile->Write(block.data(), static_cast<UINT>(n));
            at += n;
        }
    } catch (CFileException& e) {
        reason = e.m_lOsError ? std::strerror(static_cast<int>(e.m_lOsError)) : "I/O error";
        ok = false;
    }
    Exec("COMMIT");
    return ok;
}

bool CGeoAttributeDatabase::Impl::WritePatch(CFile* pFile, std::string& reason) {
    const tamsel::HeldPages* held = m_held;
    if (!held) {
        reason = "no file";
        return false;
    }
    const sqlite3_int64 length = held->size >= 0 ? held->size : tamsel::UnderlyingSize(m_db);
    // The counter the patch brings the file to: the held first page's, which the engine raises at every
    // change (the file's own when the first page is not held).
    const unsigned char* first = held->pageSize >= 28 ? held->Find(0) : nullptr;
    m_patchCounter = m_savedCounter;
    if (first) m_patchCounter = tamsel::ChangeCounter(first + 24);
    try {
        CFilePatchWriter patch(pFile, static_cast<uint64_t>(length));
        const uint32_t pageSize = static_cast<uint32_t>(held->pageSize);
        held->ForEach([&](sqlite3_int64 offset, const unsigned char* page) {
            patch.AddRange(static_cast<uint64_t>(offset), page, pageSize);
        });
        patch.Finish();
    } catch (CFileException& e) {
        reason = e.m_lOsError ? std::strerror(static_cast<int>(e.m_lOsError)) : "I/O error";
        return false;
    }
    return true;
}

bool CGeoAttributeDatabase::Impl::SwitchTo(const std::string& native, const CString& gbk) {
    // A copy written at the very name the connection reads (a temporary database saved onto its own
    // file, or a file written again after it was deleted): the connection goes on, over the new file,
    // with its cache and its prepared statements, as the copy is what it read.
    if (native == m_native) {
        RemoveLinksAtJournalNames(native);
        if (tamsel::ReopenUnderlying(m_db)) {
            struct stat st;
            if (::stat(native.c_str(), &st) == 0) {
                m_dev = st.st_dev;
                m_ino = st.st_ino;
            }
            FileCounter(m_savedCounter);
            m_pending = false;
            m_gbk = gbk;
            m_readOnly = false;
            m_temporary = false;
            m_movedSaid = false;
            return true;
        }
    }
    Impl next;
    if (!next.Open(native, gbk, false, false, true)) return false;
    ForgetStatements();
    if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
    sqlite3_close(m_db);
    if (m_temporary && m_native != native) ::unlink(m_native.c_str());
    m_db = next.m_db;
    m_held = next.m_held;
    m_native = next.m_native;
    m_gbk = next.m_gbk;
    m_readOnly = false;
    m_temporary = false;
    m_dev = next.m_dev;
    m_ino = next.m_ino;
    m_savedCounter = next.m_savedCounter;
    m_pending = false;
    m_movedSaid = false;
    m_common.swap(next.m_common);
    m_classes.swap(next.m_classes);
    m_statements.swap(next.m_statements);
    m_writeSql.clear();
    m_lastWriter = nullptr;
    SchemaMayChange();
    m_keyBound.clear();
    next.m_db = nullptr;
    return true;
}

void CGeoAttributeDatabase::Impl::Published(int kind, const std::string& native, const CString& gbk,
                                            unsigned long long changes, uint32_t patchCounter) {
    if (!m_db) return;
    m_changesSaved = changes;
    if (kind == kSavePatch) {
        if (CFileReplacement::CommitPending(gbk)) {
            // Published, but the patch may not be in the file whole: its save failed after its commit
            // point, and a recovery applies it at the next open or save. The held pages stay (they are
            // what the file will hold, and more); the file may show either counter meanwhile.
            m_pending = true;
            m_pendingCounter = patchCounter;
            if (m_held) {
                m_held->pendingKnown = true;
                m_held->pendingCounter = patchCounter;
            }
            return;
        }
        // Published by rename (another program reads the file this database had open, or it has other
        // names): the connection goes on over the new file, which holds what it read with the patch.
        struct stat st;
        if (::stat(native.c_str(), &st) == 0 && (st.st_dev != m_dev || st.st_ino != m_ino) &&
            tamsel::ReopenUnderlying(m_db, true)) {
            m_dev = st.st_dev;
            m_ino = st.st_ino;
        }
        // The file holds every committed patch this database read laid over it (a save goes only once
        // they are applied), and this one: read from the file from now on.
        tamsel::DropOverlay(m_db);
        // The held pages are in the file now. Changes made after the patch was written stay held, now
        // against the file as this save left it.
        m_pending = false;
        if (m_held) m_held->pendingKnown = false;
        uint32_t counter = m_savedCounter;
        FileCounter(counter);
        m_savedCounter = counter;
        if (changes == m_changes && sqlite3_get_autocommit(m_db)) tamsel::ForgetHeldPages(m_db);
        else if (m_held) m_held->baseCounter = counter;
        return;
    }
    // A copy: the database goes on working on it, unless it changed after the copy was written; then it
    // keeps its held pages over the file it had, and the next save writes a copy again. So too while the
    // copy is not at its name yet (its save failed after its commit point; a recovery renames it).
    if (changes == m_changes && CFileReplacement::PathToRead(gbk) == gbk) SwitchTo(native, gbk);
}

BOOL CGeoAttributeDatabase::AddField(CDaoFieldInfo& info, UINT classCode, int nPos) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !IsKnownType(info.m_nType) || info.m_strName.IsEmpty()) return FALSE;
    if (!d.Fields(classCode) || d.NameTaken(info.m_strName, classCode)) return FALSE;
    return d.Change([&] {
        Field f;
        f.info = info;
        f.column = d.PickColumnName(info.m_strName, classCode);
        std::string type;
        std::string decl = Quote(f.column) + " " + DeclaredType(info, type);
        for (auto& c : d.m_classes) {
            if (classCode != 0 && c.first != classCode) continue;
            std::string sql = "ALTER TABLE " + Quote(TableName(c.first)) + " ADD COLUMN " + decl;
            if (!d.Exec(sql.c_str())) return false;
        }
        d.ForgetStatements();
        FieldList& list = *d.Fields(classCode);
        if (nPos >= 0 && nPos < static_cast<int>(list.size()))
            list.insert(list.begin() + nPos, f);
        else
            list.push_back(f);
        return d.SaveFields(classCode);
    });
}

BOOL CGeoAttributeDatabase::IsExistGC(UINT classCode) {
    return m_pImpl->m_db && classCode != 0 && m_pImpl->m_classes.count(classCode) != 0;
}

BOOL CGeoAttributeDatabase::NewGC(UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || classCode == 0 || d.m_classes.count(classCode)) return FALSE;
    return d.Change([&] {
        std::string sql = "CREATE TABLE " + Quote(TableName(classCode)) + "(" + kKeyColumn + " INTEGER PRIMARY KEY";
        for (const Field& f : d.m_common) {
            std::string type;
            sql += "," + Quote(f.column) + " " + DeclaredType(f.info, type);
        }
        sql += ")";
        if (!d.Exec(sql.c_str())) return false;
        sqlite3_stmt* st = d.Prepare("INSERT INTO TamselClasses VALUES(?)");
        if (!st) return false;
        sqlite3_bind_int64(st, 1, classCode);
        if (sqlite3_step(st) != SQLITE_DONE) return false;
        d.m_classes[classCode];
        return true;
    });
}

BOOL CGeoAttributeDatabase::DeleteGC(UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !d.m_classes.count(classCode)) return FALSE;
    return d.Change([&] {
        d.ForgetStatements();
        std::string sql = "DROP TABLE " + Quote(TableName(classCode));
        if (!d.Exec(sql.c_str())) return false;
        sqlite3_stmt* st = d.Prepare("DELETE FROM TamselClasses WHERE Class=?");
        if (!st) return false;
        sqlite3_bind_int64(st, 1, classCode);
        if (sqlite3_step(st) != SQLITE_DONE) return false;
        d.m_classes.erase(classCode);
        return d.SaveFields(classCode);
    });
}

BOOL CGeoAttributeDatabase::SetFieldsCanNULL(CStringList& names, int bAllow, UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !d.Fields(classCode)) return FALSE;
    return d.Change([&] {
        bool any = false;
        for (Field& f : *d.Fields(classCode)) {
            for (POSITION p = names.GetHeadPosition(); p;) {
                if (f.info.m_strName.CompareNoCase(names.GetNext(p)) == 0) {
                    f.info.m_bRequired = bAllow ? FALSE : TRUE;
                    any = true;
                    break;
                }
            }
        }
        return any && d.SaveFields(classCode);
    });
}

BOOL CGeoAttributeDatabase::IsExistID(UINT userID, UINT classCode) {
    Impl& d = *m_pImpl;
    Impl::SettleOnReturn settle{d};
    if (!d.m_db) return FALSE;
    return classCode == 0 ? d.FindRecordClass(userID) != 0 : d.RecordExists(userID, classCode);
}

BOOL CGeoAttributeDatabase::SetPairMark(const CString& mark) {
    Impl& d = *m_pImpl;
    if (!d.m_db) return FALSE;
    if (GetPairMark() == mark) return TRUE;
    // Part of a save, not an edit: the owner is not told, and a read-only file takes it too (it is
    // held, and reaches a copy the save writes elsewhere; the file itself is never written).
    const bool readOnly = d.m_readOnly;
    std::function<void()> onChange;
    onChange.swap(d.m_onChange);
    d.m_readOnly = false;
    const bool ok = d.ChangeOne([&] {
        if (!d.Exec("CREATE TABLE IF NOT EXISTS TamselMeta(Key TEXT PRIMARY KEY, Value TEXT)")) return false;
        sqlite3_stmt* st = d.Prepare("INSERT OR REPLACE INTO TamselMeta(Key, Value) VALUES('PairMark', ?)");
        if (!st) return false;
        sqlite3_bind_text(st, 1, mark.str().data(), static_cast<int>(mark.str().size()), SQLITE_TRANSIENT);
        bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return done;
    });
    d.m_readOnly = readOnly;
    d.m_onChange.swap(onChange);
    return ok ? TRUE : FALSE;
}

void CGeoAttributeDatabase::SetChangeHandler(std::function<void()> fn) { m_pImpl->m_onChange = std::move(fn); }

CString CGeoAttributeDatabase::GetPairMark() {
    Impl& d = *m_pImpl;
    Impl::SettleOnReturn settle{d};
    if (!d.m_db) return CString();
    // The table may not exist: then the statement does not prepare (and is not kept), and there is no mark.
    sqlite3_stmt* st = d.Prepare("SELECT Value FROM TamselMeta WHERE Key='PairMark'");
    if (!st) return CString();
    CString mark;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT)
        mark = CString(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_reset(st);
    return mark;
}

BOOL CGeoAttributeDatabase::NewID(UINT userID, CValueList* pValues, UINT classCode) {
    Impl& d = *m_pImpl;
    if (classCode == 0 || !d.m_classes.count(classCode)) return FALSE;
    return d.ChangeOne([&] { return d.WriteRecord(userID, classCode, pValues, true); });
}

BOOL CGeoAttributeDatabase::WriteID(UINT userID, CValueList* pValues, UINT classCode) {
    Impl& d = *m_pImpl;
    if (!pValues || classCode == 0 || !d.m_db || !d.m_classes.count(classCode)) return FALSE;
    bool exists;
    {
        // The look-up ends as IsExistID's does, before the write begins.
        Impl::SettleOnReturn settle{d};
        exists = d.KeyExists(userID, classCode);
    }
    return d.ChangeOne([&] { return d.WriteRecord(userID, classCode, pValues, !exists); });
}

BOOL CGeoAttributeDatabase::NewID(CValueListList* pLists, UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !pLists) return FALSE;
    if (classCode != 0 && !d.m_classes.count(classCode)) return FALSE;
    // Every list must be headed by a user ID.
    std::vector<UINT> ids;
    for (POSITION p = pLists->GetHeadPosition(); p;) {
        CValueList* l = pLists->GetNext(p);
        if (!l || l->IsEmpty()) return FALSE;
        double v = 0;
        long long id = 0;
        if (!NumberOf(l->GetHead(), v) || v != std::floor(v) || !Whole(v, 0, 4294967295.0, id)) return FALSE;
        ids.push_back(static_cast<UINT>(id));
    }
    if (classCode == 0) return TRUE;
    return d.Change([&] {
        size_t k = 0;
        for (POSITION p = pLists->GetHeadPosition(); p; ++k) {
            CValueList* l = pLists->GetNext(p);
            CValueList values;
            POSITION q = l->GetHeadPosition();
            for (l->GetNext(q); q;) values.AddTail(l->GetNext(q));
            if (!d.WriteRecord(ids[k], classCode, &values, true)) return false;
        }
        return true;
    });
}

BOOL CGeoAttributeDatabase::SetIDValue(UINT userID, CValueList* pValues, UINT classCode, LPCTSTR lpszField) {
    Impl& d = *m_pImpl;
    if (!pValues || classCode == 0 || !d.m_classes.count(classCode)) return FALSE;
    CString field(lpszField);
    if (field.IsEmpty()) return d.ChangeOne([&] { return d.WriteRecord(userID, classCode, pValues, false); });
    if (pValues->IsEmpty()) return FALSE;
    for (const Field* pf : d.RecordFields(classCode)) {
        const Field& f = *pf;
        if (f.info.m_strName.CompareNoCase(field) != 0) continue;
        Stored s;
        int tooLong = -1;
        if (!ConvertValue(pValues->GetHead(), f.info, s, false, &tooLong)) {
            if (tooLong >= 0) d.ReportTooLong(f.info, tooLong);
            return FALSE;
        }
        if (s.kind == Stored::Null && f.info.m_bRequired) return FALSE;
        return d.ChangeOne([&] {
            sqlite3_stmt* st = d.Prepare("UPDATE " + Quote(TableName(classCode)) + " SET " + Quote(f.column) +
                                         "=? WHERE " + kKeyColumn + "=?");
            if (!st) return false;
            BindStored(st, 1, s);
            sqlite3_bind_int64(st, 2, userID);
            bool ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(d.m_db) == 1;
            sqlite3_reset(st);
            return ok;
        });
    }
    return FALSE;
}

BOOL CGeoAttributeDatabase::GetIDValue(UINT userID, CValueList* pValues, UINT classCode, LPCTSTR lpszField) {
    Impl& d = *m_pImpl;
    Impl::SettleOnReturn settle{d};
    if (!d.m_db || !pValues) return FALSE;
    if (lpszField && *lpszField) {
        COleVariant v;
        if (!d.ReadField(userID, lpszField, classCode, v)) return FALSE;
        pValues->AddTail(v);
        return TRUE;
    }
    const UINT table = classCode == 0 ? d.RecordClass(userID) : classCode;
    Impl::ReadSql* r = d.Reader(table);
    if (!r) return FALSE;
    const long row = d.KeptRecord(*r, userID, table);
    if (row < 0) return FALSE;
    // Class 0 reads the common fields, which come first.
    const size_t n = classCode == 0 ? r->common : r->fields.size();
    const Impl::KeptValue* kept = &d.m_kept.values[static_cast<size_t>(row) * d.m_kept.width];
    for (size_t i = 0; i < n; ++i) {
        // Read into the list's own value: no value made and copied.
        POSITION at = pValues->AddTail(COleVariant());
        d.KeptValueInto(kept[i], r->fields[i]->info, pValues->GetAt(at));
    }
    return TRUE;
}

BOOL CGeoAttributeDatabase::GetFieldValue(UINT userID, LPCTSTR lpszField, COleVariant& value, UINT classCode) {
    Impl& d = *m_pImpl;
    Impl::SettleOnReturn settle{d};
    if (!d.m_db || !lpszField || !*lpszField) return FALSE;
    return d.ReadField(userID, lpszField, classCode, value);
}

BOOL CGeoAttributeDatabase::RemoveID(UINT userID) {
    Impl& d = *m_pImpl;
    return d.Change([&] {
        for (auto& c : d.m_classes) {
            sqlite3_stmt* st = d.Prepare("DELETE FROM " + Quote(TableName(c.first)) + " WHERE " + kKeyColumn + "=?");
            if (!st) return false;
            sqlite3_bind_int64(st, 1, userID);
            int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) return false;
        }
        return true;
    });
}

LONG CGeoAttributeDatabase::GetIDCount(UINT classCode) {
    Impl& d = *m_pImpl;
    Impl::SettleOnReturn settle{d};
    if (!d.m_db || (classCode != 0 && !d.m_classes.count(classCode))) return -1;
    long long total = 0;
    for (auto& c : d.m_classes) {
        if (classCode != 0 && c.first != classCode) continue;
        sqlite3_stmt* st = d.Prepare("SELECT count(*) FROM " + Quote(TableName(c.first)));
        if (!st) return -1;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) total += sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        if (rc != SQLITE_ROW) {
            d.ReportRead(rc);
            return -1;
        }
    }
    return static_cast<LONG>(total);
}

BOOL CGeoAttributeDatabase::HasAnyID(UINT classCode) {
    Impl& d = *m_pImpl;
    Impl::SettleOnReturn settle{d};
    if (!d.m_db) return FALSE;
    for (auto& c : d.m_classes) {
        if (classCode != 0 && c.first != classCode) continue;
        sqlite3_stmt* st = d.Prepare("SELECT 1 FROM " + Quote(TableName(c.first)) + " LIMIT 1");
        if (!st) return FALSE;
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) d.ReportRead(rc);
        if (rc == SQLITE_ROW) return TRUE;
    }
    return FALSE;
}

namespace {

int FindFieldIndex(const FieldList& list, const CString& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].info.m_strName.CompareNoCase(name) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

BOOL CGeoAttributeDatabase::ModifyGCID(UINT oldCode, UINT newCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || newCode == 0 || !d.m_classes.count(oldCode) || d.m_classes.count(newCode))
        return FALSE;
    return d.Change([&] {
        d.ForgetStatements();
        d.m_writeSql.clear();
        d.m_existsSql.erase(oldCode);
        d.m_existsSql.erase(newCode);
        std::string sql = "ALTER TABLE " + Quote(TableName(oldCode)) + " RENAME TO " + Quote(TableName(newCode));
        if (!d.Exec(sql.c_str())) return false;
        for (const char* q : {"UPDATE TamselClasses SET Class=? WHERE Class=?", "UPDATE TamselFields SET Class=? WHERE Class=?"}) {
            sqlite3_stmt* st = d.Prepare(q);
            if (!st) return false;
            sqlite3_bind_int64(st, 1, newCode);
            sqlite3_bind_int64(st, 2, oldCode);
            if (sqlite3_step(st) != SQLITE_DONE) return false;
        }
        d.m_classes[newCode].swap(d.m_classes[oldCode]);
        d.m_classes.erase(oldCode);
        return true;
    });
}

BOOL CGeoAttributeDatabase::ModifyFieldInfo(LPCTSTR lpszOldName, CDaoFieldInfo& info, UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !IsKnownType(info.m_nType) || info.m_strName.IsEmpty()) return FALSE;
    FieldList* list = d.Fields(classCode);
    if (!list) return FALSE;
    const CString oldName(lpszOldName ? lpszOldName : "");
    const int k = FindFieldIndex(*list, oldName);
    if (k < 0) return FALSE;
    const bool renamed = info.m_strName.CompareNoCase(oldName) != 0;
    if (renamed && d.NameTaken(info.m_strName, classCode)) return FALSE;
    return d.Change([&] {
        d.ForgetStatements();
        d.m_writeSql.clear();
        FieldList& fields = *d.Fields(classCode);
        const Field before = fields[k];
        Field after = before;
        after.info = info;
        std::vector<UINT> tables;
        for (auto& c : d.m_classes)
            if (classCode == 0 || c.first == classCode) tables.push_back(c.first);
        if (renamed) {
            // The column follows the field's name where the name can be a column of its own (the field's
            // present column does not count as taken).
            fields[k].column.clear();
            after.column = d.PickColumnName(info.m_strName, classCode);
            fields[k] = before;
        }
        const bool retype = before.info.m_nType != info.m_nType;
        const bool shrink = info.m_nType == dbText && info.m_lSize > 0 &&
                            (before.info.m_nType != dbText || before.info.m_lSize <= 0 || info.m_lSize < before.info.m_lSize);
        // Every value is read as the old field and converted to the new one before anything is written.
        std::vector<std::vector<std::pair<long long, Stored>>> values(tables.size());
        if (retype || shrink) {
            for (size_t t = 0; t < tables.size(); ++t) {
                sqlite3_stmt* st = d.Prepare("SELECT " + std::string(kKeyColumn) + "," + Quote(before.column) + " FROM " +
                                             Quote(TableName(tables[t])));
                if (!st) return false;
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    Stored s;
                    if (!ConvertValue(ReadValue(st, 1, before.info), info, s)) return false;
                    values[t].emplace_back(sqlite3_column_int64(st, 0), s);
                }
                sqlite3_reset(st);
                if (rc != SQLITE_DONE) return false;
            }
        }
        if (renamed && after.column != before.column) {
            for (UINT code : tables) {
                std::string sql = "ALTER TABLE " + Quote(TableName(code)) + " RENAME COLUMN " + Quote(before.column) + " TO " +
                                  Quote(after.column);
                if (!d.Exec(sql.c_str())) return false;
            }
        }
        fields[k] = after;
        if (retype) {
            // A column's declared type decides how SQLite keeps its values, so the tables are rebuilt with
            // the new type before the converted values go in.
            for (size_t t = 0; t < tables.size(); ++t) {
                const UINT code = tables[t];
                const std::string name = TableName(code), old = name + "_old";
                std::string cols = kKeyColumn, decl = std::string(kKeyColumn) + " INTEGER PRIMARY KEY";
                for (const Field* f : d.RecordFields(code)) {
                    std::string type;
                    cols += "," + Quote(f->column);
                    decl += "," + Quote(f->column) + " " + DeclaredType(f->info, type);
                }
                const std::string sql = "ALTER TABLE " + Quote(name) + " RENAME TO " + Quote(old) + ";CREATE TABLE " +
                                        Quote(name) + "(" + decl + ");INSERT INTO " + Quote(name) + "(" + cols + ") SELECT " +
                                        cols + " FROM " + Quote(old) + ";DROP TABLE " + Quote(old) + ";";
                if (!d.Exec(sql.c_str())) return false;
                sqlite3_stmt* up = d.Prepare("UPDATE " + Quote(name) + " SET " + Quote(after.column) + "=? WHERE " +
                                             kKeyColumn + "=?");
                if (!up) return false;
                for (auto& v : values[t]) {
                    sqlite3_reset(up);
                    sqlite3_clear_bindings(up);
                    BindStored(up, 1, v.second);
                    sqlite3_bind_int64(up, 2, v.first);
                    if (sqlite3_step(up) != SQLITE_DONE) return false;
                }
                sqlite3_reset(up);
            }
        }
        return d.SaveFields(classCode);
    });
}

BOOL CGeoAttributeDatabase::DeleteField(LPCTSTR lpszName, UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !d.Fields(classCode)) return FALSE;
    const int k = FindFieldIndex(*d.Fields(classCode), CString(lpszName ? lpszName : ""));
    if (k < 0) return FALSE;
    return d.Change([&] {
        d.ForgetStatements();
        d.m_writeSql.clear();
        FieldList& fields = *d.Fields(classCode);
        for (auto& c : d.m_classes) {
            if (classCode != 0 && c.first != classCode) continue;
            std::string sql = "ALTER TABLE " + Quote(TableName(c.first)) + " DROP COLUMN " + Quote(fields[k].column);
            if (!d.Exec(sql.c_str())) return false;
        }
        fields.erase(fields.begin() + k);
        return d.SaveFields(classCode);
    });
}

BOOL CGeoAttributeDatabase::SetFieldPos(CUIntArray& positions, CStringArray& names, UINT classCode) {
    Impl& d = *m_pImpl;
    if (!d.m_db || d.m_readOnly || !d.Fields(classCode)) return FALSE;
    FieldList& fields = *d.Fields(classCode);
    if (positions.GetSize() != names.GetSize() || static_cast<size_t>(names.GetSize()) != fields.size()) return FALSE;
    std::vector<std::pair<UINT, int>> order;  // (position, field index)
    std::vector<bool> seen(fields.size(), false);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const int k = FindFieldIndex(fields, names[i]);
        if (k < 0 || seen[k]) return FALSE;
        seen[k] = true;
        order.emplace_back(positions[i], k);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const std::pair<UINT, int>& a, const std::pair<UINT, int>& b) { return a.first < b.first; });
    return d.Change([&] {
        d.ForgetStatements();
        d.m_writeSql.clear();
        FieldList& list = *d.Fields(classCode);
        FieldList sorted;
        for (auto& o : order) sorted.push_back(list[o.second]);
        list.swap(sorted);
        return d.SaveFields(classCode);
    });
}
