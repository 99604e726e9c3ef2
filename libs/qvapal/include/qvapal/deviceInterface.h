// Reader of the driver's device-interface tree.
//
// Layout under the root ("/proc/driver/qv/" in production):
//   <device>/deviceInterfaces/<type>\<rest>/interfacePath   the interface path (at most 255 bytes)
//   <device>/busProperties/<name>                          raw bytes of a bus property
//   <device>/deviceProperties/<name>                       raw bytes of a device property
// Only the first 4096 bytes of any file are read. Every operation reports
// through the status and never throws.
#ifndef QVAPAL_DEVICEINTERFACE_H
#define QVAPAL_DEVICEINTERFACE_H

#include <qvapal/basicString.h>
#include <qvapal/status.h>

#include <cstddef>
#include <cstdint>

namespace qvapal {

// An interface type name, such as "drover_qv4711k". Distinct from a
// device name so that the two arguments of findForDevice cannot be
// swapped.
struct tInterfaceType {
    explicit tInterfaceType(const char* name) noexcept : text(name) {}
    const char* text;
};

// The driver's name of a device (the directory under the root), also
// stored as a device's matching token.
struct tDeviceName {
    explicit tDeviceName(const char* name) noexcept : text(name) {}
    const char* text;
};

struct tInterfacePath {
    char path[256];
    // The text's length plus its terminating NUL.
    std::uint64_t length;
};

class tDeviceInterfaceIterator {
public:
    static constexpr const char kDriverRoot[] = "/proc/driver/qv/";
    static constexpr std::size_t kMaxFileBytes = 4096;

    // `root` is the driver tree's directory; tests pass a fixture tree.
    explicit tDeviceInterfaceIterator(const char* root = kDriverRoot) noexcept;
    tDeviceInterfaceIterator(const tDeviceInterfaceIterator&) = delete;
    tDeviceInterfaceIterator& operator=(const tDeviceInterfaceIterator&) = delete;
    ~tDeviceInterfaceIterator();

    // Lists the interfaces of the type over every device, in alphabetical
    // order of their paths, and positions on the first. No match is no
    // error: the iteration is empty. A failed search gives -52003; a type
    // name that is empty or holds '/', "..", '*', '?', '[', ']' or '\'
    // gives -52005 (such a name would widen the search).
    void findAll(tInterfaceType type, tStatus& status) noexcept;
    // The same within one device; the device name is checked like the type.
    void findForDevice(tInterfaceType type, tDeviceName device, tStatus& status) noexcept;
    // Frees the match list; a new search or the destructor also does.
    void release() noexcept;

    void next() noexcept;
    bool atEnd() const noexcept;
    std::size_t matchCount() const noexcept { return count_; }
    // Path of the current match (its interface directory), or null.
    const char* currentEntry() const noexcept;

    // The current interface's path: more than 255 bytes gives -52019.
    void getInterfacePath(tInterfacePath& result, tStatus& status) const noexcept;
    // Reads a property of the current match's device. The byte count is
    // stored in `count` (when given) after a successful read; the bytes
    // are copied only when `destination` is given and `capacity` holds
    // them, else -52019 (so a null destination is the size query). No
    // current match or a missing file gives -52006, a read error -52024.
    void getBusProperty(const char* name, void* destination, std::size_t capacity, std::size_t* count,
                        tStatus& status) const noexcept;
    void getDeviceProperty(const char* name, void* destination, std::size_t capacity, std::size_t* count,
                           tStatus& status) const noexcept;
    void getProperty(const char* kind, const char* name, void* destination, std::size_t capacity,
                     std::size_t* count, tStatus& status) const noexcept;
    // The driver's name of the current match's device.
    void getDeviceName(tBasicString& name, tStatus& status) const noexcept;

private:
    void search(const char* type, const char* device, tStatus& status) noexcept;

    // The search's result list, kept with the implementation.
    struct tMatches;

    tBasicString root_;            // always ends with '/'; flagged when it could not be stored
    tMatches* matches_ = nullptr;  // null while no search holds matches
    std::size_t count_ = 0;        // directories among the matches, kept first in sorted order
    std::size_t position_ = 0;
};

}  // namespace qvapal

#endif
