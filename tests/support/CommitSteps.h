// Test support: a save of several files stopped after each step of its commit, through
// CFileReplacement's step hook. Header-only.
#pragma once

#include <afx/FileReplacement.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

namespace commitsteps {
inline std::vector<std::string>& Recorded() {
    static std::vector<std::string> steps;
    return steps;
}
inline void Record(const char* step) { Recorded().push_back(step); }
inline size_t& Left() {
    static size_t left = 0;
    return left;
}
const int kStopped = 7;
inline void Stop(const char*) {
    if (--Left() == 0) ::_exit(kStopped);
}
}  // namespace commitsteps

// The names of the steps of the save's commit, done whole in this process ("" steps when it made
// none); saved says whether the save returned true.
inline std::vector<std::string> CommitSteps(const std::function<bool()>& save, bool* saved = nullptr) {
    commitsteps::Recorded().clear();
    CFileReplacement::SetStepHook(commitsteps::Record);
    const bool ok = save();
    CFileReplacement::SetStepHook(nullptr);
    if (saved) *saved = ok;
    return commitsteps::Recorded();
}

// Runs the save in a child process that ends right after the given step of its commit (0 the first), as
// a kill there would; false when it did not end there (the save finished, or failed before).
inline bool StopAfterStep(size_t step, const std::function<bool()>& save) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        commitsteps::Left() = step + 1;
        CFileReplacement::SetStepHook(commitsteps::Stop);
        save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == commitsteps::kStopped;
}

}  // namespace testsupport
