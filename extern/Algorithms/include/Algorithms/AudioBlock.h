/*
 * Describes multichannel float and complex data through light views, and adds owning blocks that
 * derive from those views, so a block can be passed wherever its view is taken. A view holds a
 * reference to a table of channel pointers plus a range, so both the table and the samples must
 * outlive it. Each owning block keeps its table in a member and aims the inherited channels at it,
 * which has to be redone whenever storage or table may have moved: on resize, copy and move.
 */
#pragma once

#include "Algorithms/ComplexVector.h"
#include "Algorithms/VectorView.h"

#include <cstring>
#include <type_traits>

namespace tavrin
{
// A non-owning multichannel block of samples: sample j of channel c is channels[c][startSample + j].
// T is float or const float.
template <typename T>
class AudioBlockView
{
    // copyFrom() and clear() work on raw bytes with sizeof (float), so no other element type would
    // fit.
    static_assert (std::is_same_v<std::remove_const_t<T>, float>, "audio blocks hold floats");

public:
    AudioBlockView() = default;
    AudioBlockView (T* const* channelPointers, size_t numChannels, size_t numSamples, size_t startSample = 0)
        : channels (channelPointers, numChannels), numSamples (numSamples), startSample (startSample)
    {
    }

    // Lets a float view turn into a const float view, never the reverse. The second test is needed
    // because const U equals T for U = const float too, which would bring this template in beside
    // the copy constructor.
    template <typename U, std::enable_if_t<std::is_same_v<const U, T> && ! std::is_same_v<U, T>, int> = 0>
    AudioBlockView (const AudioBlockView<U>& other)
        : AudioBlockView (other.getChannelPointers().data(), other.getNumChannels(), other.getNumSamples(),
                          other.getStartSample())
    {
    }

    // Copying or assigning a view rebinds it to the same table and samples; copyFrom() is what
    // moves sample data.
    AudioBlockView (const AudioBlockView&) = default;
    AudioBlockView& operator= (const AudioBlockView&) = default;
    virtual ~AudioBlockView() = default;

    size_t getNumChannels() const { return channels.size(); }
    size_t getNumSamples() const { return numSamples; }
    size_t getStartSample() const { return startSample; }
    VectorView<T* const> getChannelPointers() const { return channels; }

    // Sample 0 of the view in channel c.
    T* getChannelPointer (size_t c) const { return channels[c] + startSample; }
    VectorView<T> getChannel (size_t c) const { return { getChannelPointer (c), numSamples }; }

    bool hasDimensions (ChannelCount numChannels, SampleCount samples) const
    {
        return getNumChannels() == numChannels.value && numSamples == samples.value;
    }

    // The same test for classes that keep their sizes as plain counts.
    bool hasDimensions (size_t numChannelsToCheck, size_t numSamplesToCheck) const
    {
        return hasDimensions (ChannelCount { numChannelsToCheck }, SampleCount { numSamplesToCheck });
    }

    // Only the sizes count: views with different start samples still match.
    template <typename U>
    bool hasSameDimensionsAs (const AudioBlockView<U>& other) const
    {
        return getNumChannels() == other.getNumChannels() && numSamples == other.getNumSamples();
    }

    // Copies the source's numSamples samples of every channel of this view. No checks.
    template <typename U, typename V = T, std::enable_if_t<! std::is_const_v<V>, int> = 0>
    void copyFrom (const AudioBlockView<U>& source) const
    {
        // The length comes from the source, so this view needs at least that many samples and the
        // source at least this many channels. memmove allows the two ranges to overlap, and the
        // zero test keeps the null pointers of an empty block away from it.
        for (size_t c = 0; c < getNumChannels(); ++c)
            if (source.getNumSamples() > 0)
                std::memmove (getChannelPointer (c), source.getChannelPointer (c), source.getNumSamples() * sizeof (float));
    }

    // V repeats T so that the condition is checked at the call; a const view can then exist and
    // merely lacks clear().
    template <typename V = T, std::enable_if_t<! std::is_const_v<V>, int> = 0>
    void clear() const
    {
        if (numSamples > 0)
            for (size_t c = 0; c < getNumChannels(); ++c)
                std::memset (getChannelPointer (c), 0, numSamples * sizeof (float));
    }

    // Length 0 gives an empty view: no channels, no samples.
    AudioBlockView getSection (size_t start, size_t length) const
    {
        if (length == 0)
            return {};
        // Offsets add up: a section from 100 of a view that starts at 50 starts at 150. The
        // pointer table is shared with this view and the range is not checked.
        return { channels.data(), getNumChannels(), length, startSample + start };
    }

protected:
    void* reserved = nullptr; // carried along by copies, read by nothing
    VectorView<T* const> channels;
    size_t numSamples = 0;
    size_t startSample = 0;
};

// Owns numChannels x numSamples contiguous samples, channel c at storage + c x numSamples.
class AudioBlock : public AudioBlockView<float>
{
public:
    AudioBlock() = default;
    AudioBlock (size_t numChannels, size_t numSamples) { resize (numChannels, numSamples); }

    // The base starts empty instead of being copied, since a copied view would point into the
    // other block's storage. The assignment then allocates and copies the samples.
    AudioBlock (const AudioBlock& other) : AudioBlockView<float>() { *this = other; }
    AudioBlock (AudioBlock&& other) noexcept : AudioBlockView<float>() { *this = std::move (other); }

    AudioBlock& operator= (const AudioBlock& other)
    {
        if (this != &other)
        {
            resize (other.getNumChannels(), other.getNumSamples());
            copyFrom (other);
        }
        return *this;
    }

    AudioBlock& operator= (AudioBlock&& other) noexcept
    {
        // The table's entries are taken over unchanged, which relies on the moved storage keeping
        // its address.
        storage = std::move (other.storage);
        pointers = std::move (other.pointers);
        numSamples = other.numSamples;
        startSample = 0;
        channels = { pointers.data(), pointers.size() };
        // Empties the other block's view, so it no longer refers to samples that now belong here.
        other.numSamples = 0;
        other.channels = {};
        return *this;
    }

    // Storage is reallocated only when the total size changes (same total: contents kept, otherwise
    // uninitialised); the pointers only when the channel count changes.
    void resize (size_t numChannels, size_t newNumSamples)
    {
        // Must come before the pointers are computed, as it can move the buffer. Going from 2 x 4
        // to 4 x 2 keeps all 8 floats, but the old channel 0 is then split over channels 0 and 1.
        storage.resize (numChannels * newNumSamples);
        pointers.resize (numChannels);
        // With 2 channels of 4 samples, channel 1 begins at storage + 4. With no samples the
        // channel count stays and every pointer is null.
        for (size_t c = 0; c < numChannels; ++c)
            pointers[c] = newNumSamples > 0 ? storage.data() + c * newNumSamples : nullptr;
        channels = { pointers.data(), numChannels };
        numSamples = newNumSamples;
        startSample = 0;
    }

private:
    Vector<float> storage;
    // The table that the inherited channels refers to.
    Vector<float*> pointers;
};

// One complex bin vector per channel: channel c is {channels[c], extent, startBin, numBins}.
template <typename T, typename Layout = ComplexInterleavedLayout>
class ComplexAudioBlockView
{
public:
    ComplexAudioBlockView() = default;
    ComplexAudioBlockView (T* const* channelPointers, size_t numChannels, size_t numBins, size_t extent, size_t startBin = 0)
        : channels (channelPointers, numChannels), numBins (numBins), extent (extent), startBin (startBin)
    {
    }

    template <typename U, std::enable_if_t<std::is_same_v<const U, T> && ! std::is_same_v<U, T>, int> = 0>
    ComplexAudioBlockView (const ComplexAudioBlockView<U, Layout>& other)
        : ComplexAudioBlockView (other.getChannelPointers().data(), other.getNumChannels(), other.getNumBins(),
                                 other.getExtent(), other.getStartBin())
    {
    }

    ComplexAudioBlockView (const ComplexAudioBlockView&) = default;
    ComplexAudioBlockView& operator= (const ComplexAudioBlockView&) = default;
    virtual ~ComplexAudioBlockView() = default;

    size_t getNumChannels() const { return channels.size(); }
    size_t getNumBins() const { return numBins; }
    size_t getExtent() const { return extent; }
    size_t getStartBin() const { return startBin; }
    VectorView<T* const> getChannelPointers() const { return channels; }

    // The pointer is passed without the start bin added, unlike
    // AudioBlockView::getChannelPointer(); the vector view receives the offset and the full extent
    // separately.
    ComplexVectorView<T, Layout> getChannel (size_t c) const { return { channels[c], extent, startBin, numBins }; }

    bool hasDimensions (ChannelCount numChannels, BinCount bins) const
    {
        return getNumChannels() == numChannels.value && numBins == bins.value;
    }

    // Compares channel and bin counts only, so extent and start bin may differ.
    template <typename U>
    bool hasSameDimensionsAs (const ComplexAudioBlockView<U, Layout>& other) const
    {
        return getNumChannels() == other.getNumChannels() && numBins == other.getNumBins();
    }

    template <typename V = T, std::enable_if_t<! std::is_const_v<V>, int> = 0>
    void clear() const
    {
        for (size_t c = 0; c < getNumChannels(); ++c)
            getChannel (c).clear();
    }

protected:
    VectorView<T* const> channels;
    size_t numBins = 0;
    // Length in bins of the whole channel vector, of which the view covers numBins from startBin.
    size_t extent = 0;
    size_t startBin = 0;
};

// Owns a separate ComplexVector per channel, so channels are not contiguous with each other as
// they are in AudioBlock. Declaring the copy operations leaves the class without move operations,
// so moving from a block copies it.
class ComplexAudioBlock : public ComplexAudioBlockView<float>
{
public:
    ComplexAudioBlock() = default;
    ComplexAudioBlock (size_t numChannels, size_t numBins) { resize (numChannels, numBins); }

    ComplexAudioBlock (const ComplexAudioBlock& other) : ComplexAudioBlockView<float>() { *this = other; }
    ComplexAudioBlock& operator= (const ComplexAudioBlock& other)
    {
        if (this != &other)
        {
            vectors = other.vectors;
            // The copied vectors have their own data, so the table is rebuilt. The channel count
            // is taken from the view because, after a resize to 0 channels, the other block may
            // still hold its earlier vectors.
            repoint (other.getNumChannels(), other.getNumBins());
        }
        return *this;
    }

    // Keeps the per-channel vectors when the channel count is unchanged, and each one's storage when
    // its size is unchanged.
    void resize (size_t numChannels, size_t newNumBins)
    {
        // Only the view is emptied here: vectors and table stay for a later resize to reuse, and
        // the bin count is still recorded.
        if (numChannels == 0)
        {
            channels = {};
            numBins = extent = newNumBins;
            startBin = 0;
            return;
        }
        vectors.resize (numChannels);
        for (size_t c = 0; c < numChannels; ++c)
            vectors[c].resize (newNumBins);
        repoint (numChannels, newNumBins);
    }

private:
    // Rebuilds the pointer table and resets the view to the full range. It has to follow any
    // change to vectors, which must hold at least numChannels entries.
    void repoint (size_t numChannels, size_t newNumBins)
    {
        pointers.resize (numChannels);
        for (size_t c = 0; c < numChannels; ++c)
            pointers[c] = vectors[c].getData();
        channels = { pointers.data(), numChannels };
        numBins = extent = newNumBins;
        startBin = 0;
    }

    Vector<ComplexVector> vectors;
    Vector<float*> pointers;
};
} // namespace tavrin
