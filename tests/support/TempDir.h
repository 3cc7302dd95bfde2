// Test support: a fresh folder for one test, removed with all it holds when the object goes, and whole-file
// reads and writes. Header-only, for every test folder.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// A process that ends without closing its databases (a test's child killed or ended mid-save on
// purpose, as a crash would) leaves its temporary databases in the temporary folder: "tamsel.<pid>.<n>.tmp"
// and what the engine keeps beside them. When a test program ends, those of processes that are gone
// are removed, so that a run of the suite leaves none behind; a process still running keeps its own.
class DeadProcessesTemporaries : public ::testing::Environment {
public:
    void TearDown() override {
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp && *tmp ? tmp : "/tmp";
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        while (dirent* e = ::readdir(dir)) {
            const long pid = OwnerOf(e->d_name);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                ::unlink((folder + "/" + e->d_name).c_str());
        }
        ::closedir(dir);
    }

    // The pid in a name "tamsel.<pid>.<n>.tmp" (with anything after it), else 0.
    static long OwnerOf(const std::string& name) {
        static const std::string head = "tamsel.";
        if (name.compare(0, head.size(), head) != 0) return 0;
        size_t at = head.size();
        long pid = 0;
        for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && pid < 100000000; ++at)
            pid = pid * 10 + (name[at] - '0');
        if (at == head.size() || at >= name.size() || name[at] != '.') return 0;
        const size_t n = ++at;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) ++at;
        return at > n && name.compare(at, 4, ".tmp") == 0 ? pid : 0;
    }
};

inline ::testing::Environment* const g_deadProcessesTemporaries =
    ::testing::AddGlobalTestEnvironment(new DeadProcessesTemporaries);

// The folder test folders are made in: CORVANE_TEST_TMPDIR when set (a run of the save tests on another
// file system, a vfat image say), else /tmp.
inline std::string TempRoot() {
    const char* root = std::getenv("CORVANE_TEST_TMPDIR");
    return root && *root ? std::string(root) : std::string("/tmp");
}

class TempDir {
public:
    explicit TempDir(const char* prefix = "corvane") {
        std::string tmpl = TempRoot() + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder (ASCII, so the same bytes as a GBK path, unless CORVANE_TEST_TMPDIR names another).
    const std::string& Path() const { return m_path; }
    // A file in the folder; the name is passed through as bytes (GBK names give GBK paths).
    std::string operator()(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadFileBytes(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFileBytes(const std::string& nativePath, const std::string& bytes) {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace testsupport
