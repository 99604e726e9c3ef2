/* Process-wide debug printing to standard error.
 *
 * qvsdbg_printMessage writes one line: a fixed prefix naming the component,
 * the source file and the line of the call site, then a printf-style
 * message and the call site's suffix. A field longer than its width keeps
 * its last characters, so a long path shows its end:
 *
 *     [deviexpert|          src/DirectoryPoller.cpp|0042] message
 *
 * Lines are built in a 512-byte stack buffer (at most 511 characters, always
 * ending with the suffix) and handed to the output hook in one call, so
 * lines of different threads do not interleave. A message too long for the
 * line is cut and ends with "... [cut]" before the suffix. Nothing
 * allocates.
 *
 * Outside text must never be passed as a format: print it with "%s". */
#ifndef QVSDBG_QVSDBG_H
#define QVSDBG_QVSDBG_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One call site. */
typedef struct qvsdbg_CallSite {
    const char* file;   /* source path */
    int32_t line;
    const char* suffix; /* appended after the message; every call site uses "\n" */
} qvsdbg_CallSite;

#define QVSDBG_CALL_SITE {__FILE__, __LINE__, "\n"}

/* Levels used by callers. */
enum {
    QVSDBG_LEVEL_INFO = 0x1000,
    QVSDBG_LEVEL_ERROR = 0x4000
};

typedef int (*qvsdbg_FormatHook)(char* buffer, size_t size, const char* format, va_list args);
typedef void (*qvsdbg_OutputHook)(const char* line);

/* Process-wide settings, initialised at load: threshold 0x1000, vsnprintf,
 * fputs to standard error, widths 10, 32 and 4. Replace them only while no
 * other thread prints. */
typedef struct qvsdbg_Settings {
    int32_t threshold; /* a message prints when its level is at least this */
    qvsdbg_FormatHook format;
    qvsdbg_OutputHook output;
    int componentWidth;
    int fileWidth;
    int lineWidth;
} qvsdbg_Settings;

qvsdbg_Settings* qvsdbg_settings(void);

/* Prints one prefixed line when level >= threshold. */
void qvsdbg_printMessage(int32_t level, const qvsdbg_CallSite* site, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void qvsdbg_vprintMessage(int32_t level, const qvsdbg_CallSite* site, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

/* Prints the formatted text (at most 511 characters) without prefix or suffix. */
void qvsdbg_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Formats through the format hook into buffer[size]. */
int qvsdbg_vformat(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

#ifdef __cplusplus
}
#endif

#endif
