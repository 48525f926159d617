#pragma once

#include <cstdint>

namespace tavrin
{
// PCG32 (O'Neill's PCG-XSH-RR 64/32): a 64-bit linear congruential state whose output is a
// xorshift of its high bits, rotated by its top five. A uniform random bit generator of 32-bit words
// for the standard distributions; a few integer operations per word, where std::mt19937 refills a
// 624-word table. Not for cryptography. Plain value; one thread at a time.
class Pcg32
{
public:
    using result_type = std::uint32_t;

    // The reference implementation's default state.
    Pcg32() = default;

    // Seeded as the reference implementation's pcg32_srandom_r (initState, sequence).
    Pcg32 (std::uint64_t initState, std::uint64_t sequence) : state (0), increment ((sequence << 1u) | 1u)
    {
        (*this)();
        state += initState;
        (*this)();
    }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }

    result_type operator()()
    {
        const auto old = state;
        state = old * 6364136223846793005ull + increment;
        const auto shifted = std::uint32_t (((old >> 18u) ^ old) >> 27u);
        const auto rotation = std::uint32_t (old >> 59u);
        return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    }

private:
    std::uint64_t state = 0x853c49e6748fea9bull;
    std::uint64_t increment = 0xda3e39cb94b95bdbull;
};

// The float on [0, 1) that std::uniform_real_distribution<float> (0, 1) makes of one 32-bit word (as
// the standard library's generate_canonical does: the word, rounded to a float, times 2^-32, and the
// largest float below 1 when that rounds to 1), without the call.
inline float uniformFloat (std::uint32_t word)
{
    const float u = float (word) * 0x1p-32f;
    return u < 1.0f ? u : 0x1.fffffep-1f;
}
} // namespace tavrin
