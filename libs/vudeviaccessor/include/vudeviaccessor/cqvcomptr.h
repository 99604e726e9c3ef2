// CQVComPtr<T>: the owner of one reference on a COM-style interface pointer.
//
// Assignment keeps the object identity of the held pointer: when the pointer
// assigned is another interface of the object already held (both answer the
// same IUnknown), the held pointer stays as it is. Any other assignment drops
// the held reference and takes one of its own on the new pointer.
//
// A holder is not synchronised: one thread at a time uses one holder.
#ifndef VUDEVIACCESSOR_CQVCOMPTR_H
#define VUDEVIACCESSOR_CQVCOMPTR_H

#include <kzsys/kzsys.h>

template <class T>
class CQVComPtr {
  public:
    CQVComPtr() noexcept = default;
    // Takes a reference of its own on p; null gives an empty holder.
    explicit CQVComPtr(T* p) noexcept : p_(p) {
        if (p_ != nullptr) p_->AddRef();
    }
    CQVComPtr(const CQVComPtr& other) noexcept : CQVComPtr(other.p_) {}
    // The source is left empty.
    CQVComPtr(CQVComPtr&& other) noexcept : p_(other.Detach()) {}
    ~CQVComPtr() { Release(); }

    // See the file comment. Also used for rvalues: there is no separate move
    // assignment, so every assignment follows the identity rule.
    CQVComPtr& operator=(const CQVComPtr& other) noexcept {
        if (p_ == other.p_) return *this;
        if (p_ != nullptr && other.p_ != nullptr && sameObject(p_, other.p_)) return *this;
        // The new reference first: the held object may be what keeps the
        // other one alive.
        T* const previous = p_;
        if (other.p_ != nullptr) other.p_->AddRef();
        p_ = other.p_;
        if (previous != nullptr) previous->Release();
        return *this;
    }

    // Drops the held reference and empties the holder.
    void Release() noexcept {
        T* const previous = p_;
        p_ = nullptr;
        if (previous != nullptr) previous->Release();
    }

    // Takes over the caller's reference on p (an out-parameter's result),
    // dropping the one held before.
    void Attach(T* p) noexcept {
        T* const previous = p_;
        p_ = p;
        if (previous != nullptr) previous->Release();
    }
    // Hands the held reference to the caller and empties the holder.
    T* Detach() noexcept {
        T* const p = p_;
        p_ = nullptr;
        return p;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

  private:
    // Whether both pointers answer the same IUnknown. A query that fails
    // counts as a different object.
    static bool sameObject(T* a, T* b) noexcept {
        void* unknownA = nullptr;
        void* unknownB = nullptr;
        const bool okA = SUCCEEDED(a->QueryInterface(IID_IUnknown, &unknownA)) && unknownA != nullptr;
        const bool okB = SUCCEEDED(b->QueryInterface(IID_IUnknown, &unknownB)) && unknownB != nullptr;
        const bool same = okA && okB && unknownA == unknownB;
        if (unknownA != nullptr) static_cast<IUnknown*>(unknownA)->Release();
        if (unknownB != nullptr) static_cast<IUnknown*>(unknownB)->Release();
        return same;
    }

    T* p_ = nullptr;
};

#endif  // VUDEVIACCESSOR_CQVCOMPTR_H
