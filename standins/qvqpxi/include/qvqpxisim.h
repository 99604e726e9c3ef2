/* Test controls of the simulated PXI query library "libqvqpxi.so.1" (the
 * stand-in of this directory).
 *
 * The simulation answers from an address table: each PCI device
 * {bus, device, function} sits in a slot of a numbered chassis; chassis and
 * slots exist as soon as a device or trigger bridge names them. Every handle
 * it hands out is tracked, so a test can check that all were closed, none
 * twice. Every function that reports through a status can be made to fail
 * (or warn) a given number of times, and every call is counted. All controls
 * are thread-safe.
 *
 * Attributes: 4096 chassis number (chassis, slot, device, trigger bridge),
 * 8200 slot number (slot, device), 12288/12289/12290 bus, device and
 * function number (device), 4098 bridge number (trigger bridge); string
 * attribute 1 is the item's name ("PXI1", "PXI1Slot2", ...).
 * qvqpxi_waitForSessionInvalidation(session, milliseconds) answers 1 once
 * the table changed after the session was opened, else waits that long for
 * a change and answers 0 on time-out or cancellation.
 */
#ifndef QVQPXISIM_H
#define QVQPXISIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QVQPXISIM_ATTRIBUTE_NAME 1u
#define QVQPXISIM_ATTRIBUTE_BRIDGE_NUMBER 4098u

/* Forgets the table, failures and counts; handles still open stay valid
 * handles of items that no longer answer. */
void qvqpxisim_reset(void);

/* Lists the device at {bus, device, function} in `chassis`, `slot`. */
void qvqpxisim_addDevice(uint32_t bus, uint32_t device, uint32_t function, uint32_t chassis, uint32_t slot);
/* Adds trigger bridge `number` to `chassis`. */
void qvqpxisim_addTriggerBridge(uint32_t chassis, uint32_t number);

/* The next `times` calls of `function` (its C name, e.g.
 * "qvqpxi_openDeviceByAddr") report `code` in their status: a negative code
 * fails with a null or zero result, a positive one is a warning with the
 * normal result. */
void qvqpxisim_failNext(const char* function, int32_t code, uint32_t times);

/* Like qvqpxisim_failNext with `times` 1, but only after `skip` calls of
 * `function` succeeded: to fail in the middle of a walk. */
void qvqpxisim_failAfter(const char* function, uint32_t skip, int32_t code);

/* Number of calls of `function` since the last reset. */
uint32_t qvqpxisim_callCount(const char* function);

/* Item handles and containers handed out and not yet closed or destroyed. */
uint32_t qvqpxisim_openHandles(void);
/* Calls of qvqpxi_close or qvqpxi_destroyItemContainer with a handle that
 * was not open. */
uint32_t qvqpxisim_badCloses(void);

#ifdef __cplusplus
}
#endif

#endif
