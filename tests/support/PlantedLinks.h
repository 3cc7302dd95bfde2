// Test support: links planted where a save looks for names of its temporary files, as a folder received
// from someone else may hold them, and the checks that no save wrote through one. Header-only.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// The user's own file, in a folder of its own outside the folder a save writes in, and the links to it
// planted in that folder. Each planted name gets, in turn, a symbolic link to the user's file, a hard
// link to it, and a symbolic link to a file not there yet beside it (which a save opening the name with
// O_CREAT would make).
class PlantedLinks {
public:
    PlantedLinks() : m_own(m_home("own.txt")) { WriteFileBytes(m_own, kOwnBytes); }

    const std::string& OwnFile() const { return m_own; }

    enum Kind { kToOwnFile, kHardLink, kToNewFile };
    // Plants a link at path (a full path): of the kind given, or else the kinds in turn.
    void PlantAt(const std::string& path, int kind = -1) {
        bool made = false;
        switch (kind >= 0 ? kind : static_cast<int>(m_planted.size() % 3)) {
        case 0: made = ::symlink(m_own.c_str(), path.c_str()) == 0; break;
        case 1: made = ::link(m_own.c_str(), path.c_str()) == 0; break;
        default: made = ::symlink(m_home("made-through-a-link").c_str(), path.c_str()) == 0; break;
        }
        if (made) m_planted.insert(path);
    }

    // The temporary name that the k-th next value of a save counter gives the file `name` of a folder.
    // `made` is a temporary the counter has just named in that folder for the file `probe`:
    // "<folder>/<prefix><probe>.<pid>.<n><rest>", the name format of the code under test whatever its
    // prefix and rest. "" when made is not of that form.
    static std::string NextTemporaryName(const std::string& made, const std::string& probe, const std::string& name,
                                         int k) {
        const std::string pid = std::to_string(::getpid());
        const std::string key = probe + "." + pid + ".";
        const size_t at = made.rfind(key);
        if (at == std::string::npos) return "";
        const size_t digits = at + key.size();
        const size_t end = made.find_first_not_of("0123456789", digits);
        if (end == digits || end == std::string::npos) return "";
        const unsigned long long n = std::stoull(made.substr(digits, end - digits));
        return made.substr(0, at) + name + "." + pid + "." + std::to_string(n + k) + made.substr(end);
    }

    // Plants links at the temporary names (NextTemporaryName) that the next `span` values of a save
    // counter give each of `names`, each name with each of `suffixes` added. Every fourth value is left
    // free, so that each file of a save of several meets links before it finds a free name.
    void PlantAtNextTemporaries(const std::string& made, const std::string& probe, const std::vector<std::string>& names,
                                int span, const std::vector<std::string>& suffixes = {""}) {
        ASSERT_NE(NextTemporaryName(made, probe, probe, 1), "") << made;
        for (int k = 1; k <= span; ++k) {
            if (k % 4 == 0) continue;
            for (const std::string& name : names)
                for (const std::string& suffix : suffixes) PlantAt(NextTemporaryName(made, probe, name, k) + suffix);
        }
    }

    size_t Planted() const { return m_planted.size(); }
    bool IsPlanted(const std::string& path) const { return m_planted.count(path) != 0; }

    // Nothing was written through a link: the user's file holds what it held and nothing appeared
    // beside it.
    ::testing::AssertionResult NothingWrittenThrough() const {
        if (ReadFileBytes(m_own) != kOwnBytes) return ::testing::AssertionFailure() << "the user's file was overwritten";
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_home.Path())) {
            (void)e;
            ++entries;
        }
        if (entries != 1) return ::testing::AssertionFailure() << "a file was made through a link beside the user's file";
        return ::testing::AssertionSuccess();
    }

    // Every file in folder that was not planted is a regular file (not a link) that no other name
    // shares (not a hard link to the user's file).
    ::testing::AssertionResult SavedFilesAreTheirOwn(const std::string& folder) const {
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string path = e.path().string();
            if (IsPlanted(path)) continue;
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0) return ::testing::AssertionFailure() << path << " vanished";
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
                return ::testing::AssertionFailure() << path << " is a link";
            if (S_ISREG(st.st_mode) && st.st_nlink != 1)
                return ::testing::AssertionFailure() << path << " shares its data with another name";
        }
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr const char* kOwnBytes = "the user's own file, not to be touched by anyone's save";
    TempDir m_home{"corvane-own"};
    std::string m_own;
    std::set<std::string> m_planted;
};

}  // namespace testsupport
