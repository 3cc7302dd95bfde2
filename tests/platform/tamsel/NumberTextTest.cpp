// A real number's text (VartoString): the fewest significant digits that read back to the same value,
// written as printf's %g writes them at that precision.
#include <tamsel/ValueConvert.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The rule itself, one precision after another.
std::string Reference(double v, bool single) {
    char buf[64];
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, v);
        const double back = std::strtod(buf, nullptr);
        if (single ? static_cast<float>(back) == static_cast<float>(v) : back == v) break;
    }
    return buf;
}

}  // namespace

// Doubles and floats of every shape: random bit patterns over all exponents, powers of two and their
// neighbours (where the gap below a value is half the gap above), decimal fractions, whole numbers,
// subnormals and the extremes, infinities and NaN.
TEST(TamselValues, ARealNumbersTextIsTheFewestDigitsThatReadBack) {
    std::vector<double> doubles = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 2.0 / 3, 1e22, 1e23, 123456789012345678.0,
                                   DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 5e-324, 1e-300,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(4711);
    for (int i = 0; i < 50000; ++i) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isnan(d)) doubles.push_back(d);
    }
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        doubles.insert(doubles.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
    }
    for (int i = -2000; i <= 2000; ++i) doubles.insert(doubles.end(), {i * 0.1, i * 0.01, i * 1.25, i / 7.0, i * 1e15});
    for (double d : doubles) {
        COleVariant v(d);
        ASSERT_EQ(VartoString(&v).str(), Reference(d, false)) << std::hexfloat << d;
    }
    std::vector<float> floats = {0.0f, 1.0f, 0.1f, FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 16777216.0f, 16777218.0f,
                                 std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 50000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isnan(f)) floats.push_back(f);
    }
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        floats.insert(floats.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, HUGE_VALF)});
    }
    for (int i = -2000; i <= 2000; ++i) floats.insert(floats.end(), {i * 0.1f, i / 7.0f, i * 1.5e7f});
    for (float f : floats) {
        COleVariant v(f);
        ASSERT_EQ(VartoString(&v).str(), Reference(f, true)) << std::hexfloat << f;
    }
}
