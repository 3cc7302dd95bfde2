// The planar geometry library, CorvaneGeom: a parcel (an L-shaped polygon), a pond and a lake, five
// wells, a road (a polyline), a pipeline (a segment) and circles around two wells, asked of each other
// with the library's predicates and measures: where each well lies (inside, on the boundary, outside),
// which figures meet which polygon, how far each well is from the road. The answers are printed and
// drawn into demo-geometry.png (figures that meet a polygon in red; a legend says what each colour of
// wells and figures means), and checked against the answers the figures were laid out to give: the
// demo fails when one differs.
#include <CorvaneGeom.h>

#include <win32/codepage.h>
#include <win32/gdirecord.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Ring {
    const char* name;
    std::vector<tagPOINT> pts;  // closed: the last point repeats the first
    COLORREF fill;
};

struct Well {
    const char* name;
    tagPOINT at;
    unsigned char where[3];  // the position code expected in the parcel, the pond and the lake
};

const char* const kWhere[] = {"outside", "on the boundary of", "inside"};

// Millimetres, y up, in the demo's 100 m square; the picture shows it on 800 pixels.
const int kSize = 800;
POINT Px(const tagPOINT& p) { return POINT{p.x * kSize / 100000, kSize - p.y * kSize / 100000}; }

std::vector<POINT> Px(const std::vector<tagPOINT>& pts) {
    std::vector<POINT> out;
    for (const tagPOINT& p : pts) out.push_back(Px(p));
    return out;
}

}  // namespace

int RunGeometryDemo(const std::string& outDir) {
    std::printf("\n== planar geometry (CorvaneGeom): wells, a road, a pipeline and circles against three polygons ==\n");
    std::vector<Ring> rings = {
        {"parcel", {{10000, 10000}, {60000, 10000}, {60000, 30000}, {30000, 30000}, {30000, 60000}, {10000, 60000}, {10000, 10000}},
         RGB(245, 230, 160)},
        {"pond", {{15000, 15000}, {25000, 15000}, {25000, 25000}, {15000, 25000}, {15000, 15000}}, RGB(160, 200, 240)},
        {"lake", {{65000, 55000}, {80000, 50000}, {92000, 60000}, {88000, 78000}, {72000, 80000}, {62000, 68000}, {65000, 55000}},
         RGB(160, 200, 240)},
    };
    const Well wells[] = {
        {"well 1", {20000, 20000}, {2, 2, 0}},  // in the pond, which lies in the parcel
        {"well 2", {45000, 20000}, {2, 0, 0}},
        {"well 3", {45000, 45000}, {0, 0, 0}},  // in the parcel's notch
        {"well 4", {60000, 20000}, {1, 0, 0}},  // on the parcel's east edge
        {"well 5", {75000, 65000}, {0, 0, 2}},
    };
    std::vector<tagPOINT> road = {{0, 40000}, {40000, 40000}, {50000, 90000}, {100000, 90000}};
    tagPOINT pipeA{20000, 20000}, pipeB{70000, 60000};
    struct Circle {
        const char* name;
        tagPOINT centre;
        LONG r;
        int meets[3];  // expected: meets the parcel, the pond, the lake
    };
    const Circle circles[] = {{"8 m round well 3", {45000, 45000}, 8000, {0, 0, 0}},
                              {"16 m round well 3", {45000, 45000}, 16000, {1, 0, 0}},
                              {"8 m round well 2", {45000, 20000}, 8000, {1, 0, 0}}};
    const int roadMeets[3] = {1, 0, 0}, pipeMeets[3] = {1, 1, 1};

    int wrong = 0;
    auto check = [&wrong](bool ok, const std::string& what) {
        if (!ok) {
            std::printf("  WRONG: %s\n", what.c_str());
            ++wrong;
        }
    };
    for (const Well& w : wells) {
        tagPOINT at = w.at;
        std::string line = std::string("  ") + w.name + ":";
        for (size_t k = 0; k < rings.size(); ++k) {
            const unsigned char code = PointWithPolygonEx(&at, rings[k].pts.data(), static_cast<LONG>(rings[k].pts.size()));
            line += std::string(" ") + kWhere[code] + " the " + rings[k].name + (k + 1 < rings.size() ? "," : ";");
            check(code == w.where[k], std::string(w.name) + " and the " + rings[k].name);
        }
        // A polyline of n segments is n + 1 points; squared distances come back in the square of the unit.
        const double d = std::sqrt(DPointToFoldLine(&at, static_cast<int>(road.size()) - 1, road.data())) / 1000;
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.1f m from the road", d);
        std::printf("%s%s\n", line.c_str(), buf);
    }
    tagPOINT second = wells[1].at;
    check(std::fabs(std::sqrt(DPointToFoldLine(&second, static_cast<int>(road.size()) - 1, road.data())) -
                    std::hypot(5000.0, 20000.0)) < 1.0,
          "well 2's distance from the road");

    for (size_t k = 0; k < rings.size(); ++k) {
        Ring& ring = rings[k];
        const int n = static_cast<int>(ring.pts.size());
        const int byRoad = PolygonWithFoldLine(ring.pts.data(), n, road.data(), static_cast<LONG>(road.size()), 1);
        const int byPipe = PolygonWithLineSeg(ring.pts.data(), n, &pipeA, &pipeB, 1);
        std::printf("  the %s: the road %s it, the pipeline %s it", ring.name, byRoad ? "meets" : "misses",
                    byPipe ? "meets" : "misses");
        check(byRoad == roadMeets[k], std::string("the road and the ") + ring.name);
        check(byPipe == pipeMeets[k], std::string("the pipeline and the ") + ring.name);
        for (const Circle& c : circles) {
            tagPOINT centre = c.centre;
            const int meets = PolygonWithCircle(ring.pts.data(), n, &centre, c.r, 1);
            std::printf(", the circle %s %s it", c.name, meets ? "meets" : "misses");
            check(meets == c.meets[k], std::string("the circle ") + c.name + " and the " + ring.name);
        }
        std::printf("\n");
    }

    // The picture: polygons filled, figures that meet one of them in red, the others in grey; each well
    // green inside a polygon, orange on a boundary, black outside all.
    CDC dc;
    dc.Attach(win32::CreateImageDC(kSize, kSize));
    HFONT font = ::CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
    HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, font);
    ::SetBkMode(dc.m_hDC, TRANSPARENT);
    auto pen = [&dc](COLORREF c, int w) { return ::SelectObject(dc.m_hDC, ::CreatePen(PS_SOLID, w, c)); };
    auto drop = [&dc](HGDIOBJ old) { ::DeleteObject(::SelectObject(dc.m_hDC, old)); };
    for (const Ring& ring : rings) {
        HGDIOBJ oldBrush = ::SelectObject(dc.m_hDC, ::CreateSolidBrush(ring.fill));
        HGDIOBJ oldPen = pen(RGB(90, 70, 50), 2);
        const std::vector<POINT> p = Px(ring.pts);
        ::Polygon(dc.m_hDC, p.data(), static_cast<int>(p.size()));
        drop(oldPen);
        drop(oldBrush);
        const POINT at = Px(ring.pts[1]);
        ::TextOutA(dc.m_hDC, at.x - 50, at.y + 4, ring.name, static_cast<int>(std::string(ring.name).size()));
    }
    const auto any = [](const int* m) { return m[0] || m[1] || m[2]; };
    HGDIOBJ old = pen(any(roadMeets) ? RGB(200, 0, 0) : RGB(120, 120, 120), 3);
    const std::vector<POINT> r = Px(road);
    ::Polyline(dc.m_hDC, r.data(), static_cast<int>(r.size()));
    drop(old);
    old = pen(any(pipeMeets) ? RGB(200, 0, 0) : RGB(120, 120, 120), 2);
    const POINT a = Px(pipeA), b = Px(pipeB);
    ::MoveToEx(dc.m_hDC, a.x, a.y, nullptr);
    ::LineTo(dc.m_hDC, b.x, b.y);
    drop(old);
    HGDIOBJ hollow = ::SelectObject(dc.m_hDC, ::GetStockObject(NULL_BRUSH));
    for (const Circle& c : circles) {
        old = pen(any(c.meets) ? RGB(200, 0, 0) : RGB(120, 120, 120), 1);
        const POINT o = Px(c.centre);
        const int rr = c.r * kSize / 100000;
        ::Ellipse(dc.m_hDC, o.x - rr, o.y - rr, o.x + rr + 1, o.y + rr + 1);
        drop(old);
    }
    ::SelectObject(dc.m_hDC, hollow);
    for (const Well& w : wells) {
        const bool in = w.where[0] == 2 || w.where[1] == 2 || w.where[2] == 2;
        const bool edge = w.where[0] == 1 || w.where[1] == 1 || w.where[2] == 1;
        const COLORREF c = in ? RGB(0, 150, 0) : edge ? RGB(230, 130, 0) : RGB(0, 0, 0);
        HGDIOBJ oldBrush = ::SelectObject(dc.m_hDC, ::CreateSolidBrush(c));
        old = pen(c, 1);
        const POINT o = Px(w.at);
        ::Ellipse(dc.m_hDC, o.x - 5, o.y - 5, o.x + 6, o.y + 6);
        drop(old);
        drop(oldBrush);
        ::TextOutA(dc.m_hDC, o.x + 8, o.y - 7, w.name, static_cast<int>(std::string(w.name).size()));
    }
    // The legend, in the empty south-east corner: what the wells' colours and the figures' colours say.
    {
        const RECT box{548, 626, 792, 792};
        HGDIOBJ oldBrush = ::SelectObject(dc.m_hDC, ::CreateSolidBrush(RGB(255, 255, 255)));
        old = pen(RGB(90, 90, 90), 1);
        ::Rectangle(dc.m_hDC, box.left, box.top, box.right, box.bottom);
        drop(old);
        drop(oldBrush);
        const struct {
            COLORREF colour;
            bool well;  // a well's dot; else a line
            const char* text;
        } keys[] = {{RGB(0, 150, 0), true, "well inside a polygon"},
                    {RGB(230, 130, 0), true, "well on a boundary"},
                    {RGB(0, 0, 0), true, "well outside every polygon"},
                    {RGB(200, 0, 0), false, "figure meeting a polygon"},
                    {RGB(120, 120, 120), false, "figure meeting none"}};
        ::TextOutA(dc.m_hDC, box.left + 10, box.top + 6, "Legend", 6);
        int y = box.top + 34;
        for (const auto& k : keys) {
            if (k.well) {
                oldBrush = ::SelectObject(dc.m_hDC, ::CreateSolidBrush(k.colour));
                old = pen(k.colour, 1);
                ::Ellipse(dc.m_hDC, box.left + 17, y - 5, box.left + 28, y + 6);
                drop(old);
                drop(oldBrush);
            } else {
                old = pen(k.colour, 3);
                ::MoveToEx(dc.m_hDC, box.left + 10, y, nullptr);
                ::LineTo(dc.m_hDC, box.left + 35, y);
                drop(old);
            }
            ::TextOutA(dc.m_hDC, box.left + 44, y - 8, k.text, static_cast<int>(std::string(k.text).size()));
            y += 26;
        }
    }
    ::SelectObject(dc.m_hDC, oldFont);
    ::DeleteObject(font);
    const std::string png = outDir + "/demo-geometry.png";
    const BOOL ok = win32::WriteDCToPNG(dc.m_hDC, win32::NativePathToGbk(png).c_str());
    ::DeleteDC(dc.Detach());
    std::printf("%-30s %s (%d x %d pixels)\n", "planar geometry", ok ? png.c_str() : "NOT WRITTEN", kSize, kSize);
    if (wrong) std::printf("the geometry library gave %d answers other than the figures were laid out for\n", wrong);
    return ok && !wrong ? 0 : 1;
}
