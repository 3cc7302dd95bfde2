// Inside the library: who this process is, as the files a save leaves in a folder name it, so that
// another process (of this machine or another sharing the folder) can tell whether they are still in use.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace afx_machine {

// The first bytes (up to 4095) of a small file that the system keeps; "" when it cannot be read.
inline std::string ReadSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    char buf[4096];
    ssize_t n;
    do n = ::read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// This machine: 8 hexadecimal digits hashed from the machine's id (its host name where it has none), so
// that a process of another machine sharing the folder is told from a process of this one that has died.
inline const std::string& MachineTag() {
    static const std::string tag = [] {
        std::string id = ReadSmallFile("/etc/machine-id");
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
        if (id.empty()) {
            char host[256] = {};
            if (::gethostname(host, sizeof host - 1) == 0) id = host;
        }
        uint32_t h = 2166136261u;
        for (unsigned char c : id) h = (h ^ c) * 16777619u;
        char text[9];
        std::snprintf(text, sizeof text, "%08x", h);
        return std::string(text);
    }();
    return tag;
}

// Whether no process of this machine has the id.
inline bool ProcessGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

// When the process started, in clock ticks after the machine's start: with the id, it tells a process
// from a later one given the same id (after a restart, say). False when it cannot be told (no such
// process, or its entry in /proc cannot be read).
inline bool ReadProcessStart(long pid, unsigned long long& start) {
    const std::string stat = ReadSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // The command name, in parentheses, may hold anything: the fields are counted after its end.
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return false;
    // Fields 3 to 22 follow; the start time is the 22nd.
    for (int field = 2; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return false;
    }
    if (!std::isdigit(static_cast<unsigned char>(stat[at + 1]))) return false;
    start = std::strtoull(stat.c_str() + at + 1, nullptr, 10);
    return true;
}

// Whether the process is stopped (a debugger, a job stopped from its terminal): its state in
// /proc/<pid>/stat is 'T' or 't'. False when it runs, is gone, or cannot be told.
inline bool ProcessStopped(long pid) {
    const std::string stat = ReadSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
    const size_t at = stat.rfind(')');
    return at != std::string::npos && at + 2 < stat.size() && (stat[at + 2] == 'T' || stat[at + 2] == 't');
}

// As ReadProcessStart, 0 when it cannot be told.
inline unsigned long long ProcessStart(long pid) {
    unsigned long long start = 0;
    return ReadProcessStart(pid, start) ? start : 0;
}

// The program a process of this machine runs, as the system names it (/proc/<pid>/comm, native); ""
// when it cannot be read.
inline std::string ProcessName(long pid) {
    std::string name = ReadSmallFile(("/proc/" + std::to_string(pid) + "/comm").c_str());
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
    return name;
}

}  // namespace afx_machine
