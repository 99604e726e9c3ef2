/*
 * Implements the platform session proxy over a bound function table: each operation checks
 * availability with require, calls the library with the session handle and judges the code with
 * check. Text results go through queryText, a length query and then a fetch, and text lists
 * through queryList, a count query and then a fetch into fixed buffers. getConnectedDevices and
 * selfTest instead judge a qverr::Status record that the library fills. The constructor must
 * succeed before any operation runs, because every call passes the handle that rfplat_open stored.
 */
#include <rfplat/RFPlatProxy.h>

#include <haldynlib/ProxyErrors.h>
#include <qvapal/status.h>
#include <qverr/status.h>

#include <cstring>

namespace rfplat {

namespace {

// The raise sites of this proxy, as error payloads report them.
constexpr char kFile[] = "dep_mirror/deps/RFPlatProxy/includes/RFPlatProxy/RFPlatProxy";

// Fixed size of the serial number buffer. The library is told this size and textUpToNul reads no
// further, so a serial of exactly 128 bytes without a NUL is returned whole.
constexpr std::uint32_t kSerialNumberSize = 128;
// Bytes per list entry that the library is allowed to write. queryList gives each buffer one byte
// more, and that byte stays NUL.
constexpr std::uint32_t kListEntrySize = 128;
// Bound on the count-and-fetch rounds of getConnectedDevices. The test that fails every fetch sees
// 100 rounds as 200 library calls.
constexpr int kConnectedDevicesAttempts = 100;

// Raises -52006 for the given raise site when a function is unbound. Every operation calls it
// before touching the table, so no forwarder of an unavailable function is ever reached.
void require(bool available, std::int32_t line) {
    if (!available) haldynlib::throwMissingFunction(kFile, line);
}

// Judges a library status code by the haldynlib conventions. A negative code throws with this file
// and site, and zero or a positive warning returns silently.
void check(std::int32_t code, std::int32_t line) { haldynlib::checkReturnCode(code, kFile, line); }

// The text in `buffer` up to its first NUL, at most `size` bytes.
std::string textUpToNul(const char* buffer, std::size_t size) {
    // memchr, unlike strlen, never reads past `size`, so a buffer the library filled to the end
    // without a NUL is still bounded.
    const void* nul = std::memchr(buffer, '\0', size);
    return std::string(buffer, nul != nullptr ? static_cast<const char*>(nul) - buffer : size);
}

// Length query, then fetch: `call(buffer, &length)` with a null buffer
// reports the length including the terminating NUL; a length of 0 is the
// empty text. The NUL is dropped from the result.
template <typename Call>
std::string queryText(Call call, std::int32_t queryLine, std::int32_t fetchLine) {
    // Starts at 0 so that a query which leaves the length unwritten reads as empty text.
    std::uint32_t length = 0;
    check(call(nullptr, &length), queryLine);
    // An empty text costs only the query. The fetch is skipped, which the empty-revision test
    // confirms by a call count of 1.
    if (length == 0) return std::string();
    // The queried length is kept because the fetch may overwrite `length`, and the result is sized
    // from the query alone.
    const std::uint32_t queried = length;
    std::string buffer(queried, '\0');
    check(call(&buffer[0], &length), fetchLine);
    // Drops the terminating NUL: "1.2.3" is queried as 6, fetched into 6 bytes and cut to 5.
    // queried is at least 1 here because 0 returned earlier.
    buffer.resize(queried - 1);
    return buffer;
}

// Count query, then fetch into `count` buffers of 128 characters plus a NUL
// that the library never writes, so every entry ends within its buffer.
template <typename Call>
std::vector<std::string> queryList(Call call, std::int32_t queryLine, std::int32_t fetchLine, bool emptyIsError,
                                   std::int32_t emptyLine) {
    std::uint32_t count = 0;
    // The query passes no buffers and a per-entry size of 0, so the library only reports the
    // count.
    check(call(nullptr, &count, 0), queryLine);
    // An empty list is either a valid answer, as for ports, or the internal fault -52003 raised at
    // `emptyLine`, as for flash devices.
    if (count == 0) {
        if (emptyIsError) {
            haldynlib::throwAt(qvapalerr_softwareFaultAPALInternalUseOnly,
                               "qvapalerr_softwareFaultAPALInternalUseOnly", kFile, emptyLine);
        }
        return {};
    }
    const std::uint32_t queried = count;
    // One contiguous block of count × 129 zeroed bytes; for example two entries take 258 bytes,
    // with entries starting at offsets 0 and 129.
    std::vector<char> storage(static_cast<std::size_t>(queried) * (kListEntrySize + 1), '\0');
    std::vector<char*> entries(queried);
    for (std::uint32_t i = 0; i < queried; ++i) entries[i] = &storage[static_cast<std::size_t>(i) * (kListEntrySize + 1)];
    // The library writes at most 128 bytes per entry, so byte 129 of each slot stays NUL. A
    // 200-character port name therefore comes back as 128 characters.
    check(call(entries.data(), &count, kListEntrySize), fetchLine);
    std::vector<std::string> result;
    result.reserve(queried);
    // Reads all queried entries even if the fetch lowered `count`. Slots the library left
    // untouched are all zero and give empty strings.
    for (std::uint32_t i = 0; i < queried; ++i) result.push_back(textUpToNul(entries[i], kListEntrySize + 1));
    return result;
}

}  // namespace

RFPlatProxy::RFPlatProxy(const rfplatdynlib::RFPlatInterface& table, const char* descriptor, const char* options)
    : table_(&table) {
    // Both functions are required before the open, so once a session exists the destructor can
    // always close it. When either is missing, rfplat_open is never called.
    require(table_->has_rfplat_open() && table_->has_rfplat_close(), 18);
    // If the open throws, construction fails and the destructor never runs, so no close is issued
    // for a session that was never opened. A warning from the open still leaves a working session.
    check(table_->rfplat_open(descriptor, options, &handle_), 22);
}

// Runs for every constructed proxy. rfplat_close was checked available in the constructor, and its
// status is discarded.
RFPlatProxy::~RFPlatProxy() { table_->rfplat_close(handle_); }

std::string RFPlatProxy::getSerialNumber(const char* device, const char* descriptor) {
    // The older function is the baseline every library has; the newer one
    // only adds the descriptor.
    require(table_->has_rfplat_getSerialNumber(), 38);
    // Zero-initialized, so if the library writes nothing the result is empty text.
    char buffer[kSerialNumberSize] = {};
    std::int32_t code;
    // The newer function is preferred whenever it is bound, even for a null or empty descriptor,
    // so the older one only serves libraries that lack it.
    if (table_->has_rfplat_getSerialNumber2()) {
        code = table_->rfplat_getSerialNumber2(handle_, device, buffer, kSerialNumberSize, descriptor);
    } else if (descriptor != nullptr && descriptor[0] != '\0') {
        haldynlib::throwAt(qvapalerr_invalidParameter, "qvapalerr_invalidParameter", kFile, 54, "deviceDescriptor",
                           "invalid device descriptor");
    } else {
        code = table_->rfplat_getSerialNumber(handle_, device, buffer, kSerialNumberSize);
    }
    check(code, 63);
    // A serial that fills all 128 bytes has no NUL and is returned whole.
    return textUpToNul(buffer, kSerialNumberSize);
}

std::string RFPlatProxy::getFirmwareRev(const char* component, const char* device) {
    require(table_->has_rfplat_getFirmwareRev(), 78);
    // Decided once, so the length query and the fetch inside queryText go to the same library
    // function.
    const bool withComponent = table_->has_rfplat_getFirmwareRev2();
    // A component can only be passed to rfplat_getFirmwareRev2. A null or empty component falls
    // back to the older function, while any other value is refused with -52005.
    if (!withComponent && component != nullptr && component[0] != '\0') {
        haldynlib::throwAt(qvapalerr_invalidParameter, "qvapalerr_invalidParameter", kFile, 93, "component",
                           "invalid component");
    }
    // Site 108 reports a failing length query and site 126 a failing fetch.
    return queryText(
        [&](char* buffer, std::uint32_t* length) {
            return withComponent ? table_->rfplat_getFirmwareRev2(handle_, component, device, buffer, length)
                                 : table_->rfplat_getFirmwareRev(handle_, device, buffer, length);
        },
        108, 126);
}

std::string RFPlatProxy::getModuleRev(const char* device) {
    require(table_->has_rfplat_getModuleRev(), 138);
    return queryText(
        [&](char* buffer, std::uint32_t* length) {
            return table_->rfplat_getModuleRev(handle_, device, buffer, length);
        },
        145, 156);
}

void RFPlatProxy::checkInitializationStatus(void* p) {
    require(table_->has_rfplat_checkInitializationStatus(), 168);
    check(table_->rfplat_checkInitializationStatus(handle_, p), 174);
}

double RFPlatProxy::getTemperature(const char* sensor, std::uint32_t channel) {
    require(table_->has_rfplat_getTemperature(), 182);
    double value = 0.0;
    // value is not changed when check throws, and a warning still returns the value the library
    // wrote.
    check(table_->rfplat_getTemperature(handle_, sensor, channel, &value), 187);
    return value;
}

double RFPlatProxy::getModulePowerConsumption() {
    require(table_->has_rfplat_getModulePowerConsumption(), 196);
    double value = 0.0;
    check(table_->rfplat_getModulePowerConsumption(handle_, &value), 201);
    return value;
}

std::uint32_t RFPlatProxy::getModulePartNumber(const char* name, std::uint32_t selector) {
    require(table_->has_rfplat_getModulePartNumber(), 210);
    std::uint32_t value = 0;
    check(table_->rfplat_getModulePartNumber(handle_, name, selector, &value), 217);
    return value;
}

std::string RFPlatProxy::getModuleAssemblyNumber(const char* device) {
    require(table_->has_rfplat_getModuleAssemblyNumber(), 227);
    return queryText(
        [&](char* buffer, std::uint32_t* length) {
            return table_->rfplat_getModuleAssemblyNumber(handle_, device, buffer, length);
        },
        234, 245);
}

void RFPlatProxy::resetDevice() {
    require(table_->has_rfplat_resetDevice(), 257);
    check(table_->rfplat_resetDevice(handle_), 261);
}

std::vector<std::string> RFPlatProxy::getAvailablePorts() {
    require(table_->has_rfplat_getAvailablePorts(), 269);
    return queryList(
        [&](char** buffers, std::uint32_t* count, std::uint32_t size) {
            return table_->rfplat_getAvailablePorts(handle_, buffers, count, size);
        },
        276, 299, false, 0);
}

std::vector<ConnectedDeviceRecord> RFPlatProxy::getConnectedDevices() {
    // A missing function is reported before the status record is built.
    require(table_->has_rfplat_getConnectedDevices(), 311);
    qverr::Status status;
    for (int attempt = 0; attempt < kConnectedDevicesAttempts; ++attempt) {
        // The set can change between the two calls (a head plugged in):
        // a failing fetch is asked again from the count on.
        std::uint32_t count = 0;
        // The record is reset on every round so that an error from an earlier round cannot be
        // mistaken for a failure of this one.
        status.code = 0;
        status.setPayload("{}");
        // Count query with null records. Its status is judged at once, so a failing count is
        // thrown in the first round without any retry.
        table_->rfplat_getConnectedDevices(handle_, nullptr, &count, &status);
        haldynlib::checkStatusRecord(status);
        // No attached devices ends the operation after a single library call.
        if (count == 0) return {};
        const std::uint32_t queried = count;
        // Value-initialized records, so descriptor bytes the library does not write stay NUL.
        std::vector<ConnectedDeviceRecord> records(queried, ConnectedDeviceRecord{});
        // Fetch of `queried` records. Only this call's failure leads to another round, which
        // starts again from the count.
        table_->rfplat_getConnectedDevices(handle_, records.data(), &count, &status);
        // A warning counts as success here. The vector keeps the queried size regardless of what
        // the fetch wrote back into `count`.
        if (!status.isError()) return records;
    }
    // Reached after 100 failing fetches, and judges the status of the last one.
    haldynlib::checkStatusRecord(status);
    return {};
}

// An empty string rather than null, which the library receives as the target; the test reads it
// back as "".
void RFPlatProxy::selfTest() { selfTest(""); }

void RFPlatProxy::selfTest(const char* target) {
    require(table_->has_rfplat_selfTest(), 355);
    qverr::Status status;
    // The library fills `status` itself. It is thrown as filled, so the payload names the
    // library's own site and component, not this file.
    table_->rfplat_selfTest(handle_, target, &status);
    haldynlib::checkStatusRecord(status);
}

std::uint32_t RFPlatProxy::getDriverInterfaceVersion() {
    require(table_->has_rfplat_getDriverInterfaceVersion(), 366);
    std::uint32_t value = 0;
    check(table_->rfplat_getDriverInterfaceVersion(handle_, &value), 373);
    return value;
}

std::uint32_t RFPlatProxy::getTarnVariant(void* p) {
    require(table_->has_rfplat_getTarnVariant(), 383);
    std::uint32_t value = 0;
    check(table_->rfplat_getTarnVariant(handle_, p, &value), 390);
    return value;
}

std::vector<std::string> RFPlatProxy::getFlashDevices() {
    require(table_->has_rfplat_getFlashDevices(), 400);
    return queryList(
        [&](char** buffers, std::uint32_t* count, std::uint32_t size) {
            return table_->rfplat_getFlashDevices(handle_, buffers, count, size);
        },
        407, 428, true, 412);
}

// Forwards to the newer rfplat_getFlashDeviceInfo2 only. The older variant is never required or
// called, and the partition operations below follow the same pattern.
void RFPlatProxy::getFlashDeviceInfo(void* p1, void* p2, void* p3, void* p4) {
    require(table_->has_rfplat_getFlashDeviceInfo2(), 440);
    check(table_->rfplat_getFlashDeviceInfo2(handle_, p1, p2, p3, p4), 444);
}

void RFPlatProxy::getPartitionList(void* p1, void* p2, void* p3) {
    require(table_->has_rfplat_getPartitionList(), 452);
    check(table_->rfplat_getPartitionList(handle_, p1, p2, p3), 456);
}

void RFPlatProxy::readPartitionTable(void* p1, std::uint32_t u, std::uint8_t flag, void* p2) {
    require(table_->has_rfplat_readPartitionTable2(), 464);
    check(table_->rfplat_readPartitionTable2(handle_, p1, u, flag, p2), 468);
}

void RFPlatProxy::readPartition(std::uint32_t u, void* p1, void* p2, void* p3, void* p4) {
    require(table_->has_rfplat_readPartition2(), 476);
    check(table_->rfplat_readPartition2(handle_, u, p1, p2, p3, p4), 480);
}

void RFPlatProxy::writePartition(std::uint32_t u1, void* p1, std::uint32_t u2, std::uint8_t flag, void* p2,
                                 void* p3) {
    require(table_->has_rfplat_writePartition2(), 488);
    check(table_->rfplat_writePartition2(handle_, u1, p1, u2, flag, p2, p3), 492);
}

void RFPlatProxy::deletePartition(std::uint32_t u, void* p1, void* p2) {
    require(table_->has_rfplat_deletePartition2(), 500);
    check(table_->rfplat_deletePartition2(handle_, u, p1, p2), 504);
}

void RFPlatProxy::reserveDeviceForFirmwareUpdate() {
    require(table_->has_rfplat_reserveDeviceForFirmwareUpdate(), 559);
    check(table_->rfplat_reserveDeviceForFirmwareUpdate(handle_), 563);
}

void RFPlatProxy::unreserveDeviceAfterFirmwareUpdate() {
    require(table_->has_rfplat_unreserveDeviceAfterFirmwareUpdate(), 571);
    check(table_->rfplat_unreserveDeviceAfterFirmwareUpdate(handle_), 575);
}

std::string RFPlatProxy::getOldestCompatibleFirmwareRev(void* p1, void* p2) {
    require(table_->has_rfplat_getOldestCompatibleFirmwareRev(), 583);
    return queryText(
        [&](char* buffer, std::uint32_t* length) {
            return table_->rfplat_getOldestCompatibleFirmwareRev(handle_, p1, p2, buffer, length);
        },
        592, 604);
}

void RFPlatProxy::programFirmwareRevisions(void* p1, void* p2, std::uint32_t u1, std::uint32_t u2) {
    require(table_->has_rfplat_programFirmwareRevisions(), 616);
    check(table_->rfplat_programFirmwareRevisions(handle_, p1, p2, u1, u2), 621);
}

std::string RFPlatProxy::getDriverAttribute(void* p, std::uint32_t attribute) {
    require(table_->has_rfplat_getDriverAttribute(), 629);
    return queryText(
        [&](char* buffer, std::uint32_t* length) {
            return table_->rfplat_getDriverAttribute(handle_, p, attribute, buffer, length);
        },
        638, 650);
}

}  // namespace rfplat

namespace OrvelVudEVIExpert {

// Builds the proxy on the binding's table. The returned proxy keeps a pointer to that table, so
// the binding has to outlive it.
std::unique_ptr<rfplat::RFPlatProxy> newRFPlatProxy(const haldynlib::LibBinding<rfplatdynlib::RFPlat>& binding,
                                                    const char* interfacePath, const char* options) {
    return std::make_unique<rfplat::RFPlatProxy>(binding.table, interfacePath, options);
}

}  // namespace OrvelVudEVIExpert
