/*
 * Implements an in-memory expert whose items are three fixed property bags keyed by name, each
 * holding an alias, a product id and a presence flag. Reads and edits go through itemsMutex_,
 * while rename and delete queue notifications under a separate queueMutex_; a per-expert thread
 * delivers them to the sink in order. Each constructed expert sits in the static live_ set until
 * its destructor starts, which is how the test exports reach it. The remaining item-editing,
 * creation, import and firmware operations all throw NotImplException.
 */
#include "fpgaexpert.h"

#include <otherexpert/otherexpert.h>

#include <vudevicpp/comobject.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/propertybag.h>

namespace otherexpert {
namespace {

constexpr char kFile[] = "OtherFpgaExpert";
constexpr char kComponent[] = "qvotherexpert";

// Each error thrown here reports the fixed file and component names with the caller's __LINE__.
vudevicpp::ErrorLocation location(std::int32_t line) noexcept {
    return vudevicpp::ErrorLocation{kFile, line, kComponent};
}

// Because of [[noreturn]], the stubs that return a value can end without a return statement.
[[noreturn]] void notImplemented(std::int32_t line) { throw vudevicpp::NotImplException(location(line)); }

// Fills the three tags and then clears the bag's modified state, so a new item starts out
// unmodified.
vudevicpp::PropertyBagHandle newItem(const char* alias, std::uint32_t productId, bool present) {
    const vudevicpp::PropertyBagHandle bag =
        vudevicpp::PropertyBagHandle::attach(CQVComObject<CkzDynamicPropertyBag>::CreateInstance());
    bag.setString(kTagAlias, alias);
    bag.setUInt(kTagProductId, productId);
    bag.setInt(kTagPresent, present ? 1 : 0);
    (void)bag->ClearModified();
    return bag;
}

}  // namespace

std::mutex FpgaExpert::liveMutex_;
std::set<FpgaExpert*> FpgaExpert::live_;

// A function-local static is built on first use, so the adapters and the experts share one set of
// counters whatever the static initialisation order.
Counters& counters() {
    static Counters instance;
    return instance;
}

// Items are filled before the thread starts, and the expert joins live_ only once its thread runs,
// so forEachLive never reaches an expert that has no delivery thread. FPGA2 starts with presence
// 0.
FpgaExpert::FpgaExpert(vudevicpp::NotificationHandler* sink) : sink_(sink) {
    items_["FPGA0"] = newItem("bb-0", 0x4E02, true);
    items_["FPGA1"] = newItem("dio-1", 0x7A21, true);
    items_["FPGA2"] = newItem("bb-2", 0x4E02, false);
    thread_ = std::thread([this] { run(); });
    ++counters().expertsAlive;
    std::lock_guard<std::mutex> lock(liveMutex_);
    live_.insert(this);
}

// Leaving live_ first means that once the erase returns, no forEachLive action is running on this
// expert and none can start. Setting stopping_ then ends run before it takes another entry, and it
// also releases any waitIdle caller.
FpgaExpert::~FpgaExpert() {
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        live_.erase(this);
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    thread_.join();
    --counters().expertsAlive;
}

// Entries go out one at a time in queue order. stopping_ is checked before the queue, so entries
// still queued at shutdown are never delivered.
void FpgaExpert::run() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::pair<std::uint32_t, vudevicpp::NameList> next = std::move(queue_.front());
        queue_.pop_front();
        // delivering_ stays true from the pop until the sink returns, so waitIdle cannot see an
        // empty queue while the last entry is still being delivered.
        delivering_ = true;
        lock.unlock();
        // Delivered without the queue's lock: the sink may call back into
        // this expert.
        try {
            if (sink_ != nullptr) sink_->notify(next.first, next.second);
        } catch (...) {
            // A failed delivery loses this notification only.
        }
        lock.lock();
        delivering_ = false;
        queueChanged_.notify_all();
    }
}

void FpgaExpert::post(std::uint32_t kind, const std::string& name) { post(kind, vudevicpp::NameList{name}); }

// The lock is dropped before notifying. Posting from inside a sink callback works because run
// holds no lock while it delivers.
void FpgaExpert::post(std::uint32_t kind, vudevicpp::NameList names) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.emplace_back(kind, std::move(names));
    }
    queueChanged_.notify_all();
}

// Returns once the queue is empty and no delivery is in progress, or once the expert is stopping;
// entries posted after the call can lengthen the wait.
void FpgaExpert::waitIdle() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return stopping_ || (queue_.empty() && !delivering_); });
}

// The returned reference points into items_ and stays valid only while itemsMutex_ is held and the
// item is not erased.
const vudevicpp::PropertyBagHandle& FpgaExpert::find(const std::string& name) const {
    const auto found = items_.find(name);
    if (found == items_.end()) throw vudevicpp::ItemNotExistException(location(__LINE__));
    return found->second;
}

const char* FpgaExpert::expertName() const { return QV_OTHEREXPERT_NAME; }

// The subclasses do not override this, so AlternateFpgaExpert reports the same identifier.
void FpgaExpert::getGuid(GUID* guid) {
    *guid = GUID{0x3D5E8A41, 0x7C02, 0x4B9F, {0x8E, 0x16, 0x52, 0xA7, 0x0C, 0x93, 0xD4, 0x2B}};
}

// Goes through the virtual expertName, which is how AlternateFpgaExpert changes the reported name.
std::string FpgaExpert::getName() { return expertName(); }
std::string FpgaExpert::getVersion() { return "1.0"; }
std::string FpgaExpert::getSecondaryName() { return std::string(); }

// Appends without clearing names, in std::map key order: FPGA0, FPGA1, FPGA2 for a new expert.
void FpgaExpert::getItemNames(vudevicpp::TextList& names) {
    std::lock_guard<std::mutex> lock(itemsMutex_);
    for (const auto& item : items_) names.push_back(item.first);
}

void FpgaExpert::getAllItemBags(vudevicpp::PropertyBagList& bags) {
    std::lock_guard<std::mutex> lock(itemsMutex_);
    for (const auto& item : items_) bags.push_back(item.second);
}

vudevicpp::PropertyBagHandle FpgaExpert::getItem(const std::string& name) {
    std::lock_guard<std::mutex> lock(itemsMutex_);
    return find(name);
}

// The tag list and the async flag are ignored, and the whole item is returned.
vudevicpp::PropertyBagHandle FpgaExpert::getItemProperties(const std::string& name, const vudevicpp::PropertyTagList&,
                                                           bool) {
    return getItem(name);
}

void FpgaExpert::setLocale(std::uint32_t) {}

// Only the alias tag changes and the map key stays, so newId is the old name. An unknown name
// throws before newId is written or anything is posted. The item lock is released before post, so
// the two mutexes are never held together.
void FpgaExpert::renameItem(const std::string& name, const std::string& newName, std::int32_t, std::string& newId) {
    {
        std::lock_guard<std::mutex> lock(itemsMutex_);
        find(name).setString(kTagAlias, newName);
    }
    newId = name;
    post(vudevicpp::kNotifyItemsChanged, name);
}

// A nonzero mode is rejected before the lookup, and an unknown name throws from find before the
// erase, so a failed call leaves items_ unchanged and posts nothing.
void FpgaExpert::deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string&) {
    if (mode != 0) throw vudevicpp::InvalidModeException(location(__LINE__));
    {
        std::lock_guard<std::mutex> lock(itemsMutex_);
        find(name);
        items_.erase(name);
    }
    result = false;
    post(vudevicpp::kNotifyItemsRemoved, name);
}

void FpgaExpert::validateItemChanges(const std::string&, const vudevicpp::PropertyBagHandle&,
                                     vudevicpp::PropertyTagSet&, std::string&) {
    notImplemented(__LINE__);
}
void FpgaExpert::applyItemChanges(const std::string&, const vudevicpp::PropertyBagHandle&, bool&, std::string&) {
    notImplemented(__LINE__);
}
void FpgaExpert::resetItem(const std::string&, std::int32_t, bool&, std::string&) { notImplemented(__LINE__); }
void FpgaExpert::selfTestItem(const std::string&, std::int32_t, std::string&) { notImplemented(__LINE__); }
void FpgaExpert::selfCalibrateItem(const std::string&, std::string&) { notImplemented(__LINE__); }
std::string FpgaExpert::firmwareOp8(const std::string&, bool, std::int32_t, const std::string&, std::uint32_t,
                                    const vudevicpp::BinaryImageHandle&) {
    notImplemented(__LINE__);
}
void FpgaExpert::updateFirmwareFromImage(const std::string&, const std::string&, bool, const std::string&,
                                         const vudevicpp::BinaryImageHandle&, bool&) {
    notImplemented(__LINE__);
}
void FpgaExpert::firmwareOp5(const std::string&, const std::string&, bool, const std::string&, bool&) {
    notImplemented(__LINE__);
}
void FpgaExpert::firmwareOp6(const std::string&, const std::string&) { notImplemented(__LINE__); }
void FpgaExpert::getFirmwareStatus(const std::string&, std::int32_t&, std::int32_t&, std::string&) {
    notImplemented(__LINE__);
}
void FpgaExpert::validateCreateItem(const vudevicpp::PropertyBagHandle&, vudevicpp::PropertyTagSet&, std::string&) {
    notImplemented(__LINE__);
}
vudevicpp::PropertyBagHandle FpgaExpert::createItem(const vudevicpp::PropertyBagHandle&, std::string&) {
    notImplemented(__LINE__);
}
void FpgaExpert::getExportableTags(const std::string&, vudevicpp::PropertyTagSet&) { notImplemented(__LINE__); }
void FpgaExpert::importItemList(const vudevicpp::PropertyBagHandle&, std::string&, vudevicpp::TextList&,
                                std::int32_t&) {
    notImplemented(__LINE__);
}
std::string FpgaExpert::firmwareQuery(const std::string&, bool, std::int32_t) { notImplemented(__LINE__); }

// A bare throw rethrows the exception being handled, so this must be called from inside a catch
// handler; with no exception active, std::terminate is called.
HRESULT FpgaExpert::translateError(std::string*) { throw; }

const char* AlternateFpgaExpert::expertName() const { return QV_OTHEREXPERT_ALTERNATE_NAME; }

UnbuildableExpert::UnbuildableExpert(vudevicpp::NotificationHandler* sink) : FpgaExpert(sink) {
    // After the base is complete, so that its thread is stopped again on
    // the way out.
    throw static_cast<int>(QV_OTHEREXPERT_E_INITIALIZE);
}

}  // namespace otherexpert
