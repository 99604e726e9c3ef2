// The sink through which another expert's item notifications reach this
// expert.
//
// VudEVINotificationManager is a COM object (made as
// CQVComObject<VudEVINotificationManager>) that registers itself as the
// other expert's notification sink. Each Notify of the other expert, on that
// expert's own thread, reads the item names and hands them, without the
// notification kind, to the VudEVIAccessorCacheNotifier given to attach.
//
// Calling order:
//     attach(expert, owner, notifier); registerSink(); ... detach();
// then release the manager and unload the expert. Once the registration is
// taken away (by the last unregisterSink, or by detach), the other expert
// delivers nothing more: its sink removal waits for a delivery in flight.
//
// Registration is counted: the first registerSink registers, every further
// one only counts and answers the first one's result; the last matching
// unregisterSink removes the sink. Count, result and the registration change
// together under the manager's mutex. Notify takes no lock of the manager,
// so the calls into the other expert made under the mutex cannot deadlock
// with a delivery.
#ifndef VUDEVIACCESSOR_NOTIFICATIONMANAGER_H
#define VUDEVIACCESSOR_NOTIFICATIONMANAGER_H

#include <kzsys/kzsys.h>
#include <qvapal/status.h>
#include <qvapal/synchronization.h>
#include <qvcmn/memory.h>
#include <vudeviaccessor/deviceinformation.h>
#include <vudevicpp/comobject.h>

#include <atomic>
#include <cstdint>

namespace VudEVIAccessor {

// Implemented by whoever wants the other expert's notifications.
class VudEVIAccessorCacheNotifier {
  public:
    // The item names of one notification of the other expert, possibly none.
    // Runs on the other expert's notification thread. Whatever it throws is
    // caught by the manager and never reaches the other expert.
    virtual void notify(const ItemNameList& names) = 0;

  protected:
    VudEVIAccessorCacheNotifier() = default;
    VudEVIAccessorCacheNotifier(const VudEVIAccessorCacheNotifier&) = default;
    VudEVIAccessorCacheNotifier& operator=(const VudEVIAccessorCacheNotifier&) = default;
    ~VudEVIAccessorCacheNotifier() = default;
};

// Raise site of a mutex that cannot be created.
constexpr char kNotificationManagerFile[] = "VudEVINotificationManager";
constexpr std::int32_t kLineMutexFailed = 27;

class VudEVINotificationManager : public IkzSysFrameworkNotificationHandler,
                                  private qv::cmn::Noncopyable,
                                  public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
  public:
    QV_BEGIN_COM_MAP(VudEVINotificationManager)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysFrameworkNotificationHandler, IkzSysFrameworkNotificationHandler)
    QV_END_COM_MAP()

    // Binds to the other expert: keeps one reference on its
    // IkzSysExpertPlugPlay interface (none when it has none, or for a null
    // expert), dropping one kept before, and the notifier to call (not
    // owned; it must outlive the registration). owner is kept and not used.
    void attach(IkzSysExpert* expert, void* owner, VudEVIAccessorCacheNotifier* notifier);

    // E_NOTIMPL without a plug-and-play interface. Otherwise the first call
    // registers this object with the other expert's SetNotificationSink and
    // returns its result; later calls return that same result. A failed
    // registration is undone at once (the count returns to 0).
    HRESULT registerSink();
    // Undoes one registerSink; the last one passes null to
    // SetNotificationSink. Nothing when nothing is registered.
    void unregisterSink();
    // Ends the registration, however many registerSink calls are still
    // open (the last unregisterSink's step), then drops the plug-and-play
    // interface.
    void detach();

    // IkzSysFrameworkNotificationHandler. E_POINTER for a null source or
    // name list. Otherwise reads every name and calls the notifier with them
    // (also with none); S_OK. Never throws: an exception of the notifier, or
    // while reading, gives its HRESULT (vudevicpp::HResultException), the
    // value of an int thrown, E_OUTOFMEMORY for std::bad_alloc, else E_FAIL.
    HRESULT Notify(IkzSysExpert* source, std::uint32_t kind, IkzSysEnumStringList* names) override;

  protected:
    // Creates the mutex; vudevicpp::FailException (raise site
    // "VudEVINotificationManager" line 27) when it cannot be created.
    VudEVINotificationManager();
    // Drops the plug-and-play interface.
    virtual ~VudEVINotificationManager();

  private:
    void* owner_ = nullptr;
    // Guarded by mutex_.
    IkzSysExpertPlugPlay* plugPlay_ = nullptr;
    std::int32_t registrations_ = 0;
    HRESULT registration_ = E_NOTIMPL;
    qvapal::tStatus status_;
    qvapal::tMutex mutex_;
    // Read by Notify without the mutex.
    std::atomic<VudEVIAccessorCacheNotifier*> notifier_{nullptr};
};

}  // namespace VudEVIAccessor

#endif  // VUDEVIACCESSOR_NOTIFICATIONMANAGER_H
