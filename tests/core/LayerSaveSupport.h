// What the save tests of layers with their attribute databases share: a layer of roads saved once in a
// folder of its own, loading a layer back, setting and reading every record's text, the messages said
// since a point, and a value read from a saved database with sqlite3 itself (not through the library).
#pragma once

#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "support/TempDir.h"

#include <string>

namespace savetest {

// The messages logged since `from`, one per line.
std::string MessagesSince(size_t from);

// The layer file at path loaded through the map as a vector layer; NULL when it is none.
CGeoVectorLayer* Load(CGeoMap& map, const std::string& path);

// Every record of the layer set to text: the number of writes that went through.
int SetAll(CGeoVectorLayer* layer, const char* text);

// The text every record of the layer holds (its objects of a class); "" when they differ, one is missing
// or cannot be read.
std::string RecordsSay(CGeoVectorLayer* layer);

// The text of field `field` in the record of userID of class 1, read from the database file at path with
// sqlite3 (as it stores it, UTF-8); "" when there is none.
std::string ValueInFile(const std::string& path, const char* field, UINT userID);

// A layer of `count` roads (testsupport::MakeRoadsWithRecords) saved once with every record "旧" as
// roads.LYR with roads.mdb, in a folder of its own.
struct SavedRoads {
    testsupport::TempDir dir;
    const std::string lyr, mdb;
    SavedRoads(const char* folderPrefix, int count);
};

}  // namespace savetest
