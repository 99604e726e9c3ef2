/*
 * Implements the expert's host-facing operations over an item cache fed by OrvelItemFactory. The
 * two-argument constructor builds, in a fixed order, the task queue and asynchronous notifier, the
 * main, head and switch configurations, their directory pollers, a device-node watcher, the
 * change-handler threads, the factory and the cache, recording each step so that a failure can be
 * reported. shutDown undoes this in dependency order and is called both by the destructor and by a
 * failed construction. Most item operations refresh the cache, look the item up by name and
 * forward the call to it. Creation validates the request, writes a simulated configuration entry,
 * stages simulated accessories in the factory and marks the item added; translateError turns the
 * exception in flight into a message and an HRESULT.
 */
#include <orvelexpert/OrvelVudEVIExpert.h>
#include <orvelexpert/PropertyTags.h>

#include <orvelexpert/AccessoryItems.h>
#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/EventNotificationHandler.h>
#include <orvelexpert/SFPDebugConfigNotifier.h>
#include <orvelexpert/SimulatedAccessories.h>
#include <orvelexpert/SimulatedAccessoryConfiguration.h>
#include <orvelexpert/StartupFailure.h>
#include <orvelexpert/nUtils.h>
#include <orvelexpert/t471XItem.h>
#include <orvelexpert/storageHelpers/AccessorResources.h>

#include <haldynlib/LibBinding.h>
#include <qvapal/status.h>
#include <qvcheckname/checkName.h>
#include <qverr/exception.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvjsonconfig/afaWrappers/DirectoryPoller.h>
#include <qvkzl/errors.h>
#include <qvsysq/stdpath_util.h>
#include <qvxlator/statusDescription.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/pnpthread.h>
#include <vudevicpp/task.h>
#include <vudevicpp/taskqueue.h>

#include <strings.h>

#include <vector>

namespace OrvelVudEVIExpert {

namespace {

constexpr char kUnit[] = "source/qvOrvelVudEVIExpert/OrvelVudEVIExpert";

// Builds an error location in this unit with the given line value.
constexpr vudevicpp::ErrorLocation at(std::int32_t line) { return {kUnit, line, qvapal::kComponentName}; }

// Raise sites.
constexpr std::int32_t kLineImport = 286;
constexpr std::int32_t kLineFirmwareQuery = 395;
constexpr std::int32_t kLineNotOwnVendor = 229;
constexpr std::int32_t kLineBadName = 243;
// Location reported with the pending-refresh exception of getItemProperties.
constexpr vudevicpp::ErrorLocation kRefreshPending = {"ItemCacheExpert", 121, qvapal::kComponentName};

// Number of worker threads in the threaded task queue built in construct.
constexpr std::uint32_t kWorkerCount = 3;
constexpr std::int32_t kThreadPriority = 0;
// The message options of a translated status.
constexpr std::uint32_t kDescriptionFlags = 11;

// Tags of a creation request.
constexpr std::uint32_t kTagName = kTagAliasOrResourceName;
constexpr std::uint32_t kTagParent = kTagParentOrChassis;
constexpr std::uint32_t kTagPort = kTagSlotOrPort;

// Compared with the request's vendor, ignoring case, in checkCreateRequest.
constexpr char kOwnVendor[] = "Tavrix";

enum class RequestKind { none, ifModule, radioHead, rfSwitch };

// The model tag decides the kind, and IF-module models are tested first. A missing or unknown
// model gives none, so validation accepts nothing and creation fails.
RequestKind kindOf(const vudevicpp::PropertyBagHandle& request) {
    if (request->HasTag(kTagModel) != S_OK) return RequestKind::none;
    const std::string model = request.getString(kTagModel);
    if (nUtils::isIFModuleModel(model.c_str())) return RequestKind::ifModule;
    if (isSimulatedRadioHeadModel(model)) return RequestKind::radioHead;
    if (isSimulatedRfSwitchModel(model)) return RequestKind::rfSwitch;
    return RequestKind::none;
}

// The modified tags of a bag of changes, in enumeration order.
std::vector<std::uint32_t> modifiedTags(const vudevicpp::PropertyBagHandle& changes) {
    IkzSysEnumPropertyTag* enumeration = nullptr;
    // A failed enumeration call throws before any iterator exists.
    vudevicpp::throwIfFailed(changes->EnumModifiedTags(&enumeration),
                             vudevicpp::PropertyBagHandle::location(vudevicpp::PropertyBagHandle::kLineGet));
    std::vector<std::uint32_t> tags;
    try {
        // Copying the tags can throw, so the enumeration is released on both the throwing path and
        // the normal one.
        tags.assign(vudevicpp::TagIterator(enumeration), vudevicpp::TagIterator());
    } catch (...) {
        if (enumeration != nullptr) enumeration->Release();
        throw;
    }
    if (enumeration != nullptr) enumeration->Release();
    return tags;
}

}  // namespace

// Maps an exception's status code to the HRESULT returned to the host. Codes that share a case
// share one result; for example, every name-checking error gives the same value.
HRESULT hresultOfStatusCode(std::int32_t code) noexcept {
    switch (code) {
        case qvkzl::kErrorNULLPtr:
        case qvkzl::kErrorLeadingUnderscoreInString:
        case qvkzl::kErrorTrailingSpaceInString:
        case qvkzl::kErrorLeadingSpaceInString:
        case qvkzl::kErrorInvalidCharInString:
        case qvkzl::kErrorEmptyString:
        case qvkzl::kErrorNameTooLong:
            return static_cast<HRESULT>(0x8004037Au);
        case qvkzl::kErrorAliasCollision:
            return vudevicpp::NameCollisionException::kHResult;
        case -52027:
            return static_cast<HRESULT>(0x80040382u);
        case qvapalerr_identifierRemoved:
        case -52010:
        case -52009:
            return static_cast<HRESULT>(0x80040383u);
        case qvapalerr_resourceNotFound:
            return vudevicpp::ItemNotExistException::kHResult;
        case qvapalerr_operationNotSupported:
            return E_NOTIMPL;
        case qvapalerr_memoryFull:
            return E_OUTOFMEMORY;
        default:
            // Code 0 included: the code comes with an exception, and an
            // exception is never a success.
            return E_FAIL;
    }
}

OrvelVudEVIExpert::OrvelVudEVIExpert(vudevicpp::SyncNotificationHandler* hostSink)
    : OrvelVudEVIExpert(hostSink, ExpertLocations()) {}

OrvelVudEVIExpert::OrvelVudEVIExpert(vudevicpp::SyncNotificationHandler* hostSink,
                                     const ExpertLocations& locations)
    : hostSink_(hostSink) {
    // step names the stage in progress. construct overwrites it before each stage, so the catch
    // below reports the stage that failed.
    StartupStep step;
    try {
        construct(locations, step);
    } catch (...) {
        reportStartupFailure(step);
        // Tears down whatever construct had built before the failure, and the exception then goes
        // on to the caller.
        shutDown();
        throw;
    }
}

OrvelVudEVIExpert::~OrvelVudEVIExpert() { shutDown(); }

void OrvelVudEVIExpert::construct(const ExpertLocations& locations, StartupStep& step) {
    // A null sink fails before any step is set, so the report carries the default step.
    if (hostSink_ == nullptr) throw vudevicpp::UnexpectedException(at(__LINE__));

    // The task queue, its front and the asynchronous handler over them.
    step = {"starting the task queue", {}, nullptr};
    std::unique_ptr<vudevicpp::TaskQueue> queue(new vudevicpp::ThreadedTaskQueue<kWorkerCount>());
    // The async handler is built over the sink and this front, and shutDown resets it before the
    // front.
    queueFront_.reset(new vudevicpp::AutoTaskQueue(std::move(queue)));
    asyncHandler_.reset(new vudevicpp::AsyncNotificationHandler(*hostSink_, *queueFront_));

    // The configurations.
    const std::string sharedStateDir = qvsysq::getSharedStateDir();
    step = {"opening the main configuration", productConfigurationFile(sharedStateDir), nullptr};
    sources_.reset(new ConfigurationSources(sharedStateDir, locations.driverRoot));
    mainConfiguration_.reset(new qvjsonconfig::SynchronizedConfiguration(
        sources_->file(), sources_->iteratorFactory(), sources_->attributeProvider()));
    step = {"opening the simulated radio head configuration", simulatedHeadFile(sharedStateDir), nullptr};
    headConfiguration_.reset(new SimulatedAccessoryConfiguration(kSimulatedHeadModel, sharedStateDir));
    step = {"opening the simulated RF switch configuration", simulatedSwitchFile(sharedStateDir), nullptr};
    switchConfiguration_.reset(new SimulatedAccessoryConfiguration(kSimulatedSwitchModel, sharedStateDir));

    // The cache is built later; the resources only keep its front now.
    step = {"preparing the storage resources", {}, nullptr};
    accessorResources_.reset(new AccessorResources);
    (void)accessorResources_->init(cacheFront_, *asyncHandler_, kLOSourceProductId);

    step = {"watching the configuration directories", {}, nullptr};
    // Poller slots follow the order main, head, switch, and shutDown resets them in reverse.
    pollers_[0].reset(new qvjsonconfig::DirectoryPoller(mainDirectory(sharedStateDir), *mainConfiguration_));
    pollers_[1].reset(
        new qvjsonconfig::DirectoryPoller(headDirectory(sharedStateDir), headConfiguration_->configuration()));
    pollers_[2].reset(
        new qvjsonconfig::DirectoryPoller(switchDirectory(sharedStateDir), switchConfiguration_->configuration()));

    // A device node appearing or leaving makes the main configuration
    // reload with the devices present now.
    qvjsonconfig::SynchronizedConfiguration* const main = mainConfiguration_.get();
    // The callback holds a raw pointer to the main configuration, so shutDown destroys the PnP
    // thread before that configuration.
    pnpCallback_ = [main] { main->signalChange(); };
    step = {"watching the device directory", {}, nullptr};
    const char* const driverTypes[] = {kDriverInterfaceType};
    qvapal::tStatus pnpStatus;
    // The thread reports failure through pnpStatus instead of throwing, so the status is checked
    // right after.
    pnp_.reset(new qvapal::tPnPThread<PnPCallback>(pnpCallback_, driverTypes, 1, pnpStatus,
                                                   locations.deviceDirectory.c_str()));
    qverr::throwIfError(pnpStatus);

    step = {"watching the debug configuration", debugConfigurationFile(sharedStateDir), nullptr};
    debugNotifier_.reset(
        new SFPDebugConfig::SFPDebugConfigNotifier(asyncHandler_.get(), &cacheFront_, sharedStateDir));

    qvjsonconfig::SynchronizedConfigurationInterface* const watched[3] = {
        mainConfiguration_.get(), &headConfiguration_->configuration(), &switchConfiguration_->configuration()};
    step = {"preparing the change handlers", {}, nullptr};
    // Handler slot i watches watched[i], and only the main configuration's handler gets true as
    // its last argument.
    for (std::size_t i = 0; i < handlers_.size(); ++i)
        handlers_[i].handler.reset(
            new EventNotificationHandler(watched[i], &cacheFront_, asyncHandler_.get(), i == 0));

    // The factory receives services_ by address, so the factory and cache fields filled in after
    // its construction are seen through it later.
    services_.queue = queueFront_.get();
    services_.asyncHandler = asyncHandler_.get();
    step = {"loading the hardware library", {}, haldynlib::kLibraryName};
    factory_.reset(new OrvelItemFactory(
        *mainConfiguration_, headConfiguration_->configuration(), switchConfiguration_->configuration(),
        accessorResources_.get(), &services_,
        [](const IFModuleItemArguments& arguments) -> vudevicpp::Item* { return new t471XItem(arguments); }));
    services_.factory = factory_.get();
    step = {"building the item cache", {}, nullptr};
    // The cache is built over the factory, so it must be reset before the factory, as shutDown
    // does.
    cache_.emplace(*factory_);
    services_.cache = &cache_.get();

    step = {"starting the change handlers", {}, nullptr};
    // Handler threads start only after every member above has been built.
    for (ChangeHandler& slot : handlers_) {
        qvapal::tStatus status;
        slot.thread.start(*slot.handler, kThreadPriority, qvapal::tThreadController::kDefaultName, status);
        // A thread that fails to start aborts construction; shutDown stops the threads already
        // started through their configurations.
        qverr::throwIfError(status);
    }

    // The expert is complete without the storage observer and the FPGA-I/O
    // expert: only the associated modules' information is then missing.
    try {
        accessorResources_->start();
    } catch (...) {
    }
}

// Must cope with a partial construction: configuration, queue and resource pointers are tested
// before use, and resetting an empty pointer does nothing.
void OrvelVudEVIExpert::shutDown() noexcept {
    // 1. The handlers: each configuration stops, which ends its handler.
    qvjsonconfig::SynchronizedConfigurationInterface* const watched[3] = {
        mainConfiguration_.get(), headConfiguration_ ? &headConfiguration_->configuration() : nullptr,
        switchConfiguration_ ? &switchConfiguration_->configuration() : nullptr};
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
        if (watched[i] != nullptr) watched[i]->stop();
        handlers_[i].thread.join();
    }
    // 2. The queue: detached under the front's section, drained outside it,
    // so a draining task that enqueues is dropped instead of waiting.
    if (queueFront_) {
        std::unique_ptr<vudevicpp::TaskQueue> queue = queueFront_->detach();
        queue.reset();
    }
    // 3. No foreign notification reaches the item cache after this.
    if (accessorResources_) accessorResources_->teardown();
    // 4. The items, then what made them.
    cache_.reset();
    // The factory goes after the cache built over it, and services_ is then cleared of its
    // pointers to both.
    factory_.reset();
    services_ = ExpertServices();
    // 5.
    for (std::size_t i = handlers_.size(); i-- > 0;) handlers_[i].handler.reset();
    debugNotifier_.reset();
    // 6.
    pnp_.reset();
    pnpCallback_ = nullptr;
    // 7. Switch, head, main.
    for (std::size_t i = pollers_.size(); i-- > 0;) pollers_[i].reset();
    // 8.
    switchConfiguration_.reset();
    headConfiguration_.reset();
    mainConfiguration_.reset();
    sources_.reset();
    accessorResources_.reset();
    // The async handler goes after every user of it above, and before the queue front it was built
    // over.
    asyncHandler_.reset();
    queueFront_.reset();
}

void OrvelVudEVIExpert::getGuid(GUID* guid) { *guid = kExpertGuid; }
std::string OrvelVudEVIExpert::getName() { return kExpertName; }
std::string OrvelVudEVIExpert::getVersion() { return kExpertVersion; }
std::string OrvelVudEVIExpert::getSecondaryName() { return kExpertName; }

// The cache is refreshed before every lookup; the cache's getItem decides what an unknown name
// gives.
vudevicpp::ItemHolderPtr OrvelVudEVIExpert::lookUp(const std::string& name) {
    cache_.get().refresh();
    return cache_.get().getItem(name);
}

void OrvelVudEVIExpert::getItemNames(vudevicpp::TextList& names) {
    cache_.get().refresh();
    cache_.get().getItemNames(names);
}

void OrvelVudEVIExpert::getAllItemBags(vudevicpp::PropertyBagList& bags) {
    cache_.get().refresh();
    const std::vector<vudevicpp::ItemHolderPtr> items = cache_.get().getItems();
    // Appends to the bags already in the list, and refreshes each item so that its bag is current.
    bags.reserve(bags.size() + items.size());
    for (const vudevicpp::ItemHolderPtr& item : items) {
        item->get()->refresh();
        bags.push_back(vudevicpp::PropertyBagHandle::attach(item->get()->getPropertyBag()));
    }
}

vudevicpp::PropertyBagHandle OrvelVudEVIExpert::getItem(const std::string& name) {
    const vudevicpp::ItemHolderPtr item = lookUp(name);
    item->get()->refresh();
    return vudevicpp::PropertyBagHandle::attach(item->get()->getPropertyBag());
}

vudevicpp::PropertyBagHandle OrvelVudEVIExpert::getItemProperties(const std::string& name,
                                                                  const vudevicpp::PropertyTagList& tags,
                                                                  bool allowAsync) {
    const vudevicpp::ItemHolderPtr holder = lookUp(name);
    vudevicpp::Item* const item = holder->get();
    // Every request re-reads the fast properties.
    item->invalidate();
    item->refresh();
    std::vector<std::uint32_t> slow;
    // Only slow-mode tags decide between the paths below, because the fast ones were just
    // refreshed.
    for (const std::uint32_t tag : tags)
        if (item->getAttributeUpdateMode(tag) == vudevicpp::kAttributeUpdateSlow) slow.push_back(tag);
    if (!slow.empty()) {
        if (allowAsync) {
            // The updater gets every asked tag, not only the slow ones, and runs on the task
            // queue; the caller gets the pending exception instead of a bag.
            const vudevicpp::AsyncAttributeUpdater updater(*asyncHandler_, *holder, tags);
            queueFront_->enqueue(vudevicpp::FunctorTask<vudevicpp::AsyncAttributeUpdater>(updater));
            throw vudevicpp::RefreshPendingException(kRefreshPending);
        }
        // Without async, slow tags are read now, and the host hears of a change only when
        // fillPropertyBag reports one.
        if (item->fillPropertyBag(slow)) asyncHandler_->notify(vudevicpp::kNotifyItemsChanged, item->getName());
    }
    return vudevicpp::PropertyBagHandle::attach(item->getPropertyBag());
}

void OrvelVudEVIExpert::setLocale(std::uint32_t localeId) {
    // Stored for the message language in translateError; every cached item gets the same id,
    // narrowed to int32.
    localeId_.store(localeId);
    cache_.get().refresh();
    for (const vudevicpp::ItemHolderPtr& item : cache_.get().getItems())
        item->get()->setLocale(static_cast<std::int32_t>(localeId));
}

void OrvelVudEVIExpert::renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                                   std::string& newId) {
    lookUp(name)->get()->rename(newName, static_cast<std::uint32_t>(flag), newId);
    // Rename reports the new id through newId, and the renamed item is then found by that id,
    // without a cache refresh, and invalidated.
    if (!newId.empty()) cache_.get().getItem(newId)->get()->invalidate();
}

void OrvelVudEVIExpert::validateItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes,
                                            vudevicpp::PropertyTagSet& acceptedTags, std::string& message) {
    cache_.get().refresh();
    // Tags are gathered before the item is looked up, so a bad bag fails without touching the
    // item.
    const std::vector<std::uint32_t> tags = modifiedTags(changes);
    cache_.get().getItem(name)->get()->validateChanges(changes.get(), tags, acceptedTags, message);
}

void OrvelVudEVIExpert::applyItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes,
                                         bool& result, std::string& message) {
    cache_.get().refresh();
    const std::vector<std::uint32_t> tags = modifiedTags(changes);
    cache_.get().getItem(name)->get()->applyChanges(changes.get(), tags, result, message);
}

void OrvelVudEVIExpert::resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) {
    lookUp(name)->get()->reset(mode, result, message);
}

void OrvelVudEVIExpert::selfTestItem(const std::string& name, std::int32_t mode, std::string& message) {
    lookUp(name)->get()->selfTest(mode, message);
}

void OrvelVudEVIExpert::selfCalibrateItem(const std::string& name, std::string& message) {
    lookUp(name)->get()->selfCalibrate(message);
}

std::string OrvelVudEVIExpert::firmwareOp8(const std::string& name, bool flag, std::int32_t value,
                                           const std::string& text, std::uint32_t value2,
                                           const vudevicpp::BinaryImageHandle& image) {
    return lookUp(name)->get()->firmwareOp8(flag, value, text, value2, image.get());
}

void OrvelVudEVIExpert::updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                                const std::string& text2, const vudevicpp::BinaryImageHandle& image,
                                                bool& result) {
    lookUp(name)->get()->updateFirmwareFromImage(text, flag, text2, image.get(), result);
}

void OrvelVudEVIExpert::firmwareOp5(const std::string& name, const std::string& text, bool flag,
                                    const std::string& text2, bool& result) {
    lookUp(name)->get()->firmwareOp5(text, flag, text2, result);
}

void OrvelVudEVIExpert::firmwareOp6(const std::string& name, const std::string& text) {
    lookUp(name)->get()->firmwareOp6(text);
}

void OrvelVudEVIExpert::getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                                          std::string& message) {
    lookUp(name)->get()->getFirmwareStatus(first, second, message);
}

void OrvelVudEVIExpert::checkCreateRequest(const vudevicpp::PropertyBagHandle& request,
                                           vudevicpp::PropertyTagSet& acceptedTags) {
    acceptedTags.insert(kTagModel);
    // The model, simulated and vendor tags are accepted even when the check below then fails.
    const bool simulated = request.getBool(kTagSimulated);
    acceptedTags.insert(kTagSimulated);
    // Case is ignored, so "tavrix" also passes.
    const bool ownVendor = strcasecmp(request.getString(kTagVendor).c_str(), kOwnVendor) == 0;
    acceptedTags.insert(kTagVendor);
    // Only simulated devices of the product's own vendor can be created.
    if (!simulated || !ownVendor) throw vudevicpp::ValidationValueException(at(kLineNotOwnVendor));
    // Without a name tag, the request is accepted with no name checking.
    if (request->HasTag(kTagName) != S_OK) return;
    const std::string alias = request.getString(kTagName);
    // An empty alias skips the name check, but its tag is still accepted.
    if (!alias.empty()) {
        qverr::Status status;
        qvcheckname::checkNameDefault(alias.c_str(), false, status);
        // Only a negative status fails; a positive code lets the name through.
        if (status.code < 0) throw vudevicpp::ValidationValueException(at(kLineBadName));
    }
    acceptedTags.insert(kTagName);
}

void OrvelVudEVIExpert::validateCreateItem(const vudevicpp::PropertyBagHandle& request,
                                           vudevicpp::PropertyTagSet& acceptedTags, std::string& /*message*/) {
    // Kind-specific validation runs before the common checks; a request of no known kind returns
    // at once, with no tag accepted and no error.
    switch (kindOf(request)) {
        case RequestKind::none:
            return;
        case RequestKind::ifModule:
            t471XItem::validatePXIChassisName(request.get(), acceptedTags);
            break;
        case RequestKind::radioHead:
            // A head's parent lives in the main configuration, and a switch's parent lives in the
            // head configuration.
            OrvelAccessoryItem::validateNewItem(request.get(), *mainConfiguration_, acceptedTags);
            break;
        case RequestKind::rfSwitch:
            OrvelAccessoryItem::validateNewItem(request.get(), headConfiguration_->configuration(), acceptedTags);
            break;
    }
    checkCreateRequest(request, acceptedTags);
}

vudevicpp::PropertyBagHandle OrvelVudEVIExpert::createItem(const vudevicpp::PropertyBagHandle& request,
                                                           std::string& message) {
    // A direct create gets the same checks as a validated one, so that no
    // entry breaking the naming or vendor rules is ever written.
    vudevicpp::PropertyTagSet accepted;
    validateCreateItem(request, accepted, message);

    std::string itemName;
    std::string alias;
    switch (kindOf(request)) {
        case RequestKind::none:
            break;
        case RequestKind::ifModule:
            itemName = t471XItem::createSimulatedItem(*mainConfiguration_, request.get());
            break;
        case RequestKind::radioHead:
            itemName = t836XItem::createSimulated(headConfiguration_->configuration(), request.get(),
                                                  *mainConfiguration_, alias);
            // Staging the head lets createItems build it from this record. The port tag goes
            // through int64, so a negative port sign-extends.
            factory_->addSimulatedHead(itemName, alias,
                                       static_cast<std::uint64_t>(static_cast<std::int64_t>(request.getInt(kTagPort))),
                                       request.getString(kTagParent));
            break;
        case RequestKind::rfSwitch:
            itemName = t9047Item::createSimulated(switchConfiguration_->configuration(), request.get(),
                                                  headConfiguration_->configuration(), alias);
            factory_->addSimulatedSwitch(itemName, alias,
                                         static_cast<std::uint64_t>(static_cast<std::int64_t>(request.getInt(kTagPort))),
                                         request.getString(kTagParent));
            break;
    }
    // Nothing was created: an empty name is never recorded.
    if (itemName.empty()) throw vudevicpp::ItemNotExistException(at(__LINE__));
    // The cache learns of the name first; getItem then refreshes, looks the item up and returns
    // its bag.
    cache_.get().markItemAdded(itemName);
    return getItem(itemName);
}

void OrvelVudEVIExpert::deleteItem(const std::string& name, std::int32_t mode, bool& result,
                                   std::string& message) {
    lookUp(name)->get()->deleteItem(mode, result, message);
    // Modes 0, 1 and 2 delete; -1 only checks.
    if (static_cast<std::uint32_t>(mode) <= 2) cache_.get().markItemRemoved(name);
}

void OrvelVudEVIExpert::getExportableTags(const std::string& name, vudevicpp::PropertyTagSet& tags) {
    lookUp(name)->get()->getExportableTags(tags);
}

void OrvelVudEVIExpert::importItemList(const vudevicpp::PropertyBagHandle& /*request*/, std::string& /*message*/,
                                       vudevicpp::TextList& /*names*/, std::int32_t& /*result*/) {
    // Importing is never supported.
    throw vudevicpp::NotImplException(at(kLineImport));
}

// Call only while an exception is being handled. The rethrow below picks it up, and exceptions not
// derived from qverr::ExceptionBase leave this function.
HRESULT OrvelVudEVIExpert::translateError(std::string* message) {
    try {
        throw;
    } catch (const qverr::ExceptionBase& e) {
        if (message != nullptr) {
            qverr::Status status;
            // When the status cannot be copied, a fresh one gets the exception's code if it is
            // negative and the memory-full code otherwise, so the code set is negative in both
            // cases.
            if (!status.assign(e.status())) {
                status.reset();
                (void)status.setCode(e.code() < 0 ? e.code() : qvapalerr_memoryFull);
            }
            // The locale stored by setLocale picks the language, with 0 passed as the fallback
            // index.
            const std::int32_t language = nUtils::languageIndexFromLcid(localeId_.load(), 0);
            qvkzl::getStatusDescription(status, language, kDescriptionFlags, *message);
        }
        // The HRESULT comes from the exception's code, not from the status used for the message.
        return hresultOfStatusCode(e.code());
    }
}

std::string OrvelVudEVIExpert::firmwareQuery(const std::string& /*name*/, bool /*flag*/, std::int32_t /*value*/) {
    // Always throws, and the arguments are ignored.
    throw vudevicpp::NotImplException(at(kLineFirmwareQuery));
}

}  // namespace OrvelVudEVIExpert
