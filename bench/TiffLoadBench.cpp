// The peak memory and the time of loading a TIFF, against GDAL reading the same file into a buffer.
//
// Each load runs in a fresh process (this program run again), so its peak resident memory (VmHWM)
// is the load's own: CNewDIB::ReadFile, or GDALOpen and one RasterIO of every
// band into a buffer of the image's bytes. Layouts of 6000 x 6000 made here with GDAL: RGB in strips and
// in tiles of 256, uncompressed, LZW, deflate and JPEG; an 8-bit palette image in strips and tiles. With
// `large`, also a 20000 x 20000 RGB image in uncompressed strips (1.2 GB of pixels, an orthophoto
// mosaic's size). Each layout's rounds alternate the two sides. Printed: the pixel bytes, each side's
// peak (the median of its rounds) as MB and as a multiple of the pixel bytes, also less what the same
// process holds before the load (its libraries started: the "idle" process); and the median of the
// rounds' wall and processor time ratios (ours / GDAL's), each the child's own load.
//
// Fails (exit 1) when either side cannot read a file, or the two read different pixels: each child
// hashes what it read, RGB samples (or palette indices) row by row from the top.
#include "BenchUtil.h"

#include <brisca/brisca.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef BENCH_HAVE_GDAL
#include <cpl_conv.h>
#include <gdal.h>
#endif

namespace {

struct Load {
    bool ok = false;
    uint64_t hash = 0;
    double wall = 0, cpu = 0;  // the load alone, in the child
    double peakMb = 0;         // the child's peak resident memory
};

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The process's peak resident memory since it was started (VmHWM), in MB. (The kernel's maxrss of a
// child would also count what the parent held when it forked.)
double PeakMb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f) && std::sscanf(line, "VmHWM: %llu kB", &kb) != 1) {
    }
    std::fclose(f);
    return (double)kb / 1024.0;
}

double ProcessCpu()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// ---- the children -----------------------------------------------------------------------------------

// Prints "ok hash wall cpu" for the load of path; "fail" when it could not be read.
int ChildOurs(const char* path)
{
    const double w = bench::Now(), c = ProcessCpu();
    CNewDIB dib;
    if (!dib.ReadFile(path)) {
        std::printf("fail %s\n", (const char*)dib.GetReadError());
        return 1;
    }
    const double wall = bench::Now() - w, cpu = ProcessCpu() - c;
    const int width = dib.GetWidth(), height = dib.GetHeight(), bits = dib.GetBitCount();
    uint64_t h = 1469598103934665603ull;
    std::vector<uint8_t> row((size_t)width * 3);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows: the top row is the last
        const BYTE* src = dib.GetDIBBits() + (size_t)y * dib.GetBytesPerLine();
        if (bits == 8) {
            h = Fnv(h, src, (size_t)width);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            row[3 * (size_t)x] = src[3 * x + 2];
            row[3 * (size_t)x + 1] = src[3 * x + 1];
            row[3 * (size_t)x + 2] = src[3 * x];
        }
        h = Fnv(h, row.data(), row.size());
    }
    std::printf("ok %llu %.6f %.6f %.3f\n", (unsigned long long)h, wall, cpu, PeakMb());
    return 0;
}

#ifdef BENCH_HAVE_GDAL
int ChildGdal(const char* path)
{
    GDALAllRegister();
    const double w = bench::Now(), c = ProcessCpu();
    GDALDatasetH ds = GDALOpen(path, GA_ReadOnly);
    if (!ds) {
        std::printf("fail open\n");
        return 1;
    }
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds);
    const int bands = std::min(3, GDALGetRasterCount(ds));
    std::vector<uint8_t> pixels((size_t)width * height * bands);
    const CPLErr err = GDALDatasetRasterIO(ds, GF_Read, 0, 0, width, height, pixels.data(), width, height, GDT_Byte,
                                           bands, nullptr, bands, (GSpacing)width * bands, 1);
    GDALClose(ds);
    if (err != CE_None) {
        std::printf("fail read\n");
        return 1;
    }
    const double wall = bench::Now() - w, cpu = ProcessCpu() - c;
    const uint64_t h = Fnv(1469598103934665603ull, pixels.data(), pixels.size());
    std::printf("ok %llu %.6f %.6f %.3f\n", (unsigned long long)h, wall, cpu, PeakMb());
    return 0;
}
#endif

// ---- the parent -------------------------------------------------------------------------------------

std::string g_self;

// Runs this program as `side path` in a fresh process and reads what it printed and its peak memory.
Load Run(const char* side, const std::string& path)
{
    Load got;
    int fds[2];
    if (pipe(fds) != 0) return got;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl(g_self.c_str(), g_self.c_str(), side, path.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return got;
    unsigned long long hash = 0;
    got.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             std::sscanf(out.c_str(), "ok %llu %lf %lf %lf", &hash, &got.wall, &got.cpu, &got.peakMb) == 4;
    got.hash = hash;
    if (!got.ok) std::fprintf(stderr, "%s %s: %s\n", side, path.c_str(), out.c_str());
    return got;
}

#ifdef BENCH_HAVE_GDAL
// Writes a width x height image of the pattern below (3 bands, or 1 with a palette) as a TIFF with the
// creation options given.
bool Make(const std::string& path, int width, int height, bool palette, const std::vector<const char*>& options)
{
    GDALDriverH mem = GDALGetDriverByName("MEM"), gtiff = GDALGetDriverByName("GTiff");
    const int bands = palette ? 1 : 3;
    GDALDatasetH src = GDALCreate(mem, "", width, height, bands, GDT_Byte, nullptr);
    if (!src) return false;
    std::vector<uint8_t> row((size_t)width);
    // Smooth gradients with a little noise and edges: compressible, not trivially so.
    uint32_t seed = 12345;
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(src, b);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = (int)(seed >> 29);
                const int v = palette ? ((x / 40) * 7 + (y / 40) * 13 + ((x ^ y) & 64 ? 3 : 0)) & 255
                                      : (b == 1 ? (x + y) / 47 : b == 2 ? (x * 3 + 2 * y) / 91 : ((x / 150) ^ (y / 150)) * 37) +
                                            noise;
                row[(size_t)x] = (uint8_t)(v & 255);
            }
            if (GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Byte, 0, 0) != CE_None) {
                GDALClose(src);
                return false;
            }
        }
    }
    if (palette) {
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        for (int i = 0; i < 256; ++i) {
            const GDALColorEntry e{(short)i, (short)(255 - i), (short)((i * 7) & 255), 255};
            GDALSetColorEntry(table, i, &e);
        }
        GDALSetRasterColorTable(GDALGetRasterBand(src, 1), table);
        GDALDestroyColorTable(table);
    }
    std::vector<char*> opts;
    for (const char* o : options) opts.push_back(const_cast<char*>(o));
    opts.push_back(nullptr);
    GDALDatasetH out = GDALCreateCopy(gtiff, path.c_str(), src, FALSE, opts.data(), nullptr, nullptr);
    GDALClose(src);
    if (!out) return false;
    GDALClose(out);
    return true;
}
#endif

struct Layout {
    const char* name;
    int width, height;
    bool palette;
    std::vector<const char*> options;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "ours") == 0) return ChildOurs(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "idle") == 0) {
        // What a process holds before any load: its libraries mapped and started.
        CNewDIB dib;
        std::printf("ok 0 0 0 %.3f\n", PeakMb());
        return dib.Ready();
    }
#ifndef BENCH_HAVE_GDAL
    std::printf("TiffLoadBench: built without GDAL, nothing to measure against\n");
    return 0;
#else
    if (argc == 3 && std::strcmp(argv[1], "gdal") == 0) return ChildGdal(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "gdalidle") == 0) {
        GDALAllRegister();
        std::printf("ok 0 0 0 %.3f\n", PeakMb());
        return 0;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    g_self = self;
    const bool large = argc > 1 && std::strcmp(argv[1], "large") == 0;
    char dirTemplate[] = "/tmp/corvane-tiffload-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");  // no .aux.xml beside the files

    std::vector<Layout> layouts = {
        {"RGB strips, uncompressed", 6000, 6000, false, {}},
        {"RGB strips, LZW", 6000, 6000, false, {"COMPRESS=LZW"}},
        {"RGB one strip, deflate", 6000, 6000, false, {"COMPRESS=DEFLATE", "BLOCKYSIZE=6000"}},
        {"RGB tiles 256, uncompressed", 6000, 6000, false, {"TILED=YES"}},
        {"RGB tiles 256, deflate", 6000, 6000, false, {"TILED=YES", "COMPRESS=DEFLATE"}},
        {"RGB tiles 256, JPEG YCbCr", 6000, 6000, false, {"TILED=YES", "COMPRESS=JPEG", "PHOTOMETRIC=YCBCR"}},
        {"palette strips, LZW", 6000, 6000, true, {"COMPRESS=LZW"}},
        {"palette tiles 256, uncompressed", 6000, 6000, true, {"TILED=YES"}},
    };
    if (large) layouts.push_back({"RGB strips, uncompressed", 20000, 20000, false, {}});

    const Load idleOurs = Run("idle", "-"), idleGdal = Run("gdalidle", "-");
    std::printf("idle process: ours %.1f MB, GDAL's %.1f MB (subtracted in the \"net\" columns)\n\n", idleOurs.peakMb,
                idleGdal.peakMb);
    std::printf("%-40s %9s | %22s %8s | %22s %8s | %7s %7s\n", "layout", "pixels MB", "ours peak MB (x pixels)",
                "net x", "GDAL peak MB (x pixels)", "net x", "wall", "cpu");
    const int kRounds = 3;
    bool allOk = true;
    for (const Layout& l : layouts) {
        const std::string path = std::string(dir) + "/image.tif";
        if (!Make(path, l.width, l.height, l.palette, l.options)) {
            std::printf("%s: could not be written\n", l.name);
            allOk = false;
            continue;
        }
        const double pixelMb = (double)l.width * l.height * (l.palette ? 1 : 3) / (1024.0 * 1024.0);
        std::vector<double> ours, gdal, wall, cpu;
        bool same = true, ok = true;
        for (int r = 0; r < kRounds && ok; ++r) {
            Load a, b;
            if (r % 2 == 0) {
                a = Run("ours", path);
                b = Run("gdal", path);
            } else {
                b = Run("gdal", path);
                a = Run("ours", path);
            }
            ok = a.ok && b.ok;
            same = same && a.hash == b.hash;
            ours.push_back(a.peakMb);
            gdal.push_back(b.peakMb);
            wall.push_back(a.wall / std::max(b.wall, 1e-9));
            cpu.push_back(a.cpu / std::max(b.cpu, 1e-9));
        }
        std::remove(path.c_str());
        if (!ok || !same) {
            std::printf("%-28s %5dx%-5d FAILED: %s\n", l.name, l.width, l.height,
                        !ok ? "a side could not read it" : "different pixels");
            allOk = false;
            continue;
        }
        const double o = bench::Median(ours), g = bench::Median(gdal);
        char name[64];
        std::snprintf(name, sizeof name, "%s %dx%d", l.name, l.width, l.height);
        std::printf("%-40s %9.1f | %12.1f (%5.2fx) %7.2fx | %12.1f (%5.2fx) %7.2fx | %6.2fm %6.2fm\n", name, pixelMb, o,
                    o / pixelMb, (o - idleOurs.peakMb) / pixelMb, g, g / pixelMb, (g - idleGdal.peakMb) / pixelMb,
                    bench::Median(wall), bench::Median(cpu));
        std::fflush(stdout);
    }
    rmdir(dir);
    return allOk ? 0 : 1;
#endif
}
