// Owners of PXI query library handles.
//
// Each wrapper owns one handle of the library (QPXILibrary.h) and closes it
// when destroyed; copying duplicates the handle through the library, moving
// hands it over. An operation that fails in the library throws
// qverr::Exception carrying the library's status (code and payload); a
// warning is dropped. A failed open throws and yields no wrapper.
//
// Typical use, to learn where a PCI device sits:
//
//     qvqpxi::Session session(1, library);
//     qvqpxi::Device device = session.openDeviceByAddr({0, bus, device, function});
//     std::uint32_t chassis = device.getU32Attribute(qvqpxi::kAttributeChassisNumber);
//
// The library must outlive every wrapper over it. A wrapper is used by one
// thread at a time; whether the library itself may be called from several
// threads is the library's own matter.
#ifndef QVQPXI_ITEM_H
#define QVQPXI_ITEM_H

#include <qverr/exception.h>
#include <qverr/status.h>
#include <qvqpxi/QPXILibrary.h>

#include <cstdint>
#include <exception>

namespace qvqpxi {

namespace detail {

// Throws the status as qverr::Exception when it holds an error and no other
// exception is propagating.
inline void throwIfFailed(qverr::Status& status) {
    if (status.code >= 0 || std::uncaught_exceptions() > 0) return;
    qverr::Exception error;
    error.status().mergeMove(status);
    throw error;
}

// Closes a handle that has no owner yet, unless released.
class HandleGuard {
  public:
    HandleGuard(const QPXILibrary& library, Handle handle) noexcept : library_(library), handle_(handle) {}
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    ~HandleGuard() {
        if (handle_ != nullptr) library_.close(handle_);
    }
    Handle release() noexcept {
        Handle released = handle_;
        handle_ = nullptr;
        return released;
    }

  private:
    const QPXILibrary& library_;
    Handle handle_;
};

}  // namespace detail

class Item {
  public:
    // Takes ownership of `handle` (may be null).
    Item(const QPXILibrary& library, Handle handle) noexcept : library_(&library), handle_(handle) {}

    // A wrapper over a duplicate of the other's handle; a null handle stays
    // null without a library call.
    Item(const Item& other) : library_(other.library_), handle_(nullptr) {
        if (other.handle_ == nullptr) return;
        qverr::Status status;
        detail::HandleGuard copy{*library_, library_->duplicate(other.handle_, status)};
        detail::throwIfFailed(status);
        handle_ = copy.release();
    }
    Item(Item&& other) noexcept : library_(other.library_), handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    Item& operator=(const Item&) = delete;
    Item& operator=(Item&&) = delete;

    virtual ~Item() { closeHandle(); }

    virtual std::uint32_t getU32Attribute(std::uint32_t attribute) const {
        qverr::Status status;
        const std::uint32_t value = library_->getU32Attribute(handle_, attribute, status);
        detail::throwIfFailed(status);
        return value;
    }

    const QPXILibrary& library() const noexcept { return *library_; }
    Handle handle() const noexcept { return handle_; }

  private:
    void closeHandle() noexcept {
        if (handle_ == nullptr) return;
        library_->close(handle_);
        handle_ = nullptr;
    }

    const QPXILibrary* library_;
    Handle handle_;
};

// A PCI device in a chassis slot.
class Device : public Item {
  public:
    using Item::Item;
};

// A session of the library, through which devices are opened.
class Session : public Item {
  public:
    // Opens a session with the library's session value (the device
    // configuration passes 1).
    Session(std::uint32_t value, const QPXILibrary& library) : Item(library, open(value, library)) {}

    // The device at `address` ({0, bus, device, function}). A device the
    // library does not know, or that is not in a chassis, throws.
    Device openDeviceByAddr(const DeviceAddress& address) const {
        qverr::Status status;
        Device device(library(), library().openDeviceByAddr(handle(), &address, status));
        detail::throwIfFailed(status);
        return device;
    }

  private:
    static Handle open(std::uint32_t value, const QPXILibrary& library) {
        qverr::Status status;
        detail::HandleGuard opened{library, library.openPXISession(value, status)};
        detail::throwIfFailed(status);
        return opened.release();
    }
};

}  // namespace qvqpxi

#endif
