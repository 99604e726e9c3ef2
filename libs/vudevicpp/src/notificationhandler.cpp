/*
 * Delivers item notifications to a host sink. SyncNotificationHandler turns the names into a host
 * string enumerator and calls the sink's Notify under section_, keeping its own reference to the
 * sink for the call; setSink swaps that reference atomically under the same section.
 * AsyncNotificationHandler checks with its inner handler and, when names are present and a sink is
 * set, queues a work item for that inner handler.
 */
#include <qvcmn/string.h>
#include <qvcmn/unicode.h>
#include <vudevicpp/enumerators.h>
#include <vudevicpp/hosttext.h>
#include <vudevicpp/notificationhandler.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>

namespace vudevicpp {
namespace {

// The names as a host enumerator with one reference.
IkzSysEnumStringList* makeNameEnumerator(const NameList& names) {
    // The host counts names in 32 bits, so a longer list is refused before anything is built.
    if (names.size() > 0xFFFFFFFFu) throw std::length_error("too many names for the host");
    std::unique_ptr<CkzSysItemNameList> wide(new CkzSysItemNameList);
    wide->reserve(static_cast<std::uint32_t>(names.size()));
    for (const std::string& name : names) wide->push_back(toWideString(name));
    return CkzSysEnumItemNames::CreateOwning(std::move(wide));
}

// Releases one reference at the end of a scope.
template <class Interface>
class ReleaseOnExit {
  public:
    explicit ReleaseOnExit(Interface* object) : object_(object) {}
    // Releases unconditionally, so it must be given a non-null pointer.
    ~ReleaseOnExit() { object_->Release(); }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

  private:
    Interface* object_;
};

}  // namespace

NotificationHandler::~NotificationHandler() = default;

SyncNotificationHandler::SyncNotificationHandler(IkzSysExpert2* source) : source_(source) {}

SyncNotificationHandler::~SyncNotificationHandler() {
    // exchange takes the reference out of sink_, so it is released exactly once.
    IkzSysFrameworkNotificationHandler* const sink = sink_.exchange(nullptr);
    if (sink != nullptr) sink->Release();
}

void SyncNotificationHandler::setSink(IkzSysFrameworkNotificationHandler* sink) {
    Brindle::CqvAutoLock hold(section_);
    // The new reference first: replacing a sink by itself must not free it.
    if (sink != nullptr) sink->AddRef();
    IkzSysFrameworkNotificationHandler* const previous = sink_.exchange(sink);
    if (previous != nullptr) previous->Release();
}

void SyncNotificationHandler::clearSink() { setSink(nullptr); }

void SyncNotificationHandler::notify(std::uint32_t kind, const std::string& name) {
    notify(kind, NameList(1, name));
}

void SyncNotificationHandler::notify(std::uint32_t kind, const NameList& names) {
    // section_ stays held through Notify, so setSink on another thread waits until delivery ends.
    Brindle::CqvAutoLock hold(section_);
    IkzSysFrameworkNotificationHandler* const sink = sink_.load();
    if (sink == nullptr) return;
    // Kept alive across the call even if Notify replaces or clears it.
    sink->AddRef();
    ReleaseOnExit<IkzSysFrameworkNotificationHandler> releaseSink(sink);
    IkzSysEnumStringList* list = nullptr;
    // A name list that cannot be converted, or an int thrown while building it, drops this
    // notification without telling anyone.
    try {
        list = makeNameEnumerator(names);
    } catch (int) {
        return;
    } catch (const std::exception&) {
        return;
    }
    ReleaseOnExit<IkzSysEnumStringList> releaseList(list);
    (void)sink->Notify(source_, kind, list);
}

// The kind and names are not consulted: any sink that is set counts.
bool SyncNotificationHandler::hasSink(std::uint32_t, const NameList&) { return sink_.load() != nullptr; }

void AsyncNotificationHandler::notify(std::uint32_t kind, const std::string& name) {
    notify(kind, NameList(1, name));
}

void AsyncNotificationHandler::notify(std::uint32_t kind, const NameList& names) {
    // Empty lists, and handlers with no sink, queue nothing.
    if (names.empty()) return;
    if (!inner_->hasSink(kind, names)) return;
    const FunctorTask<NotifyWorkItem> task(NotifyWorkItem(*inner_, kind, names));
    queue_->enqueue(task);
}

bool AsyncNotificationHandler::hasSink(std::uint32_t kind, const NameList& names) {
    return inner_->hasSink(kind, names);
}

}  // namespace vudevicpp
