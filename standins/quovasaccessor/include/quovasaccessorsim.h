/* Test controls of the simulated acquisition-driver storage library
 * "libquovasaccessor.so" (the stand-in of this directory).
 *
 * The simulation answers from a device table: each device has a 16-byte
 * identifier, a product id, an alias (any bytes; one of 256 bytes or more
 * fills the caller's buffer without a terminating NUL) and a presence flag.
 * Device queries list a product's devices in the order they were first set.
 *
 * Observers registered through DAQStorageObserver_registerObserver are
 * called back on the library's own thread, which starts with the first
 * registration and ends with the release of the last one. A change posted
 * with quovassim_post reaches every observer of its product id that is
 * registered when the thread delivers it. Releasing an observer waits for a
 * callback to it that is running on another thread, so no callback of a
 * registration runs once its release has returned; a callback that would
 * still end after that is counted (quovassim_lateCallbacks).
 *
 * Every exported query can be made to fail a given number of times, and
 * every call is counted. All controls are thread-safe. */
#ifndef QUOVASACCESSORSIM_H
#define QUOVASACCESSORSIM_H

#include <kzsys/kzsystypes.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets the devices, queued changes, failures and counts. Registrations
 * stay. */
void quovassim_reset(void);

/* Adds the device, or replaces its product id, alias (aliasLength bytes) and
 * presence; a replaced device keeps its place in the listing order. */
void quovassim_setDevice(uint32_t productId, const GUID* id, const char* alias, uint32_t aliasLength,
                         int present);
/* Removes the device; 1 when it was there. */
int quovassim_removeDevice(const GUID* id);

/* The next `times` calls of `function` (its C name, e.g.
 * "StradaStorage_getDeviceAlias") answer `code` and write nothing; for
 * DAQStorageObserver_registerObserver the answer is a null handle. */
void quovassim_failNext(const char* function, int32_t code, uint32_t times);
/* Like quovassim_failNext with `times` 1, after `skip` calls succeeded. */
void quovassim_failAfter(const char* function, uint32_t skip, int32_t code);
/* Calls of `function` since the last reset. */
uint32_t quovassim_callCount(const char* function);

/* Queues one change of product `productId` for the callback thread (null
 * arrays count as empty). */
void quovassim_post(uint32_t productId, const GUID* added, uint32_t addedCount, const GUID* changed,
                    uint32_t changedCount, const GUID* removed, uint32_t removedCount);
/* Waits until every change queued so far has been delivered (or dropped for
 * want of observers). */
void quovassim_flush(void);

/* Registrations not yet released. */
uint32_t quovassim_observers(void);
/* Whether the callback thread is running. */
int quovassim_callbackThreadRunning(void);
/* Callbacks made since the last reset. */
uint32_t quovassim_callbacks(void);
/* Callbacks that ended after the release of their registration returned;
 * stays 0 unless the library breaks its promise. */
uint32_t quovassim_lateCallbacks(void);
/* Release calls with a handle that is not registered (null excepted). */
uint32_t quovassim_badReleases(void);

#ifdef __cplusplus
}
#endif

#endif
