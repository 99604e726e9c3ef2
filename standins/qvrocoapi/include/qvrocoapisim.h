/* Test controls of the simulated route-control library "libqvrocoapi.so.1"
 * (the stand-in of this directory).
 *
 * The simulation knows devices with terminals (each terminal with string and
 * boolean attributes) and keeps, per library session, its routes. A terminal
 * URI is "/<device>/<terminal>", compared without regard to ASCII case.
 * Routes move between the states calculated, reserved and programmed; device
 * resets are recorded per device name. Every function that reports through a
 * status can be made to fail (or warn) a given number of times, and every
 * call is counted. All controls are thread-safe.
 */
#ifndef QVROCOAPISIM_H
#define QVROCOAPISIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Device reset states reported by qvrocoapisim_deviceResetState. */
#define QVROCOAPISIM_RESET_NONE 0
#define QVROCOAPISIM_RESET_INITIATED 1
#define QVROCOAPISIM_RESET_COMPLETED 2

/* Forgets every device, reset, failure and count. Handles still open stay
 * valid; their routes are kept. */
void qvrocoapisim_reset(void);

/* Adds a terminal to a device (the device is created on first use). */
void qvrocoapisim_addTerminal(const char* device, const char* terminal);
/* Sets an attribute of a terminal added before. */
void qvrocoapisim_setStringAttribute(const char* device, const char* terminal, const char* name,
                                     const char* value);
void qvrocoapisim_setBoolAttribute(const char* device, const char* terminal, const char* name, int value);

/* The next `times` calls of `function` (its C name, e.g.
 * "qvrocoapi_initiateDeviceReset") report `code` in their status: a negative
 * code fails without effect, a positive one is a warning after the work. */
void qvrocoapisim_failNext(const char* function, int32_t code, uint32_t times);

/* Number of calls of `function` since the last reset. */
uint32_t qvrocoapisim_callCount(const char* function);

/* Library sessions open now. */
uint32_t qvrocoapisim_openSessions(void);
/* Route attributes and device or terminal containers open now. */
uint32_t qvrocoapisim_openHandles(void);

/* Serial number (1, 2, ... in creation order since the process started) of
 * the session the last call of `function` was given; 0 when none. */
uint32_t qvrocoapisim_lastSessionSerial(const char* function);

/* Where the reset of `device` stands (QVROCOAPISIM_RESET_...). */
int qvrocoapisim_deviceResetState(const char* device);

/* Number of attribute names (before the terminating null entry) in the last
 * array given to qvrocoapi_getTerminalNamesAndAttributesForDevice. */
uint32_t qvrocoapisim_lastAttributeNameCount(void);

#ifdef __cplusplus
}
#endif

#endif
