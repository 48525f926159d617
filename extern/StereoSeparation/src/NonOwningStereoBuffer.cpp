/*
 * Builds a stereo view from two raw channel pointers without owning the samples. Each constructor
 * and assignment stores the pointers and the length, then calls pointAtOwnChannels to tie the
 * base's channel view to this object.
 */
#include "NonOwningStereoBuffer.h"

NonOwningStereoBuffer::NonOwningStereoBuffer (float* left, float* right, size_t sampleCount)
    : channelPointers { left, right }
{
    numSamples = sampleCount;
    pointAtOwnChannels();
}

// The base is default constructed on purpose: copying it would take over a channel view that
// points into the other object's pair.
NonOwningStereoBuffer::NonOwningStereoBuffer (const NonOwningStereoBuffer& other)
    : tavrin::AudioBlockView<float>(), channelPointers { other.channelPointers[0], other.channelPointers[1] }
{
    numSamples = other.numSamples;
    pointAtOwnChannels();
}

NonOwningStereoBuffer& NonOwningStereoBuffer::operator= (const NonOwningStereoBuffer& other)
{
    channelPointers[0] = other.channelPointers[0];
    channelPointers[1] = other.channelPointers[1];
    numSamples = other.numSamples;
    pointAtOwnChannels();
    return *this;
}

NonOwningStereoBuffer::NonOwningStereoBuffer (NonOwningStereoBuffer&& other) noexcept
    : tavrin::AudioBlockView<float>(), channelPointers { other.channelPointers[0], other.channelPointers[1] }
{
    numSamples = other.numSamples;
    pointAtOwnChannels();
}

NonOwningStereoBuffer& NonOwningStereoBuffer::operator= (NonOwningStereoBuffer&& other) noexcept
{
    channelPointers[0] = other.channelPointers[0];
    channelPointers[1] = other.channelPointers[1];
    numSamples = other.numSamples;
    pointAtOwnChannels();
    return *this;
}

void NonOwningStereoBuffer::pointAtOwnChannels() noexcept
{
    reserved = nullptr;
    // Refers to the member array itself, so later changes to the pointers show through the view.
    channels = { channelPointers, 2 };
    startSample = 0;
}
