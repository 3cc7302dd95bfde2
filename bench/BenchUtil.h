// Timing and printing shared by the bench programs. A workload and its peer are timed alternately,
// several rounds each, so a noisy neighbour on a shared machine slows both rather than one. Every row
// prints wall time and processor time: wall time as before (the best round of each side, or the median
// of the rounds' own ratios where marked "m"), processor time always as the median of the rounds' own
// ratios. A busy neighbour takes the processor away for spells that wall time counts and processor time
// does not, so the processor-time ratio moves far less with the machine's load.
#pragma once

#include "win32/wintypes.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double TimeOnce(const std::function<void()>& f) {
    double t = Now();
    f();
    return Now() - t;
}

// Seconds of processor time the calling thread has used.
inline double ThreadCpuNow() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double CpuTimeOnce(const std::function<void()>& f) {
    double t = ThreadCpuNow();
    f();
    return ThreadCpuNow() - t;
}

// Seconds of processor time of the whole process (every thread, user and system) and of the child
// processes it has waited for, so a peer that runs a command (gdalwarp, the sqlite3 shell) or a library
// that starts threads is charged for all the work it caused.
inline double CpuNow() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    auto tv = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9 + tv(ru.ru_utime) + tv(ru.ru_stime);
}

// One run's wall and processor seconds.
struct Times {
    double wall = 0, cpu = 0;
};

// With BENCH_PERF_CTL naming the control FIFO of `perf record --control fifo:CTL,ACK -D -1`, the
// profiler records only between Profile(true) and Profile(false): a child's timed part alone, without
// the building of its data. Does nothing otherwise.
inline void Profile(bool on) {
    const char* ctl = std::getenv("BENCH_PERF_CTL");
    if (!ctl) return;
    const int fd = ::open(ctl, O_WRONLY);
    if (fd < 0) return;
    const std::string msg = on ? "enable\n" : "disable\n";
    const bool sent = ::write(fd, msg.data(), msg.size()) == static_cast<ssize_t>(msg.size());
    ::close(fd);
    // The profiler's answer, so that it records from here on.
    const char* ack = std::getenv("BENCH_PERF_ACK");
    const int a = sent && ack ? ::open(ack, O_RDONLY) : -1;
    if (a >= 0) {
        char buf[8];
        const ssize_t got = ::read(a, buf, sizeof buf);
        (void)got;
        ::close(a);
    }
}

inline Times Measure(const std::function<void()>& f) {
    const double w = Now(), c = CpuNow();
    f();
    return Times{Now() - w, CpuNow() - c};
}

// Per item: both times divided by `n`.
inline Times operator/(const Times& t, double n) { return Times{t.wall / n, t.cpu / n}; }

// The least of each time of two runs (each may come from a different run).
inline Times Least(const Times& a, const Times& b) {
    return Times{std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both sides of a row: the best wall time of each (ours, peer), the best processor time of each, and the
// median of the rounds' own processor-time ratios (each round times ours and then the peer, so the two
// meet much the same load). Filled by Alternate, or round by round with AddRound and then Finish.
struct Pair {
    double ours = 1e300, peer = 1e300;
    double oursCpu = 1e300, peerCpu = 1e300, cpuRatio = 0;
    std::vector<double> cpuRatios{};
};

// Pair with the wall ratio taken too as the median of the rounds' own ratios (marked "m"), which moves
// less from run to run than the ratio of each side's best round on a machine that stays busy throughout.
struct Paired {
    double ours = 1e300, peer = 1e300, ratio = 0;
    double oursCpu = 1e300, peerCpu = 1e300, cpuRatio = 0;
    std::vector<double> ratios{}, cpuRatios{};
};

inline void AddRound(Pair& p, const Times& ours, const Times& peer) {
    p.ours = std::min(p.ours, ours.wall);
    p.peer = std::min(p.peer, peer.wall);
    p.oursCpu = std::min(p.oursCpu, ours.cpu);
    p.peerCpu = std::min(p.peerCpu, peer.cpu);
    p.cpuRatios.push_back(peer.cpu > 0 ? ours.cpu / peer.cpu : 0.0);
}

inline void AddRound(Paired& p, const Times& ours, const Times& peer) {
    p.ours = std::min(p.ours, ours.wall);
    p.peer = std::min(p.peer, peer.wall);
    p.oursCpu = std::min(p.oursCpu, ours.cpu);
    p.peerCpu = std::min(p.peerCpu, peer.cpu);
    p.ratios.push_back(peer.wall > 0 ? ours.wall / peer.wall : 0.0);
    p.cpuRatios.push_back(peer.cpu > 0 ? ours.cpu / peer.cpu : 0.0);
}

// Adds one round's wall times only, its ratio to `ratios` (whose median the caller puts in the ratio).
inline void AddRound(Paired& p, std::vector<double>& ratios, double ours, double peer) {
    p.ours = std::min(p.ours, ours);
    p.peer = std::min(p.peer, peer);
    ratios.push_back(peer > 0 ? ours / peer : 0.0);
}

// Sets the medians from the rounds added.
inline void Finish(Pair& p) { p.cpuRatio = Median(p.cpuRatios); }
inline void Finish(Paired& p) {
    p.cpuRatio = Median(p.cpuRatios);
    p.ratio = Median(p.ratios);
}

// `rounds` alternating runs of ours and the peer.
inline Pair Alternate(int rounds, const std::function<void()>& ours, const std::function<void()>& peer) {
    Pair p;
    for (int r = 0; r < rounds; ++r) {
        const Times o = Measure(ours);
        AddRound(p, o, Measure(peer));
    }
    Finish(p);
    return p;
}

inline Paired AlternatePaired(int rounds, const std::function<void()>& ours, const std::function<void()>& peer) {
    Paired p;
    for (int r = 0; r < rounds; ++r) {
        const Times o = Measure(ours);
        AddRound(p, o, Measure(peer));
    }
    Finish(p);
    return p;
}

// The same pair with every time divided by `n` (time per repetition); the ratios stay.
template <class P>
P PerItem(P p, double n) {
    p.ours /= n;
    p.peer /= n;
    p.oursCpu /= n;
    p.peerCpu /= n;
    return p;
}

// The bytes malloc has handed out and not had back: small blocks from its arenas and large blocks mapped
// on their own (bucket arrays and buffers of big containers are the latter).
inline size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

inline void Header() {
    std::printf("%-58s %11s %11s %7s  %11s %11s %8s\n", "workload (peer)", "library s", "peer s", "ratio",
                "library cpu", "peer cpu", "cpu m");
}

namespace detail {
inline void Cpu(double ours, double peer, double ratio, bool median = true) {
    if (ours >= 1e300 || peer >= 1e300)
        std::printf("  %11s %11s %8s\n", "-", "-", "-");
    else
        std::printf("  %11.4f %11.4f %7.2f%s\n", ours, peer, ratio, median ? "m" : " ");
}
}  // namespace detail

// A row of wall times only (a workload whose processor time was not taken).
inline void Row(const std::string& what, double ours, double peer) {
    std::printf("%-58s %11.4f %11.4f %7.2f", what.c_str(), ours, peer, peer > 0 ? ours / peer : 0.0);
    detail::Cpu(1e300, 1e300, 0);
}

// A row of one run each side (no rounds to take a median of).
inline void Row(const std::string& what, const Times& ours, const Times& peer) {
    std::printf("%-58s %11.4f %11.4f %7.2f", what.c_str(), ours.wall, peer.wall, peer.wall > 0 ? ours.wall / peer.wall : 0.0);
    detail::Cpu(ours.cpu, peer.cpu, peer.cpu > 0 ? ours.cpu / peer.cpu : 0.0, false);
}

// Wall time: the ratio of each side's best round. Processor time: the median of the rounds' ratios.
inline void Row(const std::string& what, const Pair& p) {
    std::printf("%-58s %11.4f %11.4f %7.2f", what.c_str(), p.ours, p.peer, p.peer > 0 ? p.ours / p.peer : 0.0);
    detail::Cpu(p.oursCpu, p.peerCpu, p.cpuRatio);
}

// Wall and processor time both the median of the rounds' own ratios, marked with "m".
inline void Row(const std::string& what, const Paired& p) {
    std::printf("%-58s %11.4f %11.4f %6.2fm", what.c_str(), p.ours, p.peer, p.ratio);
    detail::Cpu(p.oursCpu, p.peerCpu, p.cpuRatio);
}

// ---- polygons on shared arcs ----------------------------------------------------------------------

// A grid of nx x ny cells of sx x sy units, the shape of a counties layer: each side of a cell is one arc
// of 6 points shared by the two cells either side, its 4 inner points off the straight line by up to
// `wobble` units (the same for both cells), drawn from a generator seeded with `seed` in the order the
// arcs are made; the arcs on the grid's border are straight when flatBorder is set. A cell's ring,
// walked once round, has 21 points (20 distinct and the first again).
struct CellGrid {
    int nx = 0, ny = 0;
    std::vector<std::vector<POINT>> horizontal, vertical;  // (ny + 1) rows of nx arcs; (nx + 1) columns of ny
    // The arc numbers of the lower side of cell (i, j) (j up to ny for the top row's upper side) and of its
    // left side (i up to nx for the right column's right side).
    size_t HIndex(int i, int j) const { return static_cast<size_t>(j) * nx + i; }
    size_t VIndex(int i, int j) const { return static_cast<size_t>(i) * ny + j; }
    const std::vector<POINT>& H(int i, int j) const { return horizontal[HIndex(i, j)]; }
    const std::vector<POINT>& V(int i, int j) const { return vertical[VIndex(i, j)]; }
    size_t RingPoints() const { return static_cast<size_t>(nx) * ny * 21; }
    // The ring of cell (i, j) counter-clockwise from its lower left corner, closed: its lower side,
    // right side, upper side backwards and left side backwards, each corner once.
    std::vector<POINT> Ring(int i, int j) const {
        std::vector<POINT> r;
        r.reserve(21);
        auto walk = [&](const std::vector<POINT>& arc, bool forward) {
            for (size_t n = 0; n + 1 < arc.size(); ++n) r.push_back(forward ? arc[n] : arc[arc.size() - 1 - n]);
        };
        walk(H(i, j), true);
        walk(V(i + 1, j), true);
        walk(H(i, j + 1), false);
        walk(V(i, j), false);
        r.push_back(r.front());
        return r;
    }
};

inline CellGrid MakeCellGrid(int nx, int ny, int sx, int sy, int wobble, unsigned seed, bool flatBorder) {
    CellGrid c;
    c.nx = nx;
    c.ny = ny;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> off(-wobble, wobble);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const bool straight = flatBorder && (j == 0 || j == ny);
            std::vector<POINT> arc;
            for (int n = 0; n <= 5; ++n)
                arc.push_back({i * sx + n * sx / 5, j * sy + (n == 0 || n == 5 || straight ? 0 : off(rng))});
            c.horizontal.push_back(arc);
        }
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const bool straight = flatBorder && (i == 0 || i == nx);
            std::vector<POINT> arc;
            for (int n = 0; n <= 5; ++n)
                arc.push_back({i * sx + (n == 0 || n == 5 || straight ? 0 : off(rng)), j * sy + n * sy / 5});
            c.vertical.push_back(arc);
        }
    return c;
}

}  // namespace bench
