/* Stand-in for another expert of the host, the FPGA-I/O expert: a shared
 * library "libqvotherexpert.so" with the exported factory of an expert
 * library, built on the project's own adapter over a small in-memory expert.
 *
 * Its items are FPGA modules carrying the tags the expert core reads:
 *     0x101F000 alias (text), 0x1005000 product id (unsigned),
 *     0x1024000 presence (int, non-zero: present).
 *   "FPGA0"  alias "bb-0"   product 0x4E02 (baseband)  present
 *   "FPGA1"  alias "dio-1"  product 0x7A21             present
 *   "FPGA2"  alias "bb-2"   product 0x4E02 (baseband)  absent
 *
 * Changes made through the host interfaces are reported, as a real expert
 * reports them, from the expert's own notification thread, one notification
 * per change, in order:
 *     RenameItem(name, newAlias)  sets the item's alias; kind 3 (changed) {name}
 *     DeleteItem(name, 0)         removes the item;      kind 2 (removed) {name}
 * Every other item operation answers E_NOTIMPL.
 *
 * Exports besides the factories are for tests only: the counters, and a way
 * to make every live expert report a notification of several names at once
 * and to wait until each has delivered what it queued. */
#ifndef OTHEREXPERT_OTHEREXPERT_H
#define OTHEREXPERT_OTHEREXPERT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's file name, its default factory and the name its expert
 * reports. */
#define QV_OTHEREXPERT_LIBRARY "libqvotherexpert.so"
#define QV_OTHEREXPERT_NAME "qv-zarp-vudevi-standin"
/* The expert made by createOtherFpgaExpert reports this name instead. */
#define QV_OTHEREXPERT_ALTERNATE_NAME "qv-zarp-vudevi-standin-alternate"

/* Factories: HRESULT factory(void** out), *out an IkzSysExpert2 with one
 * reference.
 *   createVudEviExpert            the expert described above
 *   createOtherFpgaExpert         the same under QV_OTHEREXPERT_ALTERNATE_NAME
 *   createRefusingExpert          makes nothing: QV_OTHEREXPERT_E_REFUSED
 *   createExpertFailingInitialize an adapter whose Initialize answers
 *                                 QV_OTHEREXPERT_E_INITIALIZE */
#define QV_OTHEREXPERT_E_REFUSED ((int32_t)0x80070005u)
#define QV_OTHEREXPERT_E_INITIALIZE ((int32_t)0x8004A001u)

/* What the library has done so far in this process. */
typedef struct QvOtherExpertCounters {
    int32_t adaptersAlive;     /* adapters not yet destroyed */
    int32_t expertsAlive;      /* experts (between Initialize and Uninitialize) */
    int32_t initializeCalls;   /* Initialize calls on any adapter */
    int32_t uninitializeCalls; /* Uninitialize calls on any adapter */
} QvOtherExpertCounters;

typedef void (*QvOtherExpertCountersFunction)(QvOtherExpertCounters* out);
#define QV_OTHEREXPERT_COUNTERS_FUNCTION "qvOtherExpertCounters"

/* Queues one notification of `kind` naming `names` (count UTF-8 texts) on
 * every live expert, delivered like the others from its notification
 * thread; returns the number of experts it was queued on. */
typedef int32_t (*QvOtherExpertPostFunction)(uint32_t kind, const char* const* names, uint32_t count);
#define QV_OTHEREXPERT_POST_FUNCTION "qvOtherExpertPost"

/* Waits until every live expert has delivered every notification queued
 * before the call. */
typedef void (*QvOtherExpertWaitIdleFunction)(void);
#define QV_OTHEREXPERT_WAIT_IDLE_FUNCTION "qvOtherExpertWaitIdle"

#ifdef __cplusplus
}
#endif

#endif
