#pragma once

#include <cstddef>

namespace tavrin
{
// A value wrapped in a type of its own, so that arguments of the same representation cannot be swapped.
template <typename T, typename Tag>
struct NamedType
{
    constexpr explicit NamedType (T v) : value (v) {}
    constexpr T get() const { return value; }

    T value;
};

struct IndexTag
{
};
struct LengthTag
{
};

using Start = NamedType<size_t, IndexTag>;
using Length = NamedType<size_t, LengthTag>;

struct ChannelCount
{
    size_t value;
};
struct SampleCount
{
    size_t value;
};
struct BinCount
{
    size_t value;
};
} // namespace tavrin
