// The simulated FPGA-device plug-in's exported entry points and the
// plug-in-wide state they manage: a one-time initialisation guard, the
// plug-in mutex, the initialisation count and the shared change registry.
//
// A host initialises the plug-in, gets device lists, and finalises it once
// per successful initialisation:
//
//     qvzarp_initializePlugin();               // 0, or a negative status code
//     qvzarp::IDeviceList* list = nullptr;
//     qvzarp_getPluginInterface(0, &list);     // a new list, released by the host
//     ...
//     list->release();
//     qvzarp_finalizePlugin();
//
// Any host thread may call the exports at any time.
#ifndef ORVELEXPERT_PLUGINTOLM_H
#define ORVELEXPERT_PLUGINTOLM_H

#include <orvelexpert/exports.h>
#include <qvapal/status.h>
#include <qvzarp/devicelist.h>

#include <atomic>
#include <cstdint>

extern "C" {

// Creates the plug-in mutex once per process (a failed creation is retried
// by the next call) and the change registry whenever the initialisation
// count goes from 0 to 1; counts one initialisation. Returns 0, or the
// negative status code of the failure (-52003 mutex creation, -52000 out of
// memory); a failure leaves the count as it was.
QV_ORVEL_EXPORT std::int32_t qvzarp_initializePlugin();

// Takes back one initialisation; the last one drops the plug-in's
// reference to the registry (lists still holding it keep it alive). Without
// an outstanding initialisation, or before the first, it does nothing.
// Always returns 0.
QV_ORVEL_EXPORT std::int32_t qvzarp_finalizePlugin();

// A new device list of the simulated devices in `*out`, owned by the caller
// (ended with its `release`). Results:
//   -52005  `out` is null (nothing touched), or `version` is not 0 (`*out`
//           set to null)
//   -52003  the plug-in was never initialised (`*out` untouched)
//   other negative codes: the list could not be made (`*out` untouched)
// A list made while no initialisation is outstanding has no registry and
// refuses listeners with -52003.
QV_ORVEL_EXPORT std::int32_t qvzarp_getPluginInterface(std::int32_t version, qvzarp::IDeviceList** out);

}  // extern "C"

namespace simZARPplugin {

// Runs an initialisation routine once per process, even when several
// threads ask at the same time, and again after a failed run. Callers
// arriving while the routine runs wait (in pauses of `pauseMs`) until it has
// finished. At process exit a completed initialisation is undone with the
// clean-up routine.
class OnceGuard {
  public:
    using Routine = void (*)(nQVAPALS100::tStatus& status) noexcept;
    using Cleanup = void (*)() noexcept;

    OnceGuard(Routine routine, Cleanup cleanup, std::int32_t pauseMs) noexcept;
    ~OnceGuard();
    OnceGuard(const OnceGuard&) = delete;
    OnceGuard& operator=(const OnceGuard&) = delete;

    // Runs the routine with `status` unless a run already succeeded. The run
    // counts as done only when the status then holds no error.
    void run(nQVAPALS100::tStatus& status) noexcept;

    bool done() const noexcept { return done_.load() == 1; }

  private:
    void pause() const noexcept;

    std::atomic<std::int32_t> done_{0};
    std::atomic<std::int32_t> busy_{0};
    const Routine routine_;
    const Cleanup cleanup_;
    const std::int32_t pauseMs_;
};

// The plug-in's initialisation routine: creates the plug-in mutex
// (recursive, priority inheritance) and installs it. Skipped when the status
// already holds an error; never throws.
void initializeOnce(nQVAPALS100::tStatus& status) noexcept;

}  // namespace simZARPplugin

#endif
