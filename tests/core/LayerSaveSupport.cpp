/*
 * Helpers for the layer save tests. SavedRoads builds a roads layer with records and saves it once
 * into a temporary folder of its own. The tests then reload it with Load, rewrite every record
 * with SetAll and check the records with RecordsSay. MessagesSince reads the global log from an
 * index taken earlier, so a test sees only what its own steps logged.
 */
#include "LayerSaveSupport.h"

#include "support/RoadsWithRecords.h"

#include <afx/WinApp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace savetest {

std::string MessagesSince(size_t from) {
    std::string text;
    // The log's size is read again on each turn; a start at or past the end gives "".
    for (size_t i = from; i < AfxGetMessageLog().size(); ++i) text += AfxGetMessageLog()[i].text.str() + "\n";
    return text;
}

CGeoVectorLayer* Load(CGeoMap& map, const std::string& path) {
    // A layer of another kind casts to nullptr, so callers must test for null.
    return dynamic_cast<CGeoVectorLayer*>(map.LoadLayer(path.c_str()));
}

int SetAll(CGeoVectorLayer* layer, const char* text) {
    int written = 0;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        CGeoValueList values;
        values.AddTail(COleVariant(text));
        // The results of SetAttribute are summed, so tests compare the total with the number of
        // roads.
        written += layer->SetAttribute(object, &values);
    }
    return written;
}

std::string RecordsSay(CGeoVectorLayer* layer) {
    std::string all;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        if (object->GetObjectClassID() == 0) continue;  // an object without a class has no record
        CGeoValueList values;
        // A failed read, or a value not stored as a BSTR, gives "", the same as a disagreement.
        if (!layer->GetAttribute(object, &values) || values.GetHead().vt != VT_BSTR) return "";
        const std::string text = values.GetHead().strVal.str();
        // Each record is compared with the first one. For "旧", "旧", "新" this returns "" at the
        // third record.
        if (!all.empty() && all != text) return "";
        all = text;
    }
    return all;
}

std::string ValueInFile(const std::string& path, const char* field, UINT userID) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT \"") + field + "\" FROM GC_1 WHERE UserID = ?";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, userID);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        // Finalize and close run even after a failed prepare or open: sqlite3 accepts a null
        // statement, and a failed open can still leave a handle to close.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

SavedRoads::SavedRoads(const char* folderPrefix, int count)
    : dir(folderPrefix), lyr(dir("roads.LYR")), mdb(dir("roads.mdb")) {
    AfxSetUserDriver(nullptr);
    CGeoMap map;
    CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, count, "旧");
    EXPECT_NE(layer, nullptr);  // a constructor cannot stop the test
    if (layer) {
        EXPECT_EQ(map.SaveLayer(layer, lyr.c_str()), 1);
    }
}

}  // namespace savetest
