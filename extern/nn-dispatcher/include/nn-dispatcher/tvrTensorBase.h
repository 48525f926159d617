#pragma once

#include "nn-dispatcher/tvrShapeHelpers.h"

#include <cstdint>
#include <initializer_list>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// A float tensor with logical dimensions (the order in which callers give shapes and positions) and
// internal dimensions (the order of the elements in memory). The storage is either owned (aligned for
// the vector kernels) or borrowed from the caller. Argument errors throw std::invalid_argument or
// std::out_of_range before anything changes. Not thread-safe, not even for reads.
class TVR_NN_API tvrTensorBase
{
public:
    tvrTensorBase();
    // The other tensor is left without state and may only be destroyed.
    tvrTensorBase (tvrTensorBase&& other) noexcept;
    virtual ~tvrTensorBase();

    tvrTensorBase (const tvrTensorBase&) = delete;
    tvrTensorBase& operator= (const tvrTensorBase&) = delete;
    tvrTensorBase& operator= (tvrTensorBase&&) = delete;

    // Element access by logical position; every access converts and checks the position.
    virtual float operator[] (Dims position) const = 0;
    virtual float& operator[] (Dims position) = 0;
    float& operator[] (std::initializer_list<std::uint64_t> position);
    float operator[] (std::initializer_list<std::uint64_t> position) const;

    // Same element count, elements, logical and internal dimensions (NaN never compares equal).
    bool operator== (const tvrTensorBase& other) const;
    bool operator!= (const tvrTensorBase& other) const;

    // Sizes the storage for the dimensions; an owned buffer of the same element count is kept with its
    // contents unless zero is set.
    void allocate (Dims dims, bool zero);
    void allocate (std::initializer_list<std::uint64_t> dims, bool zero);
    void allocateAndCopyFrom (Dims dims, VectorView<const float> data);
    void allocateAndCopyFrom (std::initializer_list<std::uint64_t> dims, VectorView<const float> data);
    void init (Dims dims, VectorView<const float> data);
    void init (Dims dims, bool zero);

    // Copies data of exactly the current element count into owned storage.
    void copyRawData (VectorView<const float> data);

    VectorView<float> getData();
    VectorView<const float> getData() const;
    VectorView<float> getRawData();
    VectorView<const float> getRawData() const;
    Dims getDims() const;
    Dims getInternalDims() const;

    float getVal (Dims position) const;
    void setVal (Dims position, float value);
    void setDataToConstantVal (float value);

    // Makes the tensor use the caller's floats, which must outlive it; owned storage is freed.
    void setRawDataNonOwned (Dims dims, VectorView<float> data);
    void setRawDataNonOwned (std::initializer_list<std::uint64_t> dims, VectorView<float> data);
    void setRawDataNonOwned (VectorView<float> data);
    void setRawData (float* data, int count);

    // Unchecked write into the storage.
    void setRawValByIndex (std::uint64_t index, float value);

    // Permutes the elements (row-major over the logical dimensions); keepDims leaves the dimensions.
    void transpose (Dims dimPositions, bool keepDims);

protected:
    virtual void setDims (Dims dims) = 0;

    struct Record;

    // Helpers for the derived classes.
    TVR_NN_INTERNAL Record& record() const { return *state; }
    TVR_NN_INTERNAL void setLogicalAndInternalDims (Dims logical, Dims internal);
    TVR_NN_INTERNAL VectorView<std::uint64_t> positionScratch() const;
    TVR_NN_INTERNAL float& elementAt (Dims internalPosition) const;
    TVR_NN_INTERNAL static void checkDims (Dims dims);

private:
    TVR_NN_INTERNAL void replaceStorage (VectorView<const float> data);

    Record* state;
};
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
