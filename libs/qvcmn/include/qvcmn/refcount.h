// Intrusive, thread-safe reference counting.
//
// A counted class derives from RefCountedInterface<Interface> through its
// interface and is instantiated as RefCountedImplementation<Interface,
// RefCountedThreadSafePolicy> (or a class derived from it). The creator
// allocates the object, calls init(0) and addRef() once; every further holder
// calls addRef(), every holder that lets go calls release(), and the release
// that brings the count to 0 destroys the object exactly once.
#pragma once

#include <cstdint>

#include <qvcmn/memory.h>
#include <qvcmn/mutex.h>

namespace qv::cmn {

class IRefCounted {
public:
    virtual std::int32_t addRef() = 0;
    virtual std::int32_t release() = 0;

protected:
    virtual ~IRefCounted() = default;
};

template <class Base>
class RefCountedInterface : public IRefCounted {
};

class RefCountedThreadSafePolicy : public DLLAlloced {
public:
    virtual ~RefCountedThreadSafePolicy();

    // Sets the count, creates the policy's mutex, then a full memory fence.
    void init(std::int32_t initialCount);
    void destroyMutex() noexcept;

protected:
    RefCountedThreadSafePolicy() noexcept = default;
    RefCountedThreadSafePolicy(const RefCountedThreadSafePolicy&) = delete;
    RefCountedThreadSafePolicy& operator=(const RefCountedThreadSafePolicy&) = delete;

    std::int32_t incrementCount() noexcept;
    std::int32_t decrementCount() noexcept;

private:
    std::int32_t count_ = 0;
    // Created and destroyed with the object; the count does not use it.
    Mutex mutex_;
};

template <class Base, class Policy>
class RefCountedImplementation : public Base, public Policy {
public:
    std::int32_t addRef() override { return Policy::incrementCount(); }

    std::int32_t release() override
    {
        const std::int32_t count = Policy::decrementCount();
        if (count == 0) {
            // Through the policy's virtual destructor: reaches the most-derived
            // class's deleting destructor, which frees with deallocate().
            delete static_cast<Policy*>(this);
            return 0;
        }
        return count;
    }

    ~RefCountedImplementation() override = default;

protected:
    RefCountedImplementation() = default;
};

}  // namespace qv::cmn
