/*
 * Tests the registry-key class against the registry that win32::ResetRegistry empties before and
 * after each test: its runtime-class registration, typed value reads and writes, and
 * CreateFoxDataSource. CreateFoxDataSource writes a data source's values under the user's ODBC.INI
 * key. For a database container it also copies three template files, from the folder named by the
 * application key's APPPATH value, into the data folder. The tests show its results: 1 on success,
 * 0 when it stops before any copy (no APPPATH, system folder too long), and 2 when a copy fails.
 * The Sz helper reads values back without going through the class.
 */
#include "GeomTestSupport.h"

#include "RegKey.h"

#include "support/PlantedLinks.h"
#include "support/TempDir.h"
#include "win32/module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The Driver value derives from the system folder set in SetUp, so every test expects
// "C:\WINDOWS\system32\vfpodbc.dll" unless it sets another folder.
class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::ResetRegistry();
        win32::SetSystemDirectory("C:\\WINDOWS\\system32");
    }
    // Resetting again here keeps values one test wrote from reaching the next, whatever order the
    // tests run in.
    void TearDown() override { win32::ResetRegistry(); }

    // The string value under HKEY_CURRENT_USER\path, or "<missing>".
    static std::string Sz(const char* path, const char* name) {
        HKEY key = nullptr;
        // Two sentinels tell a missing key apart from a missing or non-string value. The
        // free-table test expects "<missing key>" because no application key was made; the
        // missing-APPPATH test expects "<missing>" because the key was made empty.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing key>";
        char buf[512];
        DWORD size = sizeof buf, type = 0;
        LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
        // The string is built from the returned byte count, not from a terminator, since values
        // are stored without one. A value larger than 512 bytes fails the query and reads as
        // "<missing>".
        return std::string(buf, size);
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

// "geo" is the data source name every CreateFoxDataSource call below passes first.
const char kDsnKey[] = "SOFTWARE\\ODBC\\ODBC.INI\\geo";

}  // namespace

TEST_F(RegKeyTest, RunTimeClassIsRegisteredByTheLibrary) {
    CRuntimeClass* cls = CRuntimeClass::FromName("CRegKey");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, RUNTIME_CLASS(CRegKey));
    // Schema 0xFFFF and a CObject base; CreateObject below must give an object with no open
    // handle.
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRegKey::_GetBaseClass(), RUNTIME_CLASS(CObject));
    CObject* obj = cls->CreateObject();
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CRegKey)));
    EXPECT_EQ(static_cast<CRegKey*>(obj)->m_hKey, nullptr);
    delete obj;

    // The library linked itself into the class library's module chain when it was loaded.
    HINSTANCE self = GetModuleHandleFromAddress(reinterpret_cast<const void*>(&CRegKey::_GetBaseClass));
    bool linked = false;
    // Scans the whole chain; the test passes if any entry's module is the one holding
    // _GetBaseClass.
    for (CDynLinkLibrary* lib : AfxGetModuleChain()) linked = linked || lib->m_hModule == self;
    EXPECT_TRUE(linked);
}

TEST_F(RegKeyTest, ValuesWrittenAndReadBack) {
    CRegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Test"), ERROR_SUCCESS);
    EXPECT_EQ(key.m_strPath, CString("Software\\Test"));
    EXPECT_EQ(key.Write("Count", DWORD(0x12345678)), ERROR_SUCCESS);
    EXPECT_EQ(key.Write("Name", "图层"), ERROR_SUCCESS);
    EXPECT_EQ(key.Write("Empty", ""), ERROR_SUCCESS);
    const BYTE blob[3] = {0, 0xFF, 7};
    EXPECT_EQ(key.Write("Blob", blob, 3), ERROR_SUCCESS);

    DWORD count = 0;
    EXPECT_EQ(key.Read("Count", count), ERROR_SUCCESS);
    EXPECT_EQ(count, 0x12345678u);
    CString name;
    EXPECT_EQ(key.Read("name", name), ERROR_SUCCESS);  // names compare without case
    EXPECT_EQ(name, CString("图层"));

    // A string is stored without its terminator; the empty one has size 0.
    DWORD size = 0, type = 0;
    EXPECT_EQ(RegQueryValueExA(key.m_hKey, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueExA(key.m_hKey, "Empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    CString empty("unchanged");
    EXPECT_EQ(key.Read("Empty", empty), ERROR_SUCCESS);
    EXPECT_EQ(empty, CString(""));

    BYTE out[8] = {};
    size = sizeof out;
    // size goes in as the buffer's capacity and comes out as the bytes stored, so 8 in gives 3
    // out.
    EXPECT_EQ(key.Read("Blob", out, size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out[1], 0xFF);
    size = 2;
    // With room for only 2 of the 3 bytes, Read refuses and reports the 3 needed.
    EXPECT_EQ(key.Read("Blob", out, size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    key.Close();
    EXPECT_EQ(key.m_hKey, nullptr);
}

TEST_F(RegKeyTest, FailedReadsLeaveTheCallersVariablesAlone) {
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Test"), ERROR_SUCCESS);
    // 250 characters is more than Read's string buffer holds, and 200 exactly fills it (see
    // below).
    ASSERT_EQ(key.Write("Long", std::string(250, 'x').c_str()), ERROR_SUCCESS);
    ASSERT_EQ(key.Write("Fits", std::string(200, 'y').c_str()), ERROR_SUCCESS);
    CString text("before");
    EXPECT_EQ(key.Read("Long", text), ERROR_MORE_DATA);
    EXPECT_EQ(text, CString("before"));
    EXPECT_EQ(key.Read("Missing", text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, CString("before"));
    // Exactly the buffer's size, with no terminator stored: read without running past it.
    EXPECT_EQ(key.Read("Fits", text), ERROR_SUCCESS);
    EXPECT_EQ(text.str(), std::string(200, 'y'));

    DWORD value = 77;
    EXPECT_EQ(key.Read("Missing", value), ERROR_FILE_NOT_FOUND);
    // A 250-byte string read into a DWORD is refused as too large rather than as the wrong type,
    // and value keeps 77.
    EXPECT_EQ(key.Read("Long", value), ERROR_MORE_DATA);
    EXPECT_EQ(value, 77u);

    CRegKey closed;
    // A key never opened has no handle, so both directions report ERROR_INVALID_HANDLE before
    // touching the registry.
    EXPECT_EQ(closed.Read("Long", value), ERROR_INVALID_HANDLE);
    EXPECT_EQ(closed.Write("Long", DWORD(1)), ERROR_INVALID_HANDLE);
}

TEST_F(RegKeyTest, FreeTableSourceNeitherReadsTheAppPathNorCopies) {
    testsupport::TempDir data("legacygeom");
    CRegKey key;
    const std::string dir = data.Path() + "/";
    // The fourth argument 1 asks for a free-table source (SourceType DBF), so the database name is
    // ignored. The last 1 is failIfExists.
    EXPECT_EQ(key.CreateFoxDataSource("geo", dir.c_str(), "ignored", 1, 1), 1);
    // On success the call closes the key it used.
    EXPECT_EQ(key.m_hKey, nullptr);
    EXPECT_EQ(Sz(kDsnKey, "BackgroundFetch"), "Yes");
    EXPECT_EQ(Sz(kDsnKey, "Collate"), "Machine");
    EXPECT_EQ(Sz(kDsnKey, "Description"), "");
    EXPECT_EQ(Sz(kDsnKey, "Driver"), "C:\\WINDOWS\\system32\\vfpodbc.dll");
    EXPECT_EQ(Sz(kDsnKey, "Exclusive"), "No");
    EXPECT_EQ(Sz(kDsnKey, "SetNoCountOn"), "No");
    // For free tables SourceDb is the folder exactly as given; for a container it is folder + name
    // + ".DBC".
    EXPECT_EQ(Sz(kDsnKey, "SourceDb"), dir);
    EXPECT_EQ(Sz(kDsnKey, "SourceType"), "DBF");
    EXPECT_EQ(Sz("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", "geo"), "Microsoft visual FoxPro Driver");
    EXPECT_EQ(Sz("SOFTWARE\\KESTRAVION", "APPPATH"), "<missing key>");
    // APPPATH is never read and nothing is copied into the data folder.
    EXPECT_TRUE(std::filesystem::is_empty(data.Path()));
}

TEST_F(RegKeyTest, DatabaseContainerCopiesTheTemplatesNextToTheData) {
    testsupport::TempDir app("legacygeom-app"), data("legacygeom-data");
    WriteFile(app("FoxDataSource.dbc"), "container");
    // The embedded NUL, kept by the explicit length 10, checks that the copy is byte for byte.
    WriteFile(app("FoxDataSource.DCT"), std::string("memo\0bytes", 10));
    WriteFile(app("FoxDataSource.DCX"), "");
    {
        CRegKey setup;
        ASSERT_EQ(setup.Open(HKEY_CURRENT_USER, "SOFTWARE\\KESTRAVION"), ERROR_SUCCESS);
        ASSERT_EQ(setup.Write("APPPATH", app.Path().c_str()), ERROR_SUCCESS);
    }
    CRegKey key;
    const std::string dir = data.Path() + "\\";  // Windows separators are accepted in paths
    EXPECT_EQ(key.CreateFoxDataSource("geo", dir.c_str(), "geo", 0, 1), 1);
    EXPECT_EQ(key.m_hKey, nullptr);
    EXPECT_EQ(Sz(kDsnKey, "SourceDb"), dir + "geo.DBC");
    EXPECT_EQ(Sz(kDsnKey, "SourceType"), "DBC");
    EXPECT_EQ(testsupport::ReadFileBytes(data("geo.DBC")), "container");
    EXPECT_EQ(testsupport::ReadFileBytes(data("geo.DCT")), std::string("memo\0bytes", 10));
    EXPECT_TRUE(std::filesystem::exists(data("geo.DCX")));

    // Again with failIfExists: the first copy fails, the values are in place, nothing else is copied.
    std::filesystem::remove(data("geo.DCT"));
    CRegKey again;
    // geo.DBC already exists, so the first copy fails under failIfExists and the call returns 2,
    // with the registry values already written.
    EXPECT_EQ(again.CreateFoxDataSource("geo", dir.c_str(), "geo", 0, 1), 2);
    EXPECT_NE(again.m_hKey, nullptr);  // still open on the application key
    EXPECT_EQ(again.m_strPath, CString("SOFTWARE\\KESTRAVION"));
    EXPECT_FALSE(std::filesystem::exists(data("geo.DCT")));
    EXPECT_EQ(Sz(kDsnKey, "SourceType"), "DBC");

    // Without failIfExists the targets are replaced.
    EXPECT_EQ(again.CreateFoxDataSource("geo", dir.c_str(), "geo", 0, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(data("geo.DCT")));
}

TEST_F(RegKeyTest, DirectoryAndNameRunTogetherWithoutASeparator) {
    testsupport::TempDir app("legacygeom-app"), data("legacygeom-data");
    WriteFile(app("FoxDataSource.dbc"), "c");
    WriteFile(app("FoxDataSource.DCT"), "t");
    WriteFile(app("FoxDataSource.DCX"), "x");
    CRegKey setup;
    ASSERT_EQ(setup.Open(HKEY_CURRENT_USER, "SOFTWARE\\KESTRAVION"), ERROR_SUCCESS);
    ASSERT_EQ(setup.Write("APPPATH", app.Path().c_str()), ERROR_SUCCESS);
    CRegKey key;
    // data("sub") names a path inside the data folder; the name is appended with no separator, so
    // the copies land in the data folder as "subgeo.*".
    const std::string dir = data("sub");  // no trailing separator
    EXPECT_EQ(key.CreateFoxDataSource("geo", dir.c_str(), "geo", 0, 1), 1);
    EXPECT_EQ(Sz(kDsnKey, "SourceDb"), dir + "geo.DBC");
    EXPECT_EQ(testsupport::ReadFileBytes(data("subgeo.DBC")), "c");
}

TEST_F(RegKeyTest, MissingAppPathFailsAfterTheRegistryValues) {
    CRegKey key;
    // Without APPPATH the values are written first, then the call returns 0, leaving the key open
    // on the application key.
    EXPECT_EQ(key.CreateFoxDataSource("geo", "/nonexistent/", "geo", 0, 1), 0);
    EXPECT_NE(key.m_hKey, nullptr);
    EXPECT_EQ(Sz(kDsnKey, "SourceDb"), "/nonexistent/geo.DBC");
    EXPECT_EQ(Sz("SOFTWARE\\KESTRAVION", "APPPATH"), "<missing>");  // the key was created, empty

    // Template files missing from the application folder: the copy fails.
    testsupport::TempDir app("legacygeom-app");
    CRegKey setup;
    ASSERT_EQ(setup.Open(HKEY_CURRENT_USER, "SOFTWARE\\KESTRAVION"), ERROR_SUCCESS);
    ASSERT_EQ(setup.Write("APPPATH", app.Path().c_str()), ERROR_SUCCESS);
    // The application folder holds no templates, so the copy fails and returns 2; here it is also
    // the data folder.
    EXPECT_EQ(key.CreateFoxDataSource("geo", app.Path().c_str(), "geo", 0, 1), 2);
}

TEST_F(RegKeyTest, SystemFolderTooLongForAPathFails) {
    // Four hundred characters plus the driver's file name exceed a path, so the call gives up
    // before writing Driver.
    win32::SetSystemDirectory(std::string(400, 'S'));
    CRegKey key;
    EXPECT_EQ(key.CreateFoxDataSource("geo", "d", "geo", 1, 1), 0);
    EXPECT_EQ(Sz(kDsnKey, "Driver"), "<missing>");
    EXPECT_EQ(Sz(kDsnKey, "Description"), "");  // the values before it stay written
}

// The templates are copied into a folder that may come from someone else: links found at the copies'
// names (to the user's file, or to a file not there yet) are replaced, never written through.
TEST_F(RegKeyTest, TheTemplatesAreNeverCopiedThroughALink) {
    testsupport::TempDir app("legacygeom-app"), data("legacygeom-data");
    testsupport::PlantedLinks links;
    WriteFile(app("FoxDataSource.dbc"), "c");
    WriteFile(app("FoxDataSource.DCT"), "t");
    WriteFile(app("FoxDataSource.DCX"), "x");
    {
        CRegKey setup;
        ASSERT_EQ(setup.Open(HKEY_CURRENT_USER, "SOFTWARE\\KESTRAVION"), ERROR_SUCCESS);
        ASSERT_EQ(setup.Write("APPPATH", app.Path().c_str()), ERROR_SUCCESS);
    }
    // Each target name gets a link before a copy with failIfExists 0; the copy must replace the
    // links, not write to what they point at.
    for (const char* name : {"geo.DBC", "geo.DCT", "geo.DCX"}) links.PlantAt(data(name));
    ASSERT_EQ(links.Planted(), 3u);
    CRegKey key;
    EXPECT_EQ(key.CreateFoxDataSource("geo", (data.Path() + "/").c_str(), "geo", 0, 0), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(data("geo.DBC")), "c");
    EXPECT_EQ(testsupport::ReadFileBytes(data("geo.DCT")), "t");
    EXPECT_EQ(testsupport::ReadFileBytes(data("geo.DCX")), "x");
    EXPECT_TRUE(links.NothingWrittenThrough());
    for (const char* name : {"geo.DBC", "geo.DCT", "geo.DCX"}) {
        struct stat st;
        ASSERT_EQ(::lstat(data(name).c_str(), &st), 0) << name;
        // Each target ends as a plain file with one link: not a symlink, and not sharing its data
        // with a file elsewhere.
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << name;
    }
    // A link counts as a file there: with failIfExists it is left alone and the copy fails.
    std::filesystem::remove(data("geo.DBC"));
    // A dangling link: with failIfExists 1 it counts as an existing file, so the copy fails with 2
    // and "nowhere" is never created.
    ASSERT_EQ(::symlink(data("nowhere").c_str(), data("geo.DBC").c_str()), 0);
    CRegKey again;
    EXPECT_EQ(again.CreateFoxDataSource("geo", (data.Path() + "/").c_str(), "geo", 0, 1), 2);
    EXPECT_FALSE(std::filesystem::exists(data("nowhere")));
}
