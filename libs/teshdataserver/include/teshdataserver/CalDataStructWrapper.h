// The typed calibration record: one stored record and the record object of
// its record class T, parsed from the stored bytes on first use.
//
// States:
//   stored  as created: the stored bytes are the record; `calData` is as T's
//           default constructor left it (or as a failed parse left it)
//   parsed  after the first successful `deserialize`: `calData` is the
//           record, the stored bytes are released; there is no way back
//
// `deserialize` reads the stored bytes big-endian through T's own
// `deserialize` and requires T to consume every byte:
//   * anything T throws becomes kErrorEEPROMDataInvalid (0xBFFA9111) with
//     the elaboration "unknown failure at device data deserialization." and
//     the usage elements "DataType" (the record type) and "key" (the key
//     text); nothing of T's own error survives;
//   * bytes left over become kErrorSoftwareFault (0xBFFA9178) "unexpected
//     remaining data after deserialization: bytes" with "kUsageTypeValue"
//     the count left;
//   * after either failure the record is still stored with all its bytes,
//     and a later call parses them again from the start.
// `serialize` writes `calData` anew when parsed and hands the stored bytes
// back unchanged when not. When the caller's string cannot take the bytes it
// throws -52000 and leaves the string empty.
//
// Raw-byte records (T = CalDataC::RawBytes<N>) answer true to
// `keepsRawBytes`, are never parsed (their `deserialize` always fails as
// above) and always write their stored bytes back unchanged.
//
// One thread at a time per record (ConfigData.h).
#ifndef TESHDATASERVER_CALDATASTRUCTWRAPPER_H
#define TESHDATASERVER_CALDATASTRUCTWRAPPER_H

#include <caldatac/calData.h>
#include <teshdataserver/ConfigData.h>

#include <qvapal/byteBuffer.h>
#include <qvapal/status.h>
#include <qverr/exception.h>

#include <cxxabi.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace TeshDataServer {

namespace detail {

// The two failures of `deserialize`; see above.
[[noreturn]] void throwDeserializationFailure(ConfigDataType type, const ConfigDataKey& key);
[[noreturn]] void throwRemainingData(std::uint64_t remaining);

// Replaces `out` by `count` bytes at `bytes`; when `out` cannot take them it
// is emptied and -52000 is thrown.
void assignSerialized(qvapal::tBasicString& out, const char* bytes, std::size_t count);

}  // namespace detail

template <class T>
class CalDataStructWrapper final : public ConfigData {
    static_assert(std::is_base_of<CalDataC::iCalData, T>::value, "a record class implements CalDataC::iCalData");

public:
    using RecordClass = T;

    // Copies the stored bytes (see ConfigData).
    CalDataStructWrapper(ConfigDataType type, const ConfigDataKey& key, std::uint16_t dataInstance,
                         const char* bytes, std::size_t length)
        : ConfigData(type, key, dataInstance, bytes, length) {}
    // Takes the stored bytes over (see ConfigData).
    CalDataStructWrapper(ConfigDataType type, const ConfigDataKey& key, std::uint16_t dataInstance,
                         qvapal::tBasicString& bytes)
        : ConfigData(type, key, dataInstance, bytes) {}

    ~CalDataStructWrapper() override = default;

    bool keepsRawBytes() const noexcept override { return std::is_base_of<CalDataC::RawBytesBase, T>::value; }
    void deserialize() override;
    void serialize(qvapal::tBasicString& out) const override;

    // The record object; read it only once the record is parsed.
    T calData;
};

template <class T>
void CalDataStructWrapper<T>::deserialize() {
    if (parsed) return;
    const UseGuard guard(*this);
    std::size_t remaining = 0;
    try {
        qvapal::tStatus setUp;
        tDataReader reader(rawBytes.data(), rawBytes.length(), true);
        qverr::throwIfError(setUp);
        calData.deserialize(reader);
        qvapal::tStatus count;
        remaining = reader.remaining();
        qverr::throwIfError(count);
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must keep unwinding
    } catch (...) {
        detail::throwDeserializationFailure(type, key);
    }
    if (remaining != 0) detail::throwRemainingData(remaining);
    qvapal::tBasicString released;
    rawBytes.swap(released);
    parsed = true;
}

template <class T>
void CalDataStructWrapper<T>::serialize(qvapal::tBasicString& out) const {
    const UseGuard guard(*this);
    if (!parsed) {
        detail::assignSerialized(out, rawBytes.data(), rawBytes.length());
        return;
    }
    qvapal::tStatus status;
    qvapal::tByteBuffer buffer(sizeof(T), status);
    qverr::throwIfError(status);
    tDataWriter writer(buffer, true);
    calData.serialize(writer);
    detail::assignSerialized(out, reinterpret_cast<const char*>(buffer.data()), buffer.length());
}

}  // namespace TeshDataServer

#endif
