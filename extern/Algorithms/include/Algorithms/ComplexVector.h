#pragma once

#include "Algorithms/VectorView.h"
#include "foundation/vector/ComplexKernels.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace tavrin
{
// Bin k of a complex view is the float pair (real, imaginary) at data[2 (offset + k)] and the float after it.
struct ComplexInterleavedLayout
{
};

// A non-owning view of numBins complex bins starting at bin `offset` of interleaved storage that holds
// `extent` bins. T is float or const float.
template <typename T, typename Layout = ComplexInterleavedLayout>
class ComplexVectorView
{
    static_assert (std::is_same_v<std::remove_const_t<T>, float>, "complex views hold floats");
    static_assert (std::is_same_v<Layout, ComplexInterleavedLayout>, "interleaved is the only layout");

    template <typename U>
    using IfMutable = std::enable_if_t<! std::is_const_v<U>, int>;

public:
    ComplexVectorView() = default;
    ComplexVectorView (T* data, size_t extent, size_t offset, size_t numBins)
        : data_ (data), extent_ (extent), offset_ (offset), numBins_ (numBins)
    {
    }

    template <typename U, std::enable_if_t<std::is_same_v<const U, T> && ! std::is_same_v<U, T>, int> = 0>
    ComplexVectorView (const ComplexVectorView<U, Layout>& other)
        : ComplexVectorView (other.getData(), other.getExtent(), other.getOffset(), other.getNumBins())
    {
    }

    ComplexVectorView (const ComplexVectorView&) = default;
    ComplexVectorView& operator= (const ComplexVectorView&) = default;
    virtual ~ComplexVectorView() = default;

    T* getData() const { return data_; }
    size_t getExtent() const { return extent_; }
    size_t getOffset() const { return offset_; }
    size_t getNumBins() const { return numBins_; }

    // The (real, imaginary) pair of bin k of the view.
    T* bin (size_t k) const { return data_ + 2 * (offset_ + k); }
    T& re (size_t k) const { return bin (k)[0]; }
    T& im (size_t k) const { return bin (k)[1]; }

    template <typename U = T, IfMutable<U> = 0>
    void clear() const
    {
        if (numBins_ > 0)
            std::memset (bin (0), 0, 2 * numBins_ * sizeof (float));
    }

    // One float per bin into out: the kernel's status, -6 (nothing written) when out is shorter than the
    // view or the view holds more bins than an int counts.
    [[nodiscard]] kernels::KernelStatus getMagnitudes (VectorView<float> out) const
    {
        return fitsIn (out) ? kernels::cplxMagnitude (bin (0), out.data(), count()) : kernels::status::badSize;
    }
    [[nodiscard]] kernels::KernelStatus getPhases (VectorView<float> out) const
    {
        return fitsIn (out) ? kernels::cplxPhase (bin (0), out.data(), count()) : kernels::status::badSize;
    }

    void getReal (VectorView<float> out) const
    {
        for (size_t k = 0; k < numBins_; ++k)
            out[k] = re (k);
    }

    void getImag (VectorView<float> out) const
    {
        for (size_t k = 0; k < numBins_; ++k)
            out[k] = im (k);
    }

    template <typename U = T, IfMutable<U> = 0>
    void setReal (VectorView<const float> in) const
    {
        for (size_t k = 0; k < numBins_; ++k)
            re (k) = in[k];
    }

    template <typename U = T, IfMutable<U> = 0>
    void setImag (VectorView<const float> in) const
    {
        for (size_t k = 0; k < numBins_; ++k)
            im (k) = in[k];
    }

    // Scales each bin to the asked magnitude, keeping its phase; a bin of magnitude 0 stays 0.
    template <typename U = T, IfMutable<U> = 0>
    void setMagnitudes (VectorView<const float> in) const
    {
        for (size_t k = 0; k < numBins_; ++k)
        {
            const float m = std::sqrt (re (k) * re (k) + im (k) * im (k));
            if (m != 0.0f)
            {
                const float scale = in[k] / m;
                re (k) *= scale;
                im (k) *= scale;
            }
        }
    }

    template <typename U = T, IfMutable<U> = 0>
    void setPolar (VectorView<const float> magnitudes, VectorView<const float> phases) const
    {
        for (size_t k = 0; k < numBins_; ++k)
        {
            re (k) = magnitudes[k] * std::cos (phases[k]);
            im (k) = magnitudes[k] * std::sin (phases[k]);
        }
    }

protected:
    int count() const { return static_cast<int> (numBins_); }
    bool fitsIn (const VectorView<float>& out) const
    {
        return out.size() >= numBins_ && numBins_ <= size_t (std::numeric_limits<int>::max());
    }

    T* data_ = nullptr;
    size_t extent_ = 0;
    size_t offset_ = 0;
    size_t numBins_ = 0;
};

// Owns its 2 x numBins floats. Copies are deep.
class ComplexVector : public ComplexVectorView<float>
{
public:
    ComplexVector() = default;
    explicit ComplexVector (size_t numBins) { resize (numBins); }

    ComplexVector (const ComplexVector& other) : ComplexVectorView<float>(), storage (other.storage) { repoint(); }
    ComplexVector (ComplexVector&& other) noexcept : ComplexVectorView<float>(), storage (std::move (other.storage))
    {
        repoint();
        other.repoint();
    }

    ComplexVector& operator= (const ComplexVector& other)
    {
        storage = other.storage;
        repoint();
        return *this;
    }

    ComplexVector& operator= (ComplexVector&& other) noexcept
    {
        storage = std::move (other.storage);
        repoint();
        other.repoint();
        return *this;
    }

    // The storage is kept when the size is unchanged.
    void resize (size_t numBins)
    {
        storage.resize (2 * numBins);
        repoint();
    }

    const Vector<float>& getStorage() const { return storage; }

private:
    void repoint()
    {
        data_ = storage.data();
        extent_ = numBins_ = storage.size() / 2;
        offset_ = 0;
    }

    Vector<float> storage;
};

// numBins bins give a real spectrum of N = 2 (numBins - 1) points. PackedSpectrum: [0] re X(0),
// [1] re X(N/2), then the real and imaginary parts of X(1) to X(N/2 - 1).
inline void interleavedToPacked (const float* bins, float* packed, size_t numBins)
{
    const size_t n = 2 * (numBins - 1);
    std::memcpy (packed, bins, n * sizeof (float));
    packed[1] = bins[n];
}

inline void packedToInterleaved (const float* packed, float* bins, size_t numBins)
{
    const size_t n = 2 * (numBins - 1);
    std::memcpy (bins, packed, n * sizeof (float));
    bins[n] = packed[1];
    bins[1] = 0.0f;
    bins[n + 1] = 0.0f;
}
} // namespace tavrin
