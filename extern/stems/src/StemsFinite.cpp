#include "StemsFinite.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tavrin
{
namespace
{
// With its sign cleared, a float's bits read as an integer exceed the largest finite float's exactly
// when its exponent bits are all ones: an infinity or a NaN.
constexpr uint32_t magnitudeBits = 0x7fffffffu;
constexpr uint32_t largestFiniteBits = 0x7f7fffffu;

// Four values' bits: SSE2 on x86-64 (part of its baseline), plain integers elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
struct FourBits
{
    __m128i v;

    static FourBits none() { return { _mm_setzero_si128() }; }
    static FourBits load (const float* p) { return { _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)) }; }
    // All ones in the lanes that are not finite (both operands of the signed compare are non-negative).
    FourBits nonFinite() const
    {
        const auto magnitude = _mm_and_si128 (v, _mm_set1_epi32 (int (magnitudeBits)));
        return { _mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (int (largestFiniteBits))) };
    }
    FourBits operator| (FourBits other) const { return { _mm_or_si128 (v, other.v) }; }
    bool any() const { return _mm_movemask_epi8 (v) != 0; }
};
#else
struct FourBits
{
    uint32_t v[4];

    static FourBits none() { return { { 0, 0, 0, 0 } }; }
    static FourBits load (const float* p)
    {
        FourBits bits;
        std::memcpy (bits.v, p, sizeof (bits.v));
        return bits;
    }
    FourBits nonFinite() const
    {
        FourBits found;
        for (int i = 0; i < 4; ++i)
            found.v[i] = (v[i] & magnitudeBits) > largestFiniteBits ? ~0u : 0u;
        return found;
    }
    FourBits operator| (FourBits o) const { return { { v[0] | o.v[0], v[1] | o.v[1], v[2] | o.v[2], v[3] | o.v[3] } }; }
    bool any() const { return (v[0] | v[1] | v[2] | v[3]) != 0; }
};
#endif
} // namespace

bool allFinite (VectorView<const float> values)
{
    const float* p = values.data();
    const size_t n = values.size();
    size_t i = 0;

    // Sixteen values a round, looked at once at the end: a network's outputs are finite but for rare
    // faults, so stopping early would gain nothing.
    auto found = FourBits::none();
    for (; i + 16 <= n; i += 16)
        found = found | (FourBits::load (p + i).nonFinite() | FourBits::load (p + i + 4).nonFinite())
                | (FourBits::load (p + i + 8).nonFinite() | FourBits::load (p + i + 12).nonFinite());
    for (; i + 4 <= n; i += 4)
        found = found | FourBits::load (p + i).nonFinite();

    uint32_t tail = 0;
    for (; i < n; ++i)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, p + i, sizeof (bits));
        tail |= (bits & magnitudeBits) > largestFiniteBits ? 1u : 0u;
    }
    return ! found.any() && tail == 0;
}
} // namespace tavrin
