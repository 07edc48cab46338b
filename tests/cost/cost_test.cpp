// The formulas against the worked values: every figure is exact, so the
// comparisons are exact too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "cost.h"

namespace {

using cropcost::compute_cost;
using cropcost::crop_value;
using cropcost::kind_component;
using cropcost::rain_average;
using cropcost::size_component;
using cropcost::tariff_band;
using cropcost::tariff_terms;
using cropcost::tariff_value;

struct CropCase {
    std::int32_t size;
    char kind;
    double size_part;
    double kind_part;
    double value;
};

void expect_crops(std::span<const CropCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.kind);
        EXPECT_EQ(static_cast<double>(size_component(c.size)), c.size_part);
        EXPECT_EQ(kind_component(c.size, c.kind), c.kind_part);
        EXPECT_EQ(crop_value(c.size, c.kind), c.value);
    }
}

TEST(CropValue, WorkedTable) {
    const CropCase cases[] = {
        {10, 'a', 23, 12, 35},
        {3, 'a', 6.900000095367432, 3.5999999999999996, 10.500000095367431},
        {2, 'b', 4.599999904632568, 7, 11.599999904632568},
        {100, 'b', 230, 350, 580},
        {1, 'x', 2.299999952316284, -1, 1.2999999523162842},
        {1, 'A', 2.299999952316284, -1, 1.2999999523162842},
        {1, 'B', 2.299999952316284, -1, 1.2999999523162842},
        {0, 'a', 0, 0, 0},
        {0, 'c', 0, -1, -1},
        {-2, 'a', -4.599999904632568, -2.4, -6.999999904632569},
        // Rounded twice, product then sum; one fused multiply-add would give
        // 31.500000762939454.
        {9, 'a', 20.700000762939453, 10.799999999999999, 31.50000076293945},
    };
    expect_crops(cases);
}

TEST(CropValue, SizeComponentIsTheFloatNearestTheDoubleProduct) {
    // 3 x 2.3 is 6.8999999999999995 in double; the component is its float.
    EXPECT_EQ(size_component(3), 6.9F);
    EXPECT_NE(static_cast<double>(size_component(3)), 3 * 2.3);
}

TEST(CropValue, EveryByteOtherThanAOrBIsWorthMinusOne) {
    // Negative sizes too: -1 must not pick up a product of -0 or any other.
    const std::int32_t sizes[] = {7, 0, -7, std::numeric_limits<std::int32_t>::min()};
    for (int byte = 0; byte < 256; ++byte) {
        const auto kind = static_cast<char>(byte);
        if (kind == 'a' || kind == 'b') {
            continue;
        }
        for (const std::int32_t size : sizes) {
            EXPECT_EQ(kind_component(size, kind), -1.0) << "byte " << byte << ", size " << size;
        }
    }
}

TEST(CropValue, ZeroSizeOfAKnownKindIsPositiveZero) {
    // EXPECT_EQ cannot tell -0 from +0.
    EXPECT_FALSE(std::signbit(kind_component(0, 'a')));
    EXPECT_FALSE(std::signbit(kind_component(0, 'b')));
    EXPECT_FALSE(std::signbit(crop_value(0, 'a')));
}

TEST(CropValue, ExtremeSizesStayFinite) {
    const CropCase cases[] = {
        {std::numeric_limits<std::int32_t>::max(), 'b', 4939212288, 7516192764.5, 12455405052.5},
        {std::numeric_limits<std::int32_t>::min(), 'a', -4939212288, -2576980377.6, -7516192665.6},
    };
    expect_crops(cases);
}

TEST(RainAverage, StaysInDoublePrecision) {
    EXPECT_EQ(rain_average(2.0F, 4.0F), 3.0);
    // Narrowing this average to float would make it 4 and move a cost.
    EXPECT_EQ(rain_average(7.7F, 0.3F), 3.999999910593033);
    EXPECT_EQ(rain_average(-1.0F, 0.0F), -0.5);
    // The sum of two large floats exceeds float range but not double's.
    EXPECT_EQ(rain_average(std::numeric_limits<float>::max(), std::numeric_limits<float>::max()),
              static_cast<double>(std::numeric_limits<float>::max()));
}

struct TariffCase {
    float net;
    std::int32_t cost;
};

TEST(ComputeCost, BandsAndEdges) {
    // The last four rows: one float below 5, 15 and 20 the tariff is within
    // 2^-17 of the next cost and must not reach it; 8388607.5, the largest
    // float with a fraction, has the tariff 8388647.5, which float arithmetic
    // would round to 8388648.
    const TariffCase cases[] = {
        {-2.5F, -10},     {-0.3F, -1},      {0.0F, 0},        {4.9F, 19},
        {5.0F, 20},       {5.25F, 20},      {10.0F, 35},      {14.99F, 49},
        {15.0F, 50},      {15.5F, 51},      {17.5F, 55},      {19.9F, 59},
        {20.0F, 60},      {20.5F, 60},      {25.0F, 65},      {100.0F, 140},
        {-0.0F, 0},       {-0.2F, 0},       {4.99F, 19},      {1e-45F, 0},
        {4.9999995F, 19}, {14.999999F, 49}, {19.999998F, 59}, {8388607.5F, 8388647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compute_cost(c.net), c.cost) << "net " << c.net;
    }
}

TEST(ComputeCost, SaturatesBeyondInt32AndMapsNanToZero) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const TariffCase cases[] = {
        {inf, max},
        {-inf, min},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::max(), max},
        {std::numeric_limits<float>::lowest(), min},
        // Largest nets that still fit: tariff 2147483520 - 20 + 60 and -536870912 x 4.
        {2147483520.0F, 2147483520 + 40},
        {-536870912.0F, min},
        {-536870848.0F, -2147483392},
        // 2^31 - 60 + 60 would be exactly 2^31: one past the top.
        {2147483648.0F, max},
        // 2^55 + 2^32, the least net at which net - 20 rounds in double.
        {3.6028801e16F, max},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compute_cost(c.net), c.cost) << "net " << c.net;
    }
}

struct BandCase {
    float net;
    std::int32_t band;
    double value;  // before truncation, exact
};

TEST(TariffBand, EdgesBelongToTheLowerBandFromFiveOn) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr double inf_value = std::numeric_limits<double>::infinity();
    const BandCase cases[] = {
        {-2.5F, 1, -10},
        {-0.3F, 1, -1.2000000476837158},
        {-inf, 1, -inf_value},
        {std::numeric_limits<float>::lowest(), 1, -1.3611293865541154e39},
        {4.9999995F, 1, 19.999998092651367},
        {5.0F, 2, 20},
        {7.1F, 2, 26.299999713897705},
        {15.0F, 2, 50},
        {15.000001F, 3, 50.00000190734863},
        {20.0F, 3, 60},
        {20.000002F, 4, 60.00000190734863},
        {28.4F, 4, 68.39999961853027},
        {inf, 4, inf_value},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "net " << c.net);
        EXPECT_EQ(tariff_band(c.net), c.band);
        EXPECT_EQ(tariff_value(c.net), c.value);
    }
}

TEST(TariffBand, NanIsInTheLastBandAndStaysNan) {
    for (const float nan :
         {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(tariff_band(nan), 4);
        EXPECT_TRUE(std::isnan(tariff_value(nan)));
    }
}

TEST(TariffBand, EachBandStartsWhereTheOneBeforeEnds) {
    // Band 1 is net x 4 from 0; each later band's base is the value of the
    // band before at its start, so the line has no step.
    EXPECT_EQ(tariff_terms(1).start, 0.0);
    EXPECT_EQ(tariff_terms(1).base, 0.0);
    for (std::int32_t band = 2; band <= 4; ++band) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        const auto before = tariff_terms(band - 1);
        const auto terms = tariff_terms(band);
        EXPECT_EQ((terms.start - before.start) * before.factor + before.base, terms.base);
    }
}

}  // namespace
