#pragma once

#include <memory>

namespace tavrin
{
// Owns one polymorphic object and deletes it with itself. The toolkit keeps the type for its callers;
// what the owned object does is theirs to define.
class RepaintAreaOptimizer
{
public:
    struct Impl
    {
        virtual ~Impl() = default;
    };

    explicit RepaintAreaOptimizer (std::unique_ptr<Impl> implementation = nullptr) : impl (std::move (implementation)) {}
    virtual ~RepaintAreaOptimizer() = default;

    Impl* getImpl() const noexcept { return impl.get(); }

private:
    std::unique_ptr<Impl> impl;
};
} // namespace tavrin
