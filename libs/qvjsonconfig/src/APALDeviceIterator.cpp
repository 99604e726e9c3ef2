/*
 * Reads device properties through a qvapal device-interface iterator and hands them to the
 * configuration code as strings and 32-bit numbers, throwing a qverr exception when the driver
 * reports a failure. The class template owns one iterator, created for a root and filled by
 * findAll for one interface type in its constructor. Property, path, name and token reads all
 * apply to the device the iterator stands on, and next and atEnd move it along. The token comes
 * from a policy type; for PCI it is five hex-formatted bus properties followed by the slot path.
 * The factory template creates a fresh iterator on each call.
 */
#include <qvjsonconfig/APALDeviceIterator.h>
#include <qverr/exception.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace qvjsonconfig {
namespace internal {

namespace {

using qvapal::tBasicString;
using qvapal::tDeviceInterfaceIterator;
using qvapal::tStatus;

constexpr const char kSource[] = "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/internal/APALDeviceIterator.h";
// Numeric properties are read into this many bytes, which is why readValue yields a 32-bit value.
constexpr std::size_t kValueCapacity = 4;
constexpr const char kSlotPath[] = "pciSlotPath";

enum class PropertyKind { kBus, kDevice };

// Lets readValue and readText serve bus and device properties with one code path; every argument
// is passed through unchanged.
void readProperty(const tDeviceInterfaceIterator& devices, PropertyKind kind, const char* name, void* destination,
                  std::size_t capacity, std::size_t* count, tStatus& status) {
    if (kind == PropertyKind::kBus) {
        devices.getBusProperty(name, destination, capacity, count, status);
    } else {
        devices.getDeviceProperty(name, destination, capacity, count, status);
    }
}

// Records a memory-full code tagged with the component, this source path and the caller's line, so
// throwIfError reports it like any driver failure.
void raiseOutOfMemory(tStatus& status, std::uint64_t line) {
    status.setCode(qvapalerr_memoryFull, qvapal::kComponentName, kSource, line);
}

// A property of up to 4 bytes as a little-endian number; the bytes a
// shorter property lacks are zero.
std::uint32_t readValue(const tDeviceInterfaceIterator& devices, PropertyKind kind, const char* name,
                        tStatus& status) {
    // Zero-initialised so that any byte the driver does not write stays zero; no count is asked
    // for because all four bytes are always combined.
    unsigned char bytes[kValueCapacity] = {};
    readProperty(devices, kind, name, bytes, sizeof bytes, nullptr, status);
    // Example: bytes {0x34, 0x12, 0x00, 0x00} give 0x1234.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A text property without its last byte, the driver's terminator.
void readText(const tDeviceInterfaceIterator& devices, PropertyKind kind, const char* name, std::string& value) {
    std::size_t size = 0;
    {
        // The size query always fails (-52019 for an existing property);
        // only the count matters. A missing property fails again below.
        tStatus sizeQuery;
        readProperty(devices, kind, name, nullptr, 0, &size, sizeQuery);
    }
    // A fresh status, so the failure the size query always reports cannot reach the real read.
    tStatus status;
    std::string text;
    try {
        // A huge reported size can make resize throw bad_alloc; it is turned into a memory-full
        // status and thrown, so callers only ever see qverr exceptions.
        text.resize(size);
    } catch (const std::bad_alloc&) {
        raiseOutOfMemory(status, __LINE__);
        qverr::throwIfError(status);
    }
    std::size_t count = 0;
    readProperty(devices, kind, name, text.data(), text.size(), &count, status);
    qverr::throwIfError(status);
    // The property may have shrunk since the size query.
    text.resize(std::min(count, text.size()));
    // Example: a read of "abc\0" (count 4) gives "abc"; an empty read stays empty instead of
    // popping from nothing.
    if (!text.empty()) text.pop_back();
    // The caller's string is written only after every step succeeded, so a throw above leaves it
    // untouched.
    value.swap(text);
}

// Appends the slot path (without its last byte) to `text`. A property of
// 0 bytes appends nothing; a missing one leaves -52006 in `status`.
void appendSlotPath(const tDeviceInterfaceIterator& devices, tBasicString& text, tStatus& status) {
    char probe = '\0';
    std::size_t size = 0;
    // A zero-capacity read is the size query: an existing non-empty property answers
    // bufferTooSmall with its size, and any other result ends here with the driver's status left
    // for the caller.
    devices.getBusProperty(kSlotPath, &probe, 0, &size, status);
    if (status.code != qvapalerr_bufferTooSmall) return;

    // Clears the expected bufferTooSmall so it is not merged into the token's status as a failure.
    status = tStatus();
    const std::size_t start = text.length();
    text.resize(start + size, '\0');
    // The length is checked because a growth that fails shows up here as a string shorter than
    // asked for.
    if (text.length() != start + size) {
        raiseOutOfMemory(status, __LINE__);
        return;
    }
    std::size_t count = 0;
    devices.getBusProperty(kSlotPath, text.data() + start, size, &count, status);
    if (status.isFatal()) {
        // Removes the bytes reserved above, so a failed read leaves text as it was before the
        // call.
        text.erase(start, size);
        return;
    }
    // Drops the last byte actually read (and whatever a property that
    // shrank since the size query left unfilled).
    text.erase(start + (count > 0 ? count - 1 : 0), tBasicString::kMaxSize);
}

}  // namespace

// Example: vendor 0x1234, device 0x5678, subsystem vendor 0x1234, subsystem 0x0001 and revision
// 0x02 give "PCI:VEN_1234&DEV_5678&SUBSYS_12340001&REV_02/" followed by the slot path.
std::string APALPersistentTokenPCI::token(const tDeviceInterfaceIterator& devices) {
    struct Piece {
        const char* property;
        const char* format;
    };
    // Order matters: the subsystem ID has no prefix of its own and is written straight after the
    // subsystem vendor ID.
    static constexpr Piece kPieces[] = {
        {"pciVendorID", "PCI:VEN_%04X"},      {"pciDeviceID", "&DEV_%04X"}, {"pciSubsystemVendorID", "&SUBSYS_%04X"},
        {"pciSubsystemID", "%04X"},           {"pciRevision", "&REV_%02X/"},
    };

    tStatus status;
    tBasicString text;
    for (const Piece& piece : kPieces) {
        const std::uint32_t value = readValue(devices, PropertyKind::kBus, piece.property, status);
        // A failed read stops the loop, but the slot path is still tried and its result merged, so
        // throwIfError reports both.
        if (status.isFatal()) break;
        // The longest prefix plus eight hex digits of a full 32-bit value fits easily; snprintf
        // bounds the write in any case.
        char formatted[33];
        std::snprintf(formatted, sizeof formatted, piece.format, static_cast<unsigned>(value));
        text.append(formatted, status);
        if (status.isFatal()) break;
    }

    // A separate status so the slot path's result is combined with the earlier one instead of
    // overwriting it.
    tStatus slotStatus;
    appendSlotPath(devices, text, slotStatus);
    status.merge(slotStatus);

    qverr::throwIfError(status);
    return std::string(text.view());
}

template <typename TokenPolicy>
APALDeviceIteratorWithBusToken<TokenPolicy>::APALDeviceIteratorWithBusToken(const char* interfaceType,
                                                                            const char* root)
    : devices_(new tDeviceInterfaceIterator(root)) {
    // A failing findAll is thrown, so a constructed object always holds a search that succeeded.
    tStatus status;
    devices_->findAll(qvapal::tInterfaceType(interfaceType), status);
    qverr::throwIfError(status);
}

template <typename TokenPolicy>
APALDeviceIteratorWithBusToken<TokenPolicy>::~APALDeviceIteratorWithBusToken() {
    // The iterator is ended through its own release call rather than deleted.
    devices_->release();
}

template <typename TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::busProperty(const char* name, std::string& value) const {
    readText(*devices_, PropertyKind::kBus, name, value);
}

template <typename TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::busProperty(const char* name, std::uint32_t& value) const {
    tStatus status;
    // Read into a local first so value is left unchanged when the read fails and throws.
    const std::uint32_t read = readValue(*devices_, PropertyKind::kBus, name, status);
    qverr::throwIfError(status);
    value = read;
}

template <typename TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::deviceProperty(const char* name, std::string& value) const {
    readText(*devices_, PropertyKind::kDevice, name, value);
}

template <typename TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::deviceProperty(const char* name, std::uint32_t& value) const {
    tStatus status;
    const std::uint32_t read = readValue(*devices_, PropertyKind::kDevice, name, status);
    qverr::throwIfError(status);
    value = read;
}

template <typename TokenPolicy>
std::string APALDeviceIteratorWithBusToken<TokenPolicy>::interfacePath() const {
    qvapal::tInterfacePath path{};
    tStatus status;
    devices_->getInterfacePath(path, status);
    qverr::throwIfError(status);
    // strnlen bounds the length by the fixed buffer, so a path that fills it without a terminator
    // is cut at the buffer's end.
    return std::string(path.path, strnlen(path.path, sizeof path.path));
}

template <typename TokenPolicy>
std::string APALDeviceIteratorWithBusToken<TokenPolicy>::token() const {
    // The policy's static token reads the device the iterator currently stands on.
    return TokenPolicy::token(*devices_);
}

template <typename TokenPolicy>
std::string APALDeviceIteratorWithBusToken<TokenPolicy>::deviceName() const {
    tBasicString name;
    tStatus status;
    devices_->getDeviceName(name, status);
    qverr::throwIfError(status);
    return std::string(name.view());
}

template <typename TokenPolicy>
DeviceIteratorInterface& APALDeviceIteratorWithBusToken<TokenPolicy>::next() {
    devices_->next();
    return *this;
}

template <typename TokenPolicy>
bool APALDeviceIteratorWithBusToken<TokenPolicy>::atEnd() const {
    return devices_->atEnd();
}

template <typename Iterator>
DeviceIteratorInterface* APALDeviceIteratorFactoryForBus<Iterator>::createIterator() const {
    // Each call builds a new iterator that runs its own findAll; the caller owns the returned
    // object.
    return new Iterator(interfaceType_.c_str(), root_.c_str());
}

// The template bodies are defined only in this file, so these explicit instantiations are the ones
// other files can link against.
template class APALDeviceIteratorWithBusToken<APALPersistentTokenPCI>;
template class APALDeviceIteratorFactoryForBus<APALDeviceIteratorPCI>;

}  // namespace internal
}  // namespace qvjsonconfig
