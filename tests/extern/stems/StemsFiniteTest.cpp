#include "StemsFinite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using tavrin::VectorView;

float fromBits (uint32_t bits)
{
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Every kind of value that is not finite, of either sign, with the smallest and the largest payloads,
// and finite ones whose bits lie next to them.
const std::vector<float>& specialValues()
{
    static const std::vector<float> values {
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        fromBits (0x7f800001u), // signalling NaN, smallest payload
        fromBits (0x7fbfffffu), fromBits (0xff800001u), fromBits (0xffffffffu), fromBits (0x7fffffffu),
        FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f,
        fromBits (0x7f7ffffeu), 1.0f,
    };
    return values;
}

// The reference: the standard library's test, value by value.
bool referenceAllFinite (const float* p, size_t n)
{
    return std::all_of (p, p + n, [] (float x) { return std::isfinite (x); });
}

// Each special value at each position of views of every length up to 41 (none to several rounds of
// sixteen, with every tail) and at every start modulo 16 bytes, among finite values; infinities just
// outside the view must not count.
TEST (StemsFinite, AgreesWithTheStandardTestForEveryValueAtEveryPosition)
{
    std::vector<float> buffer (64);
    for (size_t length = 0; length <= 41; ++length)
    {
        for (size_t offset = 1; offset <= 4; ++offset)
        {
            for (size_t position = 0; position < std::max<size_t> (length, 1); ++position)
            {
                for (const float special : specialValues())
                {
                    for (size_t i = 0; i < buffer.size(); ++i)
                        buffer[i] = 0.001f * float (i) - 0.02f;
                    buffer[offset - 1] = std::numeric_limits<float>::infinity();
                    buffer[offset + length] = std::numeric_limits<float>::quiet_NaN();
                    if (length > 0)
                        buffer[offset + position] = special;

                    const float* p = buffer.data() + offset;
                    ASSERT_EQ (tavrin::allFinite (VectorView<const float> { p, length }), referenceAllFinite (p, length))
                        << "length " << length << ", offset " << offset << ", position " << position << ", value " << special;
                }
            }
        }
    }
}

// A buffer the size of the network's outputs, finite throughout (including the extremes), then with one
// value that is not at its first, a middle and its last position.
TEST (StemsFinite, FindsOneValueInALongBuffer)
{
    std::vector<float> values (74'001);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (i % 3 == 0 ? FLT_MAX : std::numeric_limits<float>::denorm_min()) * (i % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_TRUE (tavrin::allFinite ({ values.data(), values.size() }));

    for (const size_t position : { size_t (0), values.size() / 2 + 3, values.size() - 1 })
    {
        for (const float special : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN() })
        {
            auto faulty = values;
            faulty[position] = special;
            EXPECT_FALSE (tavrin::allFinite ({ faulty.data(), faulty.size() })) << position;
        }
    }
}
} // namespace
