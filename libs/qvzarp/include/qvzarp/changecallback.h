// The listener a host registers with a device list to learn that the set of
// devices may have changed.
#ifndef QVZARP_CHANGECALLBACK_H
#define QVZARP_CHANGECALLBACK_H

namespace qvzarp {

// Host-owned object. The plug-in only ever calls `onChange`, its first
// virtual slot, and never deletes a listener.
class IChangeCallback {
  public:
    // Called on a plug-in thread after the devices may have changed; the host
    // answers by refreshing its device list when it wants to.
    virtual void onChange() = 0;

  protected:
    // Listeners are not destroyed through this interface.
    ~IChangeCallback() = default;
};

}  // namespace qvzarp

#endif
