#pragma once

#include "Algorithms/VectorView.h"
#include "nn-dispatcher/tvrExport.h"
#include "nn-dispatcher/tvrTensorChannelsFirst.h"

#include <cstddef>
#include <utility>

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
// An owning vector of default-constructed elements (tensors or shapes), read through the VectorView
// it derives from. After a move the source still shows the elements but no longer owns them.
template <typename T>
class TVR_NN_API NNVector : public VectorView<T>
{
public:
    NNVector() : inner (new Inner()) {}
    explicit NNVector (size_t count) : NNVector() { allocate (count); }
    NNVector (NNVector&& other) : NNVector() { *this = std::move (other); }
    ~NNVector() override
    {
        free();
        delete inner;
    }

    NNVector (const NNVector&) = delete;
    NNVector& operator= (const NNVector&) = delete;

    NNVector& operator= (NNVector&& other)
    {
        if (this != &other)
        {
            inner->owned = std::move (other.inner->owned); // destroys our own elements first
            inner->elements = other.inner->elements;
            inner->count = other.inner->count;
            refresh();
            other.refresh();
        }
        return *this;
    }

    // The same count over owned elements keeps them; any other count destroys them and creates new ones.
    void allocate (size_t count)
    {
        if (count == inner->count && inner->owned.ownsStorage())
            return;
        free();
        inner->owned.resize (count);
        inner->elements = inner->owned.data();
        inner->count = inner->owned.size();
        refresh();
    }

    void init (size_t count) { allocate (count); }

    void free()
    {
        inner->owned.release();
        inner->elements = nullptr;
        inner->count = 0;
        refresh();
    }

private:
    // The elements shown: owned ones, or those of a vector moved away from this one.
    struct Inner
    {
        Vector<T> owned;
        T* elements = nullptr;
        size_t count = 0;
    };

    TVR_NN_INTERNAL void refresh()
    {
        this->data_ = inner->elements;
        this->size_ = inner->count;
    }

    Inner* inner;
};

// Instantiated once, in the library, so that clients use the exported instances.
extern template class NNVector<int64>;
extern template class NNVector<NNVector<int64>>;
extern template class NNVector<tvrTensorChannelsFirst>;
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx

extern template class tavrin::VectorView<tavrin::NNPredictionDispatcher::v2::_onnx::int64>;
extern template class tavrin::VectorView<tavrin::NNPredictionDispatcher::v2::_onnx::NNVector<tavrin::NNPredictionDispatcher::v2::_onnx::int64>>;
extern template class tavrin::VectorView<tavrin::NNPredictionDispatcher::v2::_onnx::tvrTensorChannelsFirst>;
