/*
 * A Session caches translators by name in a growable array of entries, each holding the name, the
 * Xlator and the destroyer that must release it. getXlator looks in that cache first, then in the
 * registration list, and only then in a manager library opened on first need; a failed load is
 * kept in loadStatus_ and handed to later callers. Registered translators are released through
 * their own destroy hook and manager ones through the manager's destroyXlator. The destructor
 * releases all entries before it closes the library. getStaticDesc and getDynamicDesc resolve a
 * translator this way and forward the call to its hook.
 */
#include <qvxlator/session.h>

#include <qvapal/status.h>
#include <qvdynlib/dynload.h>
#include <qverr/json.h>

#include "payload.h"

#include <cstring>
#include <new>
#include <utility>

#include <dlfcn.h>

namespace qvxlator {

namespace {

constexpr char kSourceFile[] = "qvxlator/session";
// The first array holds 4 entries; growth then goes to at least 8.
constexpr std::size_t kInitialCapacity = 4;
constexpr std::size_t kMinimumGrowth = 8;

// Comparing lengths first keeps a name from matching a longer entry that starts with it, e.g. "ab"
// against "abc".
bool sameName(const qvhtl::BasicString& entryName, const char* name, std::size_t length) noexcept {
    return entryName.length() == length && std::memcmp(entryName.c_str(), name, length) == 0;
}

void raiseNotFound(qverr::Status& status, const qverr::SourceLocation* site, const char* debug, const char* key,
                   const char* value) noexcept {
    // Nothing is added when setCodeAt declines the code, so an earlier error's payload stays as it
    // is.
    if (!status.setCodeAt(qvapalerr_resourceNotFound, *site)) return;
    detail::PayloadWriter(status).beginObject("qvxlator_debug").string("debug", debug).string(key, value).endObject();
}

}  // namespace

DestroyXlator::~DestroyXlator() = default;

void DestroyLocalXlator::destroy(Xlator* xlator) {
    if (xlator != nullptr && xlator->destroy != nullptr) xlator->destroy(xlator);
}

// Once the manager is unloaded its function pointer is null and this releases nothing.
void DestroyExportedXlator::destroy(Xlator* xlator) {
    if (session_->destroyManagerXlator_ != nullptr) {
        session_->destroyManagerXlator_(session_->managerSession_, xlator);
    }
}

// The exported destroyer keeps a back pointer because it needs this session's manager handles.
Session::Session() noexcept : exportedDestroyer_(this) {}

Session::~Session() {
    // Entries go before unloadManager because exported ones call through the manager's function
    // pointers, which unloading clears.
    for (std::size_t i = 0; i < count_; ++i) entries_[i].destroyer->destroy(entries_[i].xlator);
    delete[] entries_;
    entries_ = nullptr;
    count_ = 0;
    unloadManager();
}

Session* createSession(qverr::Status& status) {
    // An already-failed status stops creation before anything is allocated.
    if (status.isError()) return nullptr;
    Session* session = new (std::nothrow) Session;
    if (session != nullptr) {
        session->entries_ = new (std::nothrow) Session::Entry[kInitialCapacity];
        if (session->entries_ != nullptr) {
            session->capacity_ = kInitialCapacity;
            return session;
        }
        // The entry array could not be allocated, so the half-built session is deleted and the
        // code falls through to memoryFull.
        delete session;
    }
    if (status.setCodeAt(qvapalerr_memoryFull, *QVXLATOR_SITE("qvapalerr_memoryFull"))) {
        detail::PayloadWriter(status)
            .beginObject("qvxlator_debug")
            .string("debug", "failed to allocate Session memory")
            .endObject();
    }
    return nullptr;
}

void destroySession(Session* session) { delete session; }

bool Session::append(const char* name, Xlator* xlator, DestroyXlator* destroyer, qverr::Status& status) noexcept {
    // New capacity is the largest of count_ + 1, 8 and capacity_ * 1.5, e.g. 4 becomes 8, 8
    // becomes 12 and 12 becomes 18.
    if (count_ == capacity_) {
        std::size_t newCapacity = count_ + 1;
        if (newCapacity < kMinimumGrowth) newCapacity = kMinimumGrowth;
        if (capacity_ + capacity_ / 2 > newCapacity) newCapacity = capacity_ + capacity_ / 2;
        Entry* grown = new (std::nothrow) Entry[newCapacity];
        // On allocation failure the old array and count_ are unchanged, and the caller releases
        // the translator.
        if (grown == nullptr) {
            if (status.setCodeAt(qvapalerr_memoryFull, *QVXLATOR_SITE("qvapalerr_memoryFull"))) {
                detail::PayloadWriter(status)
                    .beginObject("qvxlator_debug")
                    .string("debug", "failed to grow the translator cache")
                    .endObject();
            }
            return false;
        }
        for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move(entries_[i]);
        delete[] entries_;
        entries_ = grown;
        capacity_ = newCapacity;
    }
    Entry& entry = entries_[count_];
    // The name is stored before count_ grows, so a failed assign leaves the slot unpublished and
    // the destructor never sees it.
    entry.name.assign(name, status);
    if (status.isError()) return false;
    entry.xlator = xlator;
    entry.destroyer = destroyer;
    ++count_;
    return true;
}

bool Session::loadManager(qverr::Status& status) {
    // RTLD_NOW resolves all of the library's symbols at load time, so an unresolved dependency
    // fails here and not on a later call.
    library_ = qvdynlib::load(kManagerLibrary, RTLD_NOW, status);
    if (library_ != nullptr) {
        createManagerSession_ = reinterpret_cast<ManagerCreateSession>(
            qvdynlib::getSymbol(library_, "qvxlatormgr_createSession", status));
        destroyManagerSession_ = reinterpret_cast<ManagerDestroySession>(
            qvdynlib::getSymbol(library_, "qvxlatormgr_destroySession", status));
        createManagerXlator_ = reinterpret_cast<ManagerCreateXlator>(
            qvdynlib::getSymbol(library_, "qvxlatormgr_createXlator", status));
        destroyManagerXlator_ = reinterpret_cast<ManagerDestroyXlator>(
            qvdynlib::getSymbol(library_, "qvxlatormgr_destroyXlator", status));
        // The manager session is created only when the library and all four symbols were obtained
        // without error.
        if (!status.isError()) managerSession_ = createManagerSession_(&status);
    }
    if (!status.isError()) return true;
    // Closes whatever was opened and clears the pointers, so no half-loaded manager is kept.
    unloadManager();
    // Remembered, so that the session never tries again.
    loadStatus_.assign(status);
    return false;
}

void Session::unloadManager() noexcept {
    // With no library loaded there is nothing to release, which covers a session whose manager was
    // never needed.
    if (library_ == nullptr) return;
    if (managerSession_ != nullptr && destroyManagerSession_ != nullptr) destroyManagerSession_(managerSession_);
    // Clearing every handle lets the exported destroyer and getXlator see that the manager is
    // gone.
    managerSession_ = nullptr;
    qvdynlib::close(library_);
    library_ = nullptr;
    createManagerSession_ = nullptr;
    destroyManagerSession_ = nullptr;
    createManagerXlator_ = nullptr;
    destroyManagerXlator_ = nullptr;
}

Xlator* Session::getXlator(const char* name, qverr::Status& status) {
    if (status.isError()) return nullptr;
    // A null name is treated as "", both in the cache and in Registration::find.
    if (name == nullptr) name = "";
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < count_; ++i) {
        // Cached entries win over registrations, so a registration made after the first lookup has
        // no effect on this session.
        if (entries_[i].xlator != nullptr && sameName(entries_[i].name, name, length)) return entries_[i].xlator;
    }

    if (const Registration* registration = Registration::find(name)) {
        Xlator* xlator = registration->create()(name, registration->parameters(), &status);
        // A translator returned together with an error is released at once and never cached.
        if (xlator == nullptr || status.isError()) {
            if (xlator != nullptr) localDestroyer_.destroy(xlator);
            // As from the manager: no translator and no error is not a
            // success, and the caller's retries need the code.
            if (xlator == nullptr && !status.isError()) {
                raiseNotFound(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"),
                              "registered xlator returned no xlator", "xlatorName", name);
            }
            return nullptr;
        }
        // If caching fails, the new translator is released here so nothing is left without an
        // owner.
        if (!append(name, xlator, &localDestroyer_, status)) {
            localDestroyer_.destroy(xlator);
            return nullptr;
        }
        return xlator;
    }

    // The library is loaded only when none is open and no earlier load failed; a load that fails
    // now has already set status.
    if (library_ == nullptr && !loadStatus_.isError() && !loadManager(status)) return nullptr;
    // A remembered load failure is merged into each later caller's status, and no new load is
    // tried.
    if (loadStatus_.isError()) {
        status.merge(loadStatus_);
        return nullptr;
    }
    Xlator* xlator = createManagerXlator_(managerSession_, name, &status, 0);
    if (status.isError()) {
        // A partial result is given back through the manager's destroyXlator, never the local
        // destroyer.
        if (xlator != nullptr) exportedDestroyer_.destroy(xlator);
        return nullptr;
    }
    if (xlator == nullptr) {
        // A manager that gives neither a translator nor an error must not
        // look like success to the caller.
        raiseNotFound(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"), "xlator manager returned no xlator",
                      "xlatorName", name);
        return nullptr;
    }
    if (!append(name, xlator, &exportedDestroyer_, status)) {
        exportedDestroyer_.destroy(xlator);
        return nullptr;
    }
    return xlator;
}

char* Session::getStaticDesc(std::int32_t code, const char* xlatorName, std::int32_t language,
                             AllocateFunction allocate, void* context, qverr::Status& status) {
    Xlator* xlator = getXlator(xlatorName, status);
    // getXlator has already set status, or had found it failed already.
    if (xlator == nullptr) return nullptr;
    if (xlator->getStaticDesc == nullptr) {
        raiseNotFound(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"), "xlator doesn't support getStaticDesc",
                      "xlatorName", xlatorName);
        return nullptr;
    }
    // The signed language is reinterpreted as unsigned and passed on unchanged, so each translator
    // decides how to read its bits.
    return xlator->getStaticDesc(xlator, code, static_cast<std::uint32_t>(language), allocate, context, &status);
}

char* Session::getDynamicDesc(const char* payload, std::int32_t language, const char* format,
                              AllocateFunction allocate, void* context, qverr::Status& status) {
    // A failed status returns before the payload is parsed.
    if (status.isError()) return nullptr;
    // The translator named by the payload; absent, not a string or not
    // decodable all count as empty.
    qvhtl::BasicString name;
    std::uint64_t rawLength = 0;
    const char* raw =
        qverr::json::getString(qverr::json::findMember(payload, "translator"), nullptr, &rawLength);
    // A decode failure that sets no error is treated as a missing name; one that does set an error
    // is passed on as it stands.
    if (raw != nullptr && rawLength != 0 && !detail::appendDecoded(name, raw, rawLength, status)) {
        if (status.isError()) return nullptr;
        name.clear();
    }
    if (name.empty()) {
        // The whole payload goes into the debug object so the caller can see what was searched.
        raiseNotFound(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"), "could not find translator key in json",
                      "json", payload);
        return nullptr;
    }
    Xlator* xlator = getXlator(name.c_str(), status);
    if (xlator == nullptr) return nullptr;
    if (xlator->getDynamicDesc == nullptr) {
        raiseNotFound(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"), "xlator doesn't support getDynamicDesc",
                      "xlatorName", name.c_str());
        return nullptr;
    }
    // The translator gets the original payload, not only the name taken from it.
    return xlator->getDynamicDesc(xlator, payload, static_cast<std::uint32_t>(language), format, allocate, context,
                                  &status);
}

}  // namespace qvxlator
