/*
 * Storage and element access shared by the tensor layouts. A tensor's Record keeps two shapes, the
 * logical one callers use and the internal one that orders the floats; the derived class's setDims
 * produces both, and its subscript operators turn a logical position into an internal one for
 * elementAt. The floats are either owned or borrowed from the caller, and copying new data in ends
 * with owned storage, leaving borrowed memory unwritten. Calls that set a shape validate it, and
 * any data count, before touching the Record, so a rejected argument leaves the tensor as it was.
 */
#include "nn-dispatcher/tvrTensorBase.h"

#include "tvrTensorRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
namespace
{
// The view points into the list's own array, so it may be used during the call but must not be
// stored.
Dims viewOf (std::initializer_list<std::uint64_t> list)
{
    return { list.begin(), list.size() };
}

// Callers run checkDims first, so the product cannot have wrapped to a matching count.
void checkCount (Dims dims, size_t count)
{
    if (getNumElements (dims) != count)
        throw std::invalid_argument ("Data has the wrong number of elements");
}
} // namespace

tvrTensorBase::tvrTensorBase() : state (new Record()) {}

// The moved-from tensor is left without a Record: it can be destroyed, but its other methods need
// one.
tvrTensorBase::tvrTensorBase (tvrTensorBase&& other) noexcept : state (other.state)
{
    other.state = nullptr;
}

tvrTensorBase::~tvrTensorBase()
{
    delete state;
}

void tvrTensorBase::checkDims (Dims dims)
{
    if (! isValidShape (dims))
        throw std::invalid_argument ("Invalid tensor dimensions: the shape must not be empty or hold a 0");

    // The float allocator counts in int; a larger product (or one that wraps) cannot be stored.
    std::uint64_t count = 1;
    for (auto d : dims)
    {
        // Dividing instead of multiplying avoids the overflow itself, and count is never 0 because
        // zeros were rejected above. For {65536, 32768} the second step compares 32768 with
        // 2147483647 / 65536 = 32767 and throws.
        if (d > std::uint64_t (INT_MAX) / count)
            throw std::invalid_argument ("Invalid tensor dimensions: too many elements");
        count *= d;
    }
}

void tvrTensorBase::setLogicalAndInternalDims (Dims logical, Dims internal)
{
    auto& r = record();
    r.logicalDims.resize (logical.size());
    std::copy (logical.begin(), logical.end(), r.logicalDims.begin());
    r.internalDims.resize (internal.size());
    std::copy (internal.begin(), internal.end(), r.internalDims.begin());
    // Sized with the shape, so that a subscript operator can convert a position without
    // allocating.
    r.positionScratch.resize (logical.size());
}

VectorView<std::uint64_t> tvrTensorBase::positionScratch() const
{
    return record().positionScratch;
}

// Expects a position already in internal order. A tensor without storage throws
// std::invalid_argument, a position of the wrong rank or range std::out_of_range.
float& tvrTensorBase::elementAt (Dims internalPosition) const
{
    auto& r = record();
    const auto storage = r.storage();
    if (storage.empty())
        throw std::invalid_argument ("'data' must not be empty, call 'init()' first");
    checkDims (r.internalDims);
    if (! isIndexInBounds (internalPosition, r.internalDims))
        throw std::out_of_range ("Invalid position for given dimensions");
    const auto index = getFlatIndex (internalPosition, r.internalDims);
    // The shape and the storage are set in separate steps, so the offset is also checked against
    // the floats really there.
    if (index >= storage.size())
        throw std::out_of_range ("Position out of bounds");
    return storage.data()[index];
}

float& tvrTensorBase::operator[] (std::initializer_list<std::uint64_t> position)
{
    return (*this)[viewOf (position)];
}

float tvrTensorBase::operator[] (std::initializer_list<std::uint64_t> position) const
{
    return (*this)[viewOf (position)];
}

// Compares the floats in storage order, then both shapes, so equal data in different layouts can
// still differ. A NaN makes a tensor unequal even to itself, while 0 and -0 match.
bool tvrTensorBase::operator== (const tvrTensorBase& other) const
{
    const auto a = getData();
    const auto b = other.getData();
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i]))
            return false;
    const auto sameDims = [] (Dims x, Dims y) { return std::equal (x.begin(), x.end(), y.begin(), y.end()); };
    return sameDims (getDims(), other.getDims()) && sameDims (getInternalDims(), other.getInternalDims());
}

bool tvrTensorBase::operator!= (const tvrTensorBase& other) const
{
    return ! (*this == other);
}

void tvrTensorBase::allocate (Dims dims, bool zero)
{
    checkDims (dims);
    setDims (dims);
    auto& r = record();
    // An owned buffer of the same count is kept with its old values, which remain visible unless
    // zero is set.
    r.resizeOwned (static_cast<size_t> (getNumElements (dims)));
    if (zero)
        r.storage().clear();
}

void tvrTensorBase::allocate (std::initializer_list<std::uint64_t> dims, bool zero)
{
    allocate (viewOf (dims), zero);
}

// Leaves the tensor with its own copy of the data. An owned buffer of the right size is reused, so
// pointers to it stay valid; otherwise a new one replaces it.
void tvrTensorBase::replaceStorage (VectorView<const float> data)
{
    auto& r = record();
    const auto current = r.storage();
    if (r.owned.ownsStorage() && current.size() == data.size())
    {
        // The data may overlap the buffer it is copied into, which memcpy does not allow.
        if (! data.empty())
            std::memmove (current.data(), data.data(), data.size() * sizeof (float));
        return;
    }
    // Copy before the old storage goes: the data may lie inside it.
    Vector<float> fresh (data.size());
    if (! data.empty())
        std::memcpy (fresh.data(), data.data(), data.size() * sizeof (float));
    r.owned = std::move (fresh);
    r.borrowed = {};
}

// The data is taken in internal order; nothing is rearranged to match the logical dimensions.
void tvrTensorBase::allocateAndCopyFrom (Dims dims, VectorView<const float> data)
{
    checkDims (dims);
    checkCount (dims, data.size());
    setDims (dims);
    replaceStorage (data);
}

void tvrTensorBase::allocateAndCopyFrom (std::initializer_list<std::uint64_t> dims, VectorView<const float> data)
{
    allocateAndCopyFrom (viewOf (dims), data);
}

void tvrTensorBase::init (Dims dims, VectorView<const float> data)
{
    allocateAndCopyFrom (dims, data);
}

void tvrTensorBase::init (Dims dims, bool zero)
{
    allocate (dims, zero);
}

void tvrTensorBase::copyRawData (VectorView<const float> data)
{
    // A tensor without dimensions has nothing to copy into.
    checkDims (record().logicalDims);
    checkCount (record().logicalDims, data.size());
    replaceStorage (data);
}

VectorView<float> tvrTensorBase::getData()
{
    return record().storage();
}

VectorView<const float> tvrTensorBase::getData() const
{
    return record().storage();
}

VectorView<float> tvrTensorBase::getRawData()
{
    return getData();
}

VectorView<const float> tvrTensorBase::getRawData() const
{
    return getData();
}

Dims tvrTensorBase::getDims() const
{
    return record().logicalDims;
}

Dims tvrTensorBase::getInternalDims() const
{
    return record().internalDims;
}

float tvrTensorBase::getVal (Dims position) const
{
    return (*this)[position];
}

void tvrTensorBase::setVal (Dims position, float value)
{
    (*this)[position] = value;
}

void tvrTensorBase::setDataToConstantVal (float value)
{
    record().storage().fill (value);
}

// Nothing is copied: the caller's memory must outlive its use here, and element writes go straight
// into it.
void tvrTensorBase::setRawDataNonOwned (Dims dims, VectorView<float> data)
{
    checkDims (dims);
    checkCount (dims, data.size());
    setDims (dims);
    auto& r = record();
    // storage() prefers owned floats, so they have to go before the borrowed view takes effect.
    r.owned.release();
    r.borrowed = data;
}

void tvrTensorBase::setRawDataNonOwned (std::initializer_list<std::uint64_t> dims, VectorView<float> data)
{
    setRawDataNonOwned (viewOf (dims), data);
}

void tvrTensorBase::setRawDataNonOwned (VectorView<float> data)
{
    // Through a copy: setDims rewrites the logical dimensions it would otherwise read from.
    const Vector<std::uint64_t> dims (record().logicalDims);
    setRawDataNonOwned (Dims (dims), data);
}

void tvrTensorBase::setRawData (float* data, int count)
{
    // A negative count would become a huge size_t in the cast below.
    if (count < 0)
        throw std::invalid_argument ("Data has the wrong number of elements");
    setRawDataNonOwned (VectorView<float> (data, static_cast<size_t> (count)));
}

// The index counts floats in storage order, not along the logical dimensions.
void tvrTensorBase::setRawValByIndex (std::uint64_t index, float value)
{
    record().storage()[index] = value;
}

// Rearranges the floats in the current storage, borrowed memory included. With keepDims the values
// move but the recorded shape stays.
void tvrTensorBase::transpose (Dims dimPositions, bool keepDims)
{
    auto newDims = transposeTensorData (dimPositions, record().logicalDims, record().storage());
    if (! keepDims)
        setDims (newDims);
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
