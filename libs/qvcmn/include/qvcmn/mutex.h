// The library's recursive mutex: a handle to a record holding the pthread
// mutex, its owner and recursion depth. On a real-time kernel it uses
// priority inheritance. Meets BasicLockable (std::lock_guard works).
#pragma once

namespace qv::cmn {

class Mutex {
public:
    Mutex() noexcept = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    // The record is not released implicitly: call destroy().
    ~Mutex() = default;

    // Creates the record; throws std::bad_alloc when memory or the system's
    // mutex resources are exhausted.
    void create();
    // Destroys the record; a handle without one is ignored.
    void destroy() noexcept;
    bool valid() const noexcept { return record_ != nullptr; }

    // Both do nothing without a record (creation failed or never ran).
    void lock() noexcept;
    // An unlock by a thread that does not own the mutex is ignored.
    void unlock() noexcept;

private:
    struct Record;
    Record* record_ = nullptr;
};

}  // namespace qv::cmn
