// The registry through which a host's listeners learn that the simulated
// devices may have changed. The plug-in state, every device list and the
// expert's client share one registry by std::shared_ptr.
#ifndef SIMZARPPLUGIN_CHANGENOTIFICATIONREGISTRY_H
#define SIMZARPPLUGIN_CHANGENOTIFICATIONREGISTRY_H

#include <qvapal/synchronization.h>
#include <qvzarp/changecallback.h>

#include <cstdint>
#include <vector>

namespace qvzarp {

class RefcountedChangeNotificationRegistry {
  public:
    // Throws qverr::Exception when the platform mutex cannot be created.
    RefcountedChangeNotificationRegistry();
    ~RefcountedChangeNotificationRegistry();
    RefcountedChangeNotificationRegistry(const RefcountedChangeNotificationRegistry&) = delete;
    RefcountedChangeNotificationRegistry& operator=(const RefcountedChangeNotificationRegistry&) = delete;

    // Registers `listener`, or counts one more registration of a listener
    // already there. Throws std::invalid_argument for a null listener and
    // std::bad_alloc when memory runs out (nothing is registered then).
    void add(IChangeCallback* listener);

    // Takes back one registration; the listener leaves the list with its
    // last one. An unknown listener is ignored.
    void remove(IChangeCallback* listener) noexcept;

    // Calls onChange of every registered listener once, in registration
    // order, on this thread and with the registry locked, so that a listener
    // may be destroyed once `remove` has returned. Listeners may register and
    // unregister from inside onChange: the walk goes over a copy, skips a
    // listener unregistered meanwhile, and leaves one registered meanwhile to
    // the next notice. A listener that throws is logged; the others are still
    // called.
    void notifyAll() noexcept;

  private:
    struct Entry {
        IChangeCallback* listener;
        std::int32_t count;
    };

    bool isRegistered(IChangeCallback* listener) const noexcept;

    // Recursive: onChange runs with it held and may come back in.
    mutable nQVAPAL000::tMutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace qvzarp

#endif
