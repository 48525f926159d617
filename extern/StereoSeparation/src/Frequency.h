#pragma once

#include <type_traits>

// A frequency in Hz, as its own type so that it cannot be mixed up with gains, positions or counts.
class Frequency
{
public:
    constexpr explicit Frequency (double hertz) noexcept : value (hertz) {}

    // From a whole number of Hz.
    template <typename Count, std::enable_if_t<std::is_integral_v<Count> && std::is_unsigned_v<Count>, int> = 0>
    constexpr explicit Frequency (Count hertz) noexcept : value (static_cast<double> (hertz))
    {
    }

    constexpr double get() const noexcept { return value; }
    constexpr explicit operator double() const noexcept { return value; }

    constexpr bool operator== (Frequency other) const noexcept { return value == other.value; }
    constexpr bool operator!= (Frequency other) const noexcept { return value != other.value; }
    constexpr bool operator< (Frequency other) const noexcept { return value < other.value; }
    constexpr bool operator> (Frequency other) const noexcept { return value > other.value; }
    constexpr bool operator<= (Frequency other) const noexcept { return value <= other.value; }
    constexpr bool operator>= (Frequency other) const noexcept { return value >= other.value; }

private:
    double value;
};
