#pragma once

#include "Algorithms/NamedType.h"
#include "foundation/tvrfDispatch.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tavrin
{
// A non-owning view of contiguous elements. Copies are shallow; the arithmetic on float views runs
// through the foundation's operation table. Single-threaded, no checks: indices, sections and
// operand lengths are the caller's duty.
template <typename T>
class VectorView
{
    template <typename U>
    using IfFloat = std::enable_if_t<std::is_same_v<U, float>, int>;

public:
    using value_type = T;

    // Written out rather than defaulted, so that an explicit instantiation defines each of them.
    VectorView() {}
    VectorView (T* data, size_t size) : data_ (data), size_ (size) {}
    VectorView (const VectorView& other) : data_ (other.data_), size_ (other.size_) {}

    VectorView& operator= (const VectorView& other)
    {
        data_ = other.data_;
        size_ = other.size_;
        return *this;
    }

    virtual ~VectorView() = default;

    // A view of T is also a view of const T over the same memory (for a view of const T already, a
    // conversion to its own type, which the language never uses).
    operator VectorView<const T>() const { return { data_, size_ }; }

    T* data() { return data_; }
    T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Copies are shallow, so every form, a temporary's too, gives the same elements.
    T* begin() & { return data_; }
    T* begin() const& { return data_; }
    T* begin() && { return data_; }
    T* begin() const&& { return data_; }
    T* end() & { return data_ + size_; }
    T* end() const& { return data_ + size_; }
    T* end() && { return data_ + size_; }
    T* end() const&& { return data_ + size_; }

    T& operator[] (size_t index)
    {
        checkIndex (index, true);
        return data_[index];
    }
    const T& operator[] (size_t index) const
    {
        checkIndex (index, false);
        return data_[index];
    }

    VectorView<const T> getSection (Start start, Length length) const { return { data_ + start.get(), length.get() }; }
    VectorView<const T> getSection (Length length) const { return getSection (Start { 0 }, length); }
    VectorView<T> getMutableSection (Start start, Length length) const { return { data_ + start.get(), length.get() }; }
    VectorView<T> getMutableSection (Length length) const { return getMutableSection (Start { 0 }, length); }

    // Element-wise arithmetic over this view's size; operands hold at least as many elements.
    template <typename U = T, IfFloat<U> = 0>
    void add (float v) const { tvrf().addConst (data_, v, count()); }
    template <typename U = T, IfFloat<U> = 0>
    void add (VectorView<const float> y) const { tvrf().add (data_, y.data(), count()); }
    template <typename U = T, IfFloat<U> = 0>
    void subtract (float v) const { tvrf().addConst (data_, -v, count()); }
    template <typename U = T, IfFloat<U> = 0>
    void subtract (VectorView<const float> y) const { tvrf().sub (data_, y.data(), count()); }
    template <typename U = T, IfFloat<U> = 0>
    void multiply (float v) const { tvrf().mulConst (data_, v, count()); }
    template <typename U = T, IfFloat<U> = 0>
    void multiply (VectorView<const float> y) const { tvrf().mul (data_, y.data(), count()); }
    template <typename U = T, IfFloat<U> = 0>
    void divide (VectorView<const float> y) const { tvrf().div (data_, y.data(), count()); }
    // Adds a x b, each product rounded before its sum.
    template <typename U = T, IfFloat<U> = 0>
    void addProduct (VectorView<const float> a, VectorView<const float> b) const { tvrf().addProduct (data_, a.data(), b.data(), count()); }
    template <typename U = T, IfFloat<U> = 0>
    void square() const { tvrf().mul (data_, data_, count()); }
    template <typename U = T, IfFloat<U> = 0>
    void sqrt() const { tvrf().sqrt (data_, count()); }

    template <typename U = T, std::enable_if_t<std::is_same_v<std::remove_const_t<U>, float>, int> = 0>
    float rms() const
    {
        float result = 0.0f;
        tvrf().rms (data_, &result, count());
        return result;
    }

    template <typename U = T, std::enable_if_t<std::is_trivially_copyable_v<U> && ! std::is_const_v<U>, int> = 0>
    void fill (U v) const
    {
        if (allBitsZero (v))
            clear();
        else
            std::fill (data_, data_ + size_, v);
    }

    template <typename U = T, std::enable_if_t<std::is_trivially_copyable_v<U> && ! std::is_const_v<U>, int> = 0>
    void clear() const
    {
        if (size_ > 0)
            std::memset (static_cast<void*> (data_), 0, size_ * sizeof (T));
    }

protected:
    // Checks nothing: an index out of range is the caller's fault.
    void checkIndex (size_t, bool) const {}

    int count() const { return static_cast<int> (size_); }

    template <typename U>
    static bool allBitsZero (const U& v)
    {
        const unsigned char zeros[sizeof (U)] = {};
        return std::memcmp (&v, zeros, sizeof (U)) == 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
};

// An owning VectorView. Float storage comes from the operation table's aligned allocator (not
// cleared); other element types use array new. Copies are deep.
template <typename T>
class Vector : public VectorView<T>
{
public:
    Vector() = default;
    explicit Vector (size_t n) { resize (n); }

    Vector (const Vector& other) : VectorView<T>() { copyFrom (other); }
    Vector (Vector&& other) noexcept : VectorView<T>() { swap (other); }

    Vector& operator= (const Vector& other)
    {
        if (this != &other)
            copyFrom (other);
        return *this;
    }

    Vector& operator= (Vector&& other) noexcept
    {
        if (this != &other)
        {
            release();
            swap (other);
        }
        return *this;
    }

    ~Vector() override { release(); }

    // Same size and owned: nothing happens, the contents stay. Otherwise the old storage is freed first
    // and, for n > 0, new storage taken.
    void resize (size_t n)
    {
        if (n == this->size_ && owns)
            return;
        release();
        if (n > 0)
        {
            this->data_ = allocate (n);
            this->size_ = n;
            owns = true;
        }
    }

    void release()
    {
        if (owns)
            deallocate (this->data_);
        this->data_ = nullptr;
        this->size_ = 0;
        owns = false;
    }

    bool ownsStorage() const { return owns; }

private:
    static T* allocate (size_t n)
    {
        if constexpr (std::is_same_v<T, float>)
            return tvrf().allocFloats (static_cast<int> (n));
        else
            return new T[n];
    }

    static void deallocate (T* p)
    {
        if constexpr (std::is_same_v<T, float>)
            tvrf().freeFloats (&p);
        else
            delete[] p;
    }

    void copyFrom (const Vector& other)
    {
        resize (other.size());
        std::copy (other.begin(), other.end(), this->data_);
    }

    void swap (Vector& other) noexcept
    {
        std::swap (this->data_, other.data_);
        std::swap (this->size_, other.size_);
        std::swap (owns, other.owns);
    }

    bool owns = false;
};
} // namespace tavrin
