// The C interface of the acquisition driver's storage library
// "libquovasaccessor.so", as the expert binds it at run time.
//
// A device is known by a 16-byte identifier laid out as a GUID and passed
// by value. Every query takes a leading text, which the expert always passes
// empty. Status results are 32-bit: negative is a failure.
#ifndef STRADASTORAGE_STRADASTORAGEAPI_H
#define STRADASTORAGE_STRADASTORAGEAPI_H

#include <kzsys/kzsystypes.h>
#include <qvapal/status.h>

#include <cstdint>

// The status of a device query whose identifier array was too small; the
// count then holds the number of identifiers needed.
constexpr std::int32_t kStradaStorageBufferTooSmall = qvapalerr_bufferTooSmall;

extern "C" {

// The change callback of an observer: the three context pointers given at
// registration, then the identifiers added, changed and removed (each array
// holding its count of identifiers; a null array holds none). Runs on the
// library's own thread.
typedef void (*StradaStorageChangeCallback)(void* itemCache, void* notificationHandler, void* observer,
                                            const GUID* added, const GUID* changed, const GUID* removed,
                                            std::uint32_t addedCount, std::uint32_t changedCount,
                                            std::uint32_t removedCount);

// (text, product id, identifier array, in/out count: capacity on entry,
// identifiers known on return). kStradaStorageBufferTooSmall when the array
// is too small.
typedef std::int32_t (*StradaStorage_getDevicesByPID_fn)(const char* text, std::uint32_t productId, GUID* ids,
                                                         std::uint32_t* count);
// (text, identifier, buffer, its size): the alias, NUL-terminated when it is
// shorter than the buffer.
typedef std::int32_t (*StradaStorage_getDeviceAlias_fn)(const char* text, GUID id, char* alias,
                                                        std::uint32_t size);
// (text, identifier, out flag): true when the device is not present.
typedef std::int32_t (*StradaStorage_getIsNotPresentStatus_fn)(const char* text, GUID id, bool* notPresent);
// A registration handle; null when the observer could not be registered.
typedef void* (*DAQStorageObserver_registerObserver_fn)(StradaStorageChangeCallback callback, void* itemCache,
                                                        void* notificationHandler, void* observer,
                                                        std::uint32_t productId);
// Ends a registration; null does nothing. Once it has returned, the callback
// of that registration is not called any more.
typedef void (*DAQStorageObserver_releaseObserver_fn)(void* handle);

}  // extern "C"

#endif  // STRADASTORAGE_STRADASTORAGEAPI_H
