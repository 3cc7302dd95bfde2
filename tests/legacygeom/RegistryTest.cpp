// The file-backed registry the registry key class runs on.
#include "GeomTestSupport.h"

#include "win32/filesync.h"
#include "win32/registry.h"

#include "support/PlantedLinks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {
// Resetting before and after each test keeps keys made by one test from being seen by the next.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { win32::ResetRegistry(); }
    void TearDown() override { win32::ResetRegistry(); }
};

// The size passed is text.size(), with no terminating NUL, so "1" is stored as one byte; the size
// of 1 checked later depends on this.
LONG SetSz(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size()));
}
}  // namespace

TEST_F(RegistryTest, CreateOpenAndDisposition) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One call creates all three levels of the path, so the disposition reports a new key.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\B\\C", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY again = nullptr;
    // The same path in lower case opens the key made above: names compare without regard to case.
    // The value set as "v" is likewise read back as "V".
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(SetSz(key, "v", "1"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(again, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1u);

    HKEY missing = nullptr;
    // Opening a key that does not exist fails and creates nothing.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\X", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    // A path that starts with a backslash is refused before any key is made.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &missing, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Once a handle is closed, it is no longer valid, so closing it a second time is an error.
    // Closing the predefined root key still succeeds.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, VolatileKeysStayOutOfTheFileAndRefuseLastingChildren) {
    testsupport::TempDir dir("registry");
    // From here on, the registry's lasting keys are saved to reg.txt, which the test reads back
    // below.
    win32::SetRegistryFile(dir("reg.txt"));
    HKEY lasting = nullptr, fleeting = nullptr, child = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Lasting", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lasting, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Fleeting", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &fleeting, nullptr),
              ERROR_SUCCESS);
    // Options of 0 ask for a lasting key, which a volatile parent refuses.
    EXPECT_EQ(RegCreateKeyExA(fleeting, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    EXPECT_EQ(SetSz(lasting, "kept", "yes"), ERROR_SUCCESS);
    EXPECT_EQ(SetSz(fleeting, "lost", "yes"), ERROR_SUCCESS);
    RegCloseKey(lasting);
    RegCloseKey(fleeting);

    const std::string file = testsupport::ReadFileBytes(dir("reg.txt"));
    // Value bytes are saved as hex: "yes" is 79 65 73.
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Lasting]\n\"kept\"=sz:796573\n"), std::string::npos) << file;
    // The volatile key leaves no trace in the file: neither its name nor its value appears.
    EXPECT_EQ(file.find("Fleeting"), std::string::npos) << file;
}

TEST_F(RegistryTest, FileRoundTripKeepsExactBytesAndOddNames) {
    testsupport::TempDir dir("registry");
    win32::SetRegistryFile(dir("reg.txt"));
    HKEY key = nullptr;
    // The brackets, '=', quotes and non-ASCII characters in the name test that names are escaped
    // in the file and parsed back.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "数据\\[x]=\"y\"", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The embedded NUL, newline and ']' test that value bytes round-trip exactly.
    const std::string bytes("a\0b\n]", 5);
    ASSERT_EQ(RegSetValueExA(key, "名=\"%", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()), 5),
              ERROR_SUCCESS);
    const DWORD number = 0xCAFE;
    // A null name sets the default value, which the query with "" below reaches.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string before = win32::DumpRegistry();

    // The reset drops the keys from memory. Binding the file again must rebuild a dump identical
    // to the one taken before.
    win32::ResetRegistry();
    EXPECT_EQ(win32::DumpRegistry().find("数据"), std::string::npos);
    win32::SetRegistryFile(dir("reg.txt"));
    EXPECT_EQ(win32::DumpRegistry(), before);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "数据\\[X]=\"Y\"", 0, KEY_READ, &key), ERROR_SUCCESS);
    char out[8];
    DWORD size = sizeof out, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "名=\"%", nullptr, &type, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::string(out, size), bytes);
    // A 2-byte buffer cannot hold the 4-byte DWORD. The query returns ERROR_MORE_DATA, sets size
    // to the 4 bytes needed and writes nothing into the buffer.
    size = 2;
    char small[2] = {'k', 'k'};
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 'k');  // untouched
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    HKEY key = nullptr, child = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "P", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(key, "Q", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SetSz(child, "v", "x"), ERROR_SUCCESS);
    // The access-denied error comes from the subkey Q, not from the value v.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "P"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteValueA(child, "v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(child, "v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(key, "Q"), ERROR_SUCCESS);
    // The handle to Q stays open after its key is deleted, but writes through it now fail.
    EXPECT_EQ(SetSz(child, "v", "x"), ERROR_KEY_DELETED);
    RegCloseKey(child);
    RegCloseKey(key);
}

// The registry file is written to a temporary of its own beside it and renamed into place: a link left
// at the name it once always used ("<file>.tmp"), or at the names its temporaries take next, is not
// written through.
TEST_F(RegistryTest, TheRegistryFileIsNeverWrittenThroughALink) {
    testsupport::TempDir dir("registry");
    testsupport::PlantedLinks links;
    std::string made;
    // A probe temporary is made and then removed, so the names the next temporaries will take can
    // be predicted from it.
    const int fd = win32::CreateTempBeside(dir("probe"), made);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(made.c_str());
    // Links are planted at 40 predicted temporary names for reg.txt, and at reg.txt.tmp on the
    // next line, before any save happens.
    ASSERT_NO_FATAL_FAILURE(links.PlantAtNextTemporaries(made, "probe", {"reg.txt"}, 40));
    links.PlantAt(dir("reg.txt.tmp"));
    win32::SetRegistryFile(dir("reg.txt"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Lasting", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(SetSz(key, "kept", "yes"), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string file = testsupport::ReadFileBytes(dir("reg.txt"));
    EXPECT_NE(file.find("\"kept\"=sz:796573\n"), std::string::npos) << file;
    // The value must reach reg.txt itself while every planted link stays unwritten.
    EXPECT_TRUE(links.NothingWrittenThrough());
    EXPECT_TRUE(links.SavedFilesAreTheirOwn(dir.Path()));
}
