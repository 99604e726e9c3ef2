#include <vudeviaccessor/notificationmanager.h>
#include <qvapal/status.h>

#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/expertadapter.h>
#include <vudevicpp/hresultexception.h>

namespace VudEVIAccessor {
namespace {

constexpr const char* kComponent = qvapal::kComponentName;

}  // namespace

VudEVINotificationManager::VudEVINotificationManager() {
    mutex_.create(status_);
    if (!mutex_.isCreated())
        throw vudevicpp::FailException(vudevicpp::ErrorLocation{kNotificationManagerFile, kLineMutexFailed, kComponent});
}

VudEVINotificationManager::~VudEVINotificationManager() {
    if (plugPlay_ != nullptr) plugPlay_->Release();
    // The mutex destroys itself when it was created.
}

void VudEVINotificationManager::attach(IkzSysExpert* expert, void* owner, VudEVIAccessorCacheNotifier* notifier) {
    owner_ = owner;
    // Before the interface: a registration made through it must find the
    // notifier in place.
    notifier_.store(notifier);
    IkzSysExpertPlugPlay* plugPlay = nullptr;
    if (expert != nullptr) {
        void* queried = nullptr;
        if (SUCCEEDED(expert->QueryInterface(IID_IkzSysExpertPlugPlay, &queried)))
            plugPlay = static_cast<IkzSysExpertPlugPlay*>(queried);
    }
    {
        const qvapal::tMutexLock lock(mutex_);
        IkzSysExpertPlugPlay* const previous = plugPlay_;
        plugPlay_ = plugPlay;
        if (previous != nullptr) previous->Release();
    }
}

HRESULT VudEVINotificationManager::registerSink() {
    const qvapal::tMutexLock lock(mutex_);
    if (plugPlay_ == nullptr) return E_NOTIMPL;
    if (registrations_ != 0) {
        ++registrations_;
        return registration_;
    }
    registrations_ = 1;
    registration_ = plugPlay_->SetNotificationSink(static_cast<IkzSysFrameworkNotificationHandler*>(this));
    const HRESULT result = registration_;
    // Undone under the same hold of the (recursive) mutex, so that no other
    // caller counts itself onto a registration that failed.
    if (FAILED(result)) unregisterSink();
    return result;
}

void VudEVINotificationManager::unregisterSink() {
    const qvapal::tMutexLock lock(mutex_);
    if (plugPlay_ == nullptr || registrations_ == 0) return;
    if (--registrations_ != 0) return;
    (void)plugPlay_->SetNotificationSink(nullptr);
    registration_ = E_NOTIMPL;
}

void VudEVINotificationManager::detach() {
    const qvapal::tMutexLock lock(mutex_);
    // Without the interface a registration could never be taken back, and
    // the other expert would go on calling a notifier that may be gone: the
    // registration ends here however many registerSink calls are open.
    if (registrations_ > 1) registrations_ = 1;
    unregisterSink();
    if (plugPlay_ != nullptr) plugPlay_->Release();
    plugPlay_ = nullptr;
}

HRESULT VudEVINotificationManager::Notify(IkzSysExpert* source, std::uint32_t /*kind*/, IkzSysEnumStringList* names) {
    if (source == nullptr || names == nullptr) return E_POINTER;
    // This runs on the other expert's thread: nothing may escape from here.
    try {
        ItemNameList list;
        for (;;) {
            wchar_t* element = nullptr;
            const HRESULT next = names->Next(1, &element, nullptr);
            const CqvBStr owned(element, true);
            if (next != S_OK) break;
            list.push_back(static_cast<qv::cmn::WideString>(owned));
        }
        VudEVIAccessorCacheNotifier* const notifier = notifier_.load();
        if (notifier != nullptr) notifier->notify(list);
        return S_OK;
    } catch (...) {
        // HResultException its HRESULT, std::bad_alloc E_OUTOFMEMORY, an int
        // its value, anything else E_FAIL.
        return vudevicpp::hresultOfCurrentException();
    }
}

}  // namespace VudEVIAccessor
