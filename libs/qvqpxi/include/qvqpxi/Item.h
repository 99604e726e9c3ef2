// Owners of PXI query library handles: sessions, chassis, slots, trigger
// bridges and devices.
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
#include <vector>

namespace qvqpxi {

namespace detail {

using qverr::throwIfError;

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

// Destroys an item container when the walk over it ends, however it ends.
class ContainerGuard {
  public:
    ContainerGuard(const QPXILibrary& library, Handle container) noexcept
        : library_(library), container_(container) {}
    ContainerGuard(const ContainerGuard&) = delete;
    ContainerGuard& operator=(const ContainerGuard&) = delete;
    ~ContainerGuard() {
        if (container_ != nullptr) library_.destroyItemContainer(container_);
    }
    Handle get() const noexcept { return container_; }

  private:
    const QPXILibrary& library_;
    Handle container_;
};

// Opens an item through `open` (given a fresh status) and wraps it; a
// failed open throws and closes whatever handle came back.
template <typename Wrapper, typename Open>
Wrapper openAs(const QPXILibrary& library, Open open) {
    qverr::Status status;
    Wrapper wrapper(library, open(status));
    throwIfError(status);
    return wrapper;
}

// The items of the container of kind `containerKind` of `item`, each owning
// its handle. A failure throws after the container is destroyed and the
// items gathered so far are closed.
template <typename Element>
std::vector<Element> listItems(const QPXILibrary& library, Handle item, std::uint32_t containerKind) {
    // Without an exception to throw (while unwinding), a failed call ends the
    // walk: its iterator may not have moved.
    auto failed = [](qverr::Status& status) {
        throwIfError(status);
        return status.isError();
    };
    std::vector<Element> items;
    qverr::Status status;
    const ContainerGuard container{library, library.getItemContainer(item, containerKind, status)};
    if (failed(status)) return items;
    qverr::Status beginStatus;
    IteratorValue iterator = library.ItemIterator_begin(container.get(), beginStatus);
    if (failed(beginStatus)) return items;
    for (;;) {
        qverr::Status endStatus;
        const IteratorValue end = library.ItemIterator_end(container.get(), endStatus);
        if (failed(endStatus) || iterator == end) break;
        qverr::Status nextStatus;
        // The element owns the handle at once, so a failure closes it too.
        Element element(library, library.ItemIterator_nextItem(container.get(), &iterator, nextStatus));
        if (failed(nextStatus)) break;
        items.push_back(std::move(element));
    }
    return items;
}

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
        detail::throwIfError(status);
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
        detail::throwIfError(status);
        return value;
    }

    // The text stays the library's.
    virtual const char* getStringAttribute(std::uint32_t attribute) const {
        qverr::Status status;
        const char* value = library_->getStringAttribute(handle_, attribute, status);
        detail::throwIfError(status);
        return value;
    }

    // The items of one of this item's containers (kContainer...).
    virtual std::vector<Item> getItems(std::uint32_t containerKind) const {
        return detail::listItems<Item>(*library_, handle_, containerKind);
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

class Chassis;
class Slot;

// A PCI device in a chassis slot.
class Device : public Item {
  public:
    using Item::Item;

    Slot getContainingSlot() const;
    Chassis getContainingChassis() const;
    // {0, bus, device, function} as the library reports them.
    DeviceAddress getAddress() const;
};

// A slot of a chassis.
class Slot : public Item {
  public:
    using Item::Item;

    std::vector<Device> getDevices() const;
    Chassis getContainingChassis() const;
};

// A trigger bridge of a chassis.
class TriggerBridge : public Item {
  public:
    using Item::Item;

    Chassis getContainingChassis() const;
};

// A PXI chassis.
class Chassis : public Item {
  public:
    using Item::Item;

    std::vector<Slot> getSlots() const;
    std::vector<TriggerBridge> getTriggerBridges() const;
};

// A session of the library, through which chassis and devices are opened.
class Session : public Item {
  public:
    // Opens a session with the library's session value (the device
    // configuration passes 1).
    Session(std::uint32_t value, const QPXILibrary& library) : Item(library, open(value, library)) {}

    // The device at `address` ({0, bus, device, function}). A device the
    // library does not know, or that is not in a chassis, throws.
    Device openDeviceByAddr(const DeviceAddress& address) const {
        return detail::openAs<Device>(library(), [&](qverr::Status& status) {
            return library().openDeviceByAddr(handle(), &address, status);
        });
    }

    Chassis openChassisByNumber(std::uint32_t chassisNumber) const;
    std::vector<Chassis> getChassis() const;

    // Waits as the library defines it; returns the library's answer.
    std::uint32_t waitForSessionInvalidation(std::uint32_t value) const {
        qverr::Status status;
        const std::uint32_t result = library().waitForSessionInvalidation(handle(), value, status);
        detail::throwIfError(status);
        return result;
    }
    // Ends a wait of another thread on this session.
    void cancelWaitForInvalidation() const { library().cancelWaitForInvalidation(handle()); }

  private:
    static Handle open(std::uint32_t value, const QPXILibrary& library) {
        qverr::Status status;
        detail::HandleGuard opened{library, library.openPXISession(value, status)};
        detail::throwIfError(status);
        return opened.release();
    }
};

namespace detail {

template <typename Wrapper>
Wrapper openContaining(const Item& item, std::uint32_t itemKind) {
    return openAs<Wrapper>(item.library(), [&](qverr::Status& status) {
        return item.library().openContainingItem(item.handle(), itemKind, status);
    });
}

}  // namespace detail

inline Slot Device::getContainingSlot() const { return detail::openContaining<Slot>(*this, kItemKindSlot); }

inline Chassis Device::getContainingChassis() const {
    return detail::openContaining<Chassis>(*this, kItemKindChassis);
}

inline DeviceAddress Device::getAddress() const {
    DeviceAddress address;
    address.bus = getU32Attribute(kAttributeBusNumber);
    address.device = getU32Attribute(kAttributeDeviceNumber);
    address.function = getU32Attribute(kAttributeFunctionNumber);
    return address;
}

inline std::vector<Device> Slot::getDevices() const {
    return detail::listItems<Device>(library(), handle(), kContainerDevicesOfSlot);
}

inline Chassis Slot::getContainingChassis() const {
    return detail::openContaining<Chassis>(*this, kItemKindChassis);
}

inline Chassis TriggerBridge::getContainingChassis() const {
    return detail::openContaining<Chassis>(*this, kItemKindChassis);
}

inline std::vector<Slot> Chassis::getSlots() const {
    return detail::listItems<Slot>(library(), handle(), kContainerSlotsOfChassis);
}

inline std::vector<TriggerBridge> Chassis::getTriggerBridges() const {
    return detail::listItems<TriggerBridge>(library(), handle(), kContainerTriggerBridgesOfChassis);
}

inline Chassis Session::openChassisByNumber(std::uint32_t chassisNumber) const {
    return detail::openAs<Chassis>(library(), [&](qverr::Status& status) {
        return library().openChassisByNumber(handle(), chassisNumber, status);
    });
}

inline std::vector<Chassis> Session::getChassis() const {
    return detail::listItems<Chassis>(library(), handle(), kContainerChassisOfSession);
}

}  // namespace qvqpxi

#endif
