/*
 * Shape arithmetic for tensors stored with the last dimension varying fastest: validity, element
 * counts, offsets, and the mapping between channels-last and channels-first dimensions. The
 * functions keep no state, and the two mappings undo one another, writing into a view the caller
 * supplies. Counts and offsets are unsigned 64-bit products without an overflow check, so a caller
 * that needs a bound must enforce it first. Only transposeTensorData moves data, and it does so
 * after all its arguments have passed.
 */
#include "nn-dispatcher/tvrShapeHelpers.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
bool isValidShape (Dims dims)
{
    return ! dims.empty() && std::find (dims.begin(), dims.end(), std::uint64_t { 0 }) == dims.end();
}

// An empty shape gives 1, the empty product; a 0 among the dimensions gives 0.
std::uint64_t getNumElements (Dims dims)
{
    std::uint64_t count = 1;
    for (auto d : dims)
        count *= d;
    return count;
}

bool isIndexInBounds (Dims position, Dims dims)
{
    if (position.size() != dims.size())
        return false;
    for (size_t i = 0; i < dims.size(); ++i)
        if (position[i] >= dims[i])
            return false;
    return true;
}

// Position {1, 2, 3} in dims {2, 3, 4} gives (1 * 3 + 2) * 4 + 3 = 23. Bounds are not checked
// here; isIndexInBounds has to pass first.
std::uint64_t getFlatIndex (Dims position, Dims dims)
{
    std::uint64_t index = 0;
    for (size_t i = 0; i < dims.size(); ++i)
        index = index * dims[i] + position[i];
    return index;
}

static void checkSameSize (Dims source, VectorView<std::uint64_t> destination)
{
    if (source.size() != destination.size())
        throw std::invalid_argument ("Both input vectors must have the same size!");
}

void channelsLastToFirstDims (Dims source, VectorView<std::uint64_t> destination)
{
    checkSameSize (source, destination);
    const auto n = source.size();
    if (n < 3)
    {
        std::copy (source.begin(), source.end(), destination.begin());
        return;
    }
    // Through a copy, so that source and destination may be the same memory.
    const auto last = source[n - 1];
    const auto first = source[0];
    // Backwards, because in place the middle dimensions move up one slot over themselves: {1, 4,
    // 5, 2} becomes {1, 2, 4, 5}.
    std::copy_backward (source.begin() + 1, source.end() - 1, destination.end());
    destination[0] = first;
    destination[1] = last;
}

void channelsFirstToLastDims (Dims source, VectorView<std::uint64_t> destination)
{
    checkSameSize (source, destination);
    const auto n = source.size();
    if (n < 3)
    {
        std::copy (source.begin(), source.end(), destination.begin());
        return;
    }
    const auto channels = source[1];
    const auto first = source[0];
    // The sizes move down one slot, so a forward copy works in place; it overwrites slot 1, which
    // is why channels was saved.
    std::copy (source.begin() + 2, source.end(), destination.begin() + 1);
    destination[0] = first;
    destination[n - 1] = channels;
}

Vector<std::uint64_t> transposeTensorData (Dims dimPositions, Dims dims, VectorView<float> data)
{
    const auto rank = dims.size();
    for (auto p : dimPositions)
        if (p >= rank)
            throw std::invalid_argument ("Index out of bounds.");
    if (dimPositions.size() != rank)
        throw std::invalid_argument ("'dimPositions' must be the same size as tensor dims.");

    // A repeated position would address elements that do not exist.
    Vector<bool> seen (rank);
    std::fill (seen.begin(), seen.end(), false);
    for (auto p : dimPositions)
    {
        if (seen[p])
            throw std::invalid_argument ("'dimPositions' must name every dimension once.");
        seen[p] = true;
    }
    if (getNumElements (dims) != data.size())
        throw std::invalid_argument ("Data has the wrong number of elements");

    Vector<std::uint64_t> newDims (rank);
    for (size_t i = 0; i < rank; ++i)
        newDims[i] = dims[dimPositions[i]];

    if (data.empty() || rank == 0)
        return newDims;

    // Permuting in place would overwrite elements not yet read.
    Vector<float> reordered (data.size());
    Vector<std::uint64_t> oldCoordinates (rank);
    for (size_t source = 0; source < data.size(); ++source)
    {
        auto rest = static_cast<std::uint64_t> (source);
        for (size_t i = rank; i-- > 0;)
        {
            oldCoordinates[i] = rest % dims[i];
            rest /= dims[i];
        }
        // With dims {2, 3} and positions {1, 0}, source 4 has old coordinates {1, 1} and lands at
        // 1 * 2 + 1 = 3.
        std::uint64_t target = 0;
        for (size_t i = 0; i < rank; ++i)
            target = target * newDims[i] + oldCoordinates[dimPositions[i]];
        reordered[target] = data[source];
    }
    std::memcpy (data.data(), reordered.data(), data.size() * sizeof (float));
    return newDims;
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
