#pragma once

#include "Algorithms/AudioBlock.h"

#include <cstddef>

// A two-channel view of one bus of a host audio buffer, for the length of one block. The channel view
// of the base always points at this object's own pair of pointers, also after a copy or an assignment,
// so a copy never refers into the object it came from.
class NonOwningStereoBuffer : public tavrin::AudioBlockView<float>
{
public:
    // Left and right may be the same pointer (a mono bus seen as stereo).
    NonOwningStereoBuffer (float* left, float* right, size_t sampleCount);

    NonOwningStereoBuffer (const NonOwningStereoBuffer& other);
    NonOwningStereoBuffer& operator= (const NonOwningStereoBuffer& other);
    // Moves are copies: there is nothing to take over but two pointers.
    NonOwningStereoBuffer (NonOwningStereoBuffer&& other) noexcept;
    NonOwningStereoBuffer& operator= (NonOwningStereoBuffer&& other) noexcept;
    ~NonOwningStereoBuffer() override = default;

private:
    void pointAtOwnChannels() noexcept;

    float* channelPointers[2];
};
