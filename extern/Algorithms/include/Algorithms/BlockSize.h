#pragma once

#include <cstddef>
#include <optional>

namespace tavrin
{
// The block lengths a stage accepts: at least min and, when max is present, at most max.
struct BlockSize
{
    size_t min = 0;
    std::optional<size_t> max = std::nullopt;

    // Any length up to max.
    bool isMax() const { return max.has_value() && min == 0; }
    // Exactly one length.
    bool isExact() const { return max.has_value() && *max == min; }

    bool matches (size_t numSamples) const { return numSamples >= min && (! max.has_value() || numSamples <= *max); }

    // Two sizes merge when some length satisfies both; for exact sizes that means they are equal.
    bool canBeMergedWith (const BlockSize& other) const
    {
        const size_t lowest = min > other.min ? min : other.min;
        if (max.has_value() && lowest > *max)
            return false;
        if (other.max.has_value() && lowest > *other.max)
            return false;
        return true;
    }
};
} // namespace tavrin
