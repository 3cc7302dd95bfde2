// Pairs of rings for the overlay tests, read from a cases file: one pair a line,
// `id na x1 y1 ... xna yna nb x1 y1 ... xnb ynb` in whole units; blank lines and lines starting with '#'
// are skipped. A line that cannot be read whole is a test failure.
#pragma once

#include <win32/wintypes.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace overlaycases {

struct Case {
    std::string id;
    std::vector<POINT> a, b;
};

inline std::vector<Case> Read(const std::string& path) {
    std::vector<Case> out;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
        std::istringstream s(line);
        Case c;
        s >> c.id;
        for (std::vector<POINT>* ring : {&c.a, &c.b}) {
            size_t n = 0;
            s >> n;
            for (size_t i = 0; s && i < n; ++i) {
                long long x = 0, y = 0;
                s >> x >> y;
                ring->push_back({static_cast<LONG>(x), static_cast<LONG>(y)});
            }
        }
        std::string rest;
        if (!s || (s >> rest)) {
            ADD_FAILURE() << path << ": cannot read the line of " << c.id;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// The path of a file under tests/fixtures.
inline std::string Fixture(const std::string& name) { return std::string(CORVANE_SOURCE_DIR) + "/tests/fixtures/" + name; }

}  // namespace overlaycases
