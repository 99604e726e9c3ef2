/* Test controls of the simulated platform hardware library
 * "libqv4711hal.so" (the stand-in of this directory).
 *
 * The simulation keeps, per IF module (keyed by its device interface path),
 * identity texts, temperatures, attached devices, flash devices and ports,
 * and, per device, data accessors with partitions in memory. Sessions of the
 * five function sets open and close against that state; every function can
 * be made to fail (or warn) a given number of times, and every call is
 * counted. All controls are thread-safe.
 *
 * A device descriptor that is a JSON object with a "deviceInterfacePath"
 * member names the device of that path; any other text names itself.
 */
#ifndef QV4711HALSIM_H
#define QV4711HALSIM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Code the data-access functions report for a partition that holds nothing. */
#define QV4711HALSIM_PARTITION_EMPTY ((int32_t)0xBFFA9174u)

/* Forgets every module, device, failure and count. Open sessions stay valid
 * handles but see the fresh state. */
void qv4711halsim_reset(void);

/* The next `times` calls of `function` (its C name, e.g. "rfplat_open")
 * report `code` (negative: fail without effect; positive: a warning after
 * doing their work). With `onlyWithBuffer` non-zero only the calls that pass
 * a buffer count (the second call of a query-then-fetch pair). */
void qv4711halsim_failNext(const char* function, int32_t code, uint32_t times, int onlyWithBuffer);

/* Number of calls of `function` since the last reset. */
uint32_t qv4711halsim_callCount(const char* function);

/* Sessions of any set that are open now. */
uint32_t qv4711halsim_openSessions(void);

/* Identity of a module (`device` null or "") or of a device attached to it
 * (`device` its descriptor text, as getConnectedDevices reports it). An
 * empty revision text is reported as length 0 (none). */
void qv4711halsim_setIdentity(const char* interfacePath, const char* device, const char* serialNumber,
                              const char* firmwareRev, const char* moduleRev, uint32_t partNumber);
/* A serial number of exactly `size` bytes (may hold no NUL). */
void qv4711halsim_setSerialBytes(const char* interfacePath, const char* device, const char* bytes, size_t size);

/* Temperature of a sensor (any channel); unknown sensors read 25.0. */
void qv4711halsim_setTemperature(const char* interfacePath, const char* sensor, double value);

/* Appends an attached device as rfplat_getConnectedDevices reports it. */
void qv4711halsim_addConnectedDevice(const char* interfacePath, uint64_t productId, uint64_t parentProductId,
                                     uint8_t port, uint8_t parentPort, const char* descriptor);

/* Forgets every attached device of the module. */
void qv4711halsim_clearConnectedDevices(const char* interfacePath);

/* Every serial-number read of a module (`device` null or "") or attached
 * device reports `code` from now on (0: reads succeed again). */
void qv4711halsim_failSerialNumber(const char* interfacePath, const char* device, int32_t code);

/* Appends to the lists of flash devices (initially "flash0") and available
 * ports (initially none); a null name clears the list. */
void qv4711halsim_addFlashDevice(const char* interfacePath, const char* name);
void qv4711halsim_addPort(const char* interfacePath, const char* name);

/* Adds a data accessor to a device; returns its index (0, 1, ...). */
uint32_t qv4711halsim_addAccessor(const char* device, int32_t location, const char* descriptor);
/* Stores a partition behind accessor `accessor` of `device`, raising its
 * change count; size 0 stores an empty partition. */
void qv4711halsim_setPartition(const char* device, uint32_t accessor, uint32_t partitionId, const void* data,
                               size_t size);
/* Copies a partition out: returns its size (0 when absent) and writes at
 * most `capacity` bytes. */
size_t qv4711halsim_getPartition(const char* device, uint32_t accessor, uint32_t partitionId, void* data,
                                 size_t capacity);

/* Another writer: each of the next `times` size queries of the partition
 * (da_readPartition without a buffer) is followed at once by storing
 * `data` as its content (`append` zero) or appending it (non-zero),
 * raising its change count, as a write between a reader's size query and
 * its read would. */
void qv4711halsim_changeAfterSizeQuery(const char* device, uint32_t accessor, uint32_t partitionId, const void* data,
                                       size_t size, uint32_t times, int append);

/* The functions called since the last reset, oldest first, separated by
 * ","; only the latest few thousand are kept. Returns the text's length
 * and writes at most `capacity` - 1 characters and a NUL. */
size_t qv4711halsim_callLog(char* buffer, size_t capacity);

/* Outcome the next intermediate self tests write into their result status. */
void qv4711halsim_setSelfTestResult(int32_t code);
/* The last target given to rfplat_selfTest and the last context id given
 * to device_getContext. */
const char* qv4711halsim_lastSelfTestTarget(void);
uint32_t qv4711halsim_lastContextId(void);
/* The flag given to the last da_writePartition; -1 when none was called. */
int32_t qv4711halsim_lastWriteFlag(void);
/* Whether the last call of rfplat_getFirmwareRev, rfplat_getModuleRev or
 * rfplat_getModulePartNumber (named by `function`) passed a null device:
 * 1 null, 0 a text, -1 not called since the last reset. */
int32_t qv4711halsim_lastDeviceWasNull(const char* function);

/* Calls, on a thread of the library's own, the notification callback of
 * every radio-head session open on `interfacePath`, and returns once they
 * have returned. Returns the number of callbacks called. */
uint32_t qv4711halsim_notifyHeads(const char* interfacePath, int32_t code, uint8_t flag);

#ifdef __cplusplus
}
#endif

#endif
