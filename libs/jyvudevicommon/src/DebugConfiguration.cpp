/*
 * Implements the debug configuration store over a locked JSON file. The constructor locks the
 * file, then load reads the text into lastText_. For empty text it builds the new document;
 * otherwise it parses the text, checks the version and repeated names, and makes one factory entry
 * per device. Any failure drops the document and unlocks before rethrowing. Entries edit their
 * device objects inside document_ in place, through setMember. getDevice and removeDevice keep
 * entries_ and the devices object in step. save prints the whole document and writes only when
 * that print differs from lastText_.
 */
#include <jyvudevicommon/debugConfigStorage/DebugConfiguration.h>
#include <qvapal/status.h>

#include <qverr/exception.h>
#include <qvjsonconfig/jsonAccess.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace nQVJYVudEVICommon100 {

namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr char kSource[] = "DebugConfiguration";

// The fixed values 147, 197 and 207 go into error payloads as the reported line, and the tests
// check them, so changing one changes what callers see.
const qverr::SourceLocation kEntryNotFound = {kSource, 147, kComponent, nullptr};
const qverr::SourceLocation kFileTooNew = {kSource, 197, kComponent, qvkzl::names::kErrorFileTooNewForSoftware};
const qverr::SourceLocation kFileTooOld = {kSource, 207, kComponent, qvkzl::names::kErrorSoftwareTooNewForFile};
// __LINE__ makes the reported line follow this declaration's position, so moving it changes the
// -52013 payload.
const qverr::SourceLocation kRepeatedName = {kSource, __LINE__, kComponent, "qvapalerr_objectNameCollision"};

constexpr std::int32_t kObjectNameCollision = -52013;

using qvjsonconfig::findMemberExact;
using qvjsonconfig::findMemberNoCase;

// Gives the member `key` of `object` the value `value` (owned by the call in
// every outcome): the first member whose name matches ignoring ASCII case
// keeps its place and name, otherwise a member `key` is appended.
void setMember(cJSON* object, const char* key, qvjsonlh::CppJson value) {
    // Looking up ignoring case means a member spelled DebugSessionConfiguration is replaced rather
    // than joined by a second one, which refuseRepeatedNames would reject at the next open.
    const cJSON* existing = findMemberNoCase(object, key);
    qvjsonlh::ObjectEditor editor(object);
    editor.select(existing != nullptr ? existing->string : key);
    editor.replaceSelected(value.get());
    // Released only after replaceSelected succeeded; if it throws, value still owns the new node
    // and frees it.
    value.release();
    editor.commit();
}

// c_str would end a name at its first NUL, so A\0B would silently address device A; such names are
// refused before any lookup.
void requireNoNul(const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        throw std::invalid_argument("debug configuration: device name holds a NUL byte");
    }
}

[[noreturn]] void throwVersionError(std::int32_t code, const qverr::SourceLocation& site, std::int32_t version) {
    qverr::Exception error;
    // Usages are added only when setCodeAt reports success; the error is thrown in either case.
    if (error.status().setCodeAt(code, site)) {
        // Order matters to readers of the payload: file version, then supported, then oldest
        // compatible, the last two both kDebugSessionConfigurationVersion.
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addInt32Usage(qvkzl::kUsageTypeFileVersion, version)
            .addInt32Usage(qvkzl::kUsageTypeSupportedVersion, kDebugConfigurationVersion)
            .addInt32Usage(qvkzl::kUsageTypeOldestCompatibleVersion, kDebugConfigurationVersion);
    }
    throw error;
}

}  // namespace

// ---- DebugDeviceEntry -------------------------------------------------------

DebugDeviceEntry::DebugDeviceEntry(std::string name, cJSON* member) : name_(std::move(name)), member_(member) {}

DebugDeviceEntry::~DebugDeviceEntry() = default;

std::optional<std::int32_t> DebugDeviceEntry::getDebugSessionConfiguration() const {
    const cJSON* value = findMemberNoCase(member_, kDebugSessionConfigurationKey);
    // A missing member or one that is not a number gives empty. A number is truncated toward zero,
    // so 3.9 reads 3 and -2.5 reads -2.
    if (value == nullptr || value->type != cJSON_Number) return std::nullopt;
    return qvjsonlh::getInt32Member(member_, kDebugSessionConfigurationKey);
}

bool DebugDeviceEntry::getServerIsOutOfProcess() const {
    const cJSON* value = findMemberNoCase(member_, kServerIsOutOfProcessKey);
    // Only JSON true counts; the string true or the number 1 reads false.
    return value != nullptr && value->type == cJSON_True;
}

void DebugDeviceEntry::setDebugSessionConfiguration(std::uint32_t value) {
    // Values above INT32_MAX, such as 4000000000, are written unchanged, but reading them back
    // through getDebugSessionConfiguration overflows and throws.
    setMember(member_, kDebugSessionConfigurationKey, qvjsonlh::CppJson(qvjsonlh::createUInt32(value)));
}

void DebugDeviceEntry::setServerIsOutOfProcess(bool value) {
    setMember(member_, kServerIsOutOfProcessKey, qvjsonlh::CppJson(qvjsonlh::createBool(value)));
}

void DebugDeviceEntry::apply(const DebugDeviceSettings& settings) {
    // Number first, then flag: members appended to a device follow this order, and a throw from
    // the first setter skips the second.
    setDebugSessionConfiguration(settings.debugSessionConfiguration);
    setServerIsOutOfProcess(settings.serverIsOutOfProcess);
}

// ---- DebugDeviceEntryFactory -------------------------------------------------

DebugDeviceEntryFactory::~DebugDeviceEntryFactory() = default;

boost::shared_ptr<DebugDeviceEntry> DebugDeviceEntryFactory::create(const std::string& name, cJSON* member) const {
    return boost::shared_ptr<DebugDeviceEntry>(new DebugDeviceEntry(name, member));
}

qvjsonlh::CppJson DebugDeviceEntryFactory::defaultJson() const {
    // Each child is released only after addMember took it, so a throw partway frees exactly the
    // nodes not yet handed over.
    qvjsonlh::CppJson object(qvjsonlh::createObject());
    qvjsonlh::CppJson number(qvjsonlh::createUInt32(0));
    qvjsonlh::addMember(object.get(), kDebugSessionConfigurationKey, number.get());
    number.release();
    qvjsonlh::CppJson flag(qvjsonlh::createBool(false));
    qvjsonlh::addMember(object.get(), kServerIsOutOfProcessKey, flag.get());
    flag.release();
    return object;
}

// ---- DebugConfiguration -------------------------------------------------------

DebugConfiguration::DebugConfiguration(LockableFile& file, const DebugDeviceEntryFactory& factory)
    : file_(file), factory_(factory) {
    // Locking before the read keeps reading, checking and any later save free of other stores'
    // writes in between.
    file_.lock();
    try {
        load();
    } catch (...) {
        // A throwing constructor gets no destructor call, so the store drops its state and unlocks
        // here; otherwise the file would stay locked.
        entries_.clear();
        document_.reset(nullptr);
        file_.unlock();
        throw;
    }
}

DebugConfiguration::~DebugConfiguration() {
    // Unsaved changes are dropped; only save writes.
    file_.unlock();
    entries_.clear();
    document_.reset(nullptr);
}

void DebugConfiguration::load() {
    // lastText_ keeps the exact bytes read, which save compares against. Empty text leaves it
    // empty, so the first save of a new document always writes.
    file_.read(lastText_);
    if (lastText_.empty()) {
        qvjsonlh::CppJson document(qvjsonlh::createObject());
        qvjsonlh::CppJson version(qvjsonlh::createInt32(kDebugConfigurationVersion));
        qvjsonlh::addMember(document.get(), kVersionKey, version.get());
        version.release();
        qvjsonlh::CppJson devices(qvjsonlh::createObject());
        qvjsonlh::addMember(document.get(), kDevicesKey, devices.get());
        devices.release();
        document_ = std::move(document);
        return;
    }
    // Bytes after the document are the tail of an older, longer content, not
    // something to ignore.
    document_.reset(qvjsonlh::parseDocumentOrThrow(lastText_));
    // The version is checked before repeated names and before any entry is made, so a wrong
    // version is reported even when names repeat too.
    checkVersion();
    refuseRepeatedNames();
    buildEntries();
}

void DebugConfiguration::checkVersion() const {
    // Read unsigned, as written, then compared as a signed number.
    const auto version = static_cast<std::int32_t>(qvjsonlh::getUInt32Member(document_.get(), kVersionKey));
    if (version > kDebugConfigurationVersion) throwVersionError(qvkzl::kErrorFileTooNewForSoftware, kFileTooNew, version);
    if (version < kDebugConfigurationVersion) throwVersionError(qvkzl::kErrorSoftwareTooNewForFile, kFileTooOld, version);
}

void DebugConfiguration::refuseRepeatedNames() const {
    // A device named twice would come back with its old settings after the
    // first one was removed; a repeated setting would hide behind the first.
    const cJSON* repeated =
        qvjsonconfig::findRepeatedMemberName(document_.get(), findMemberNoCase(document_.get(), kDevicesKey));
    if (repeated == nullptr) return;
    qverr::Exception error;
    if (error.status().setCodeAt(kObjectNameCollision, kRepeatedName)) {
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addStringUsage(qvkzl::kUsageTypeToken, repeated->string);
    }
    throw error;
}

cJSON* DebugConfiguration::devices() const {
    // Fetched anew on each call, so the devices object is looked up through the same member access
    // every time.
    cJSON* devices = qvjsonlh::getMember(document_.get(), kDevicesKey);
    qvjsonlh::requireObject(devices);
    return devices;
}

void DebugConfiguration::buildEntries() {
    cJSON* all = devices();
    // Entries are created in document order, while entries_ iterates by byte order of names.
    for (cJSON* member = all->child; member != nullptr; member = member->next) {
        // Every entry edits its device as an object.
        qvjsonlh::requireObject(member);
        // A member without a name is keyed as the empty string.
        const std::string name = member->string != nullptr ? member->string : "";
        // emplace would keep the first of two equal names, but refuseRepeatedNames has already
        // refused those.
        entries_.emplace(name, factory_.create(name, member));
    }
}

boost::shared_ptr<DebugDeviceEntry> DebugConfiguration::getDevice(const std::string& name,
                                                                  const DebugDeviceSettings& settings,
                                                                  bool overwrite) {
    requireNoNul(name);
    cJSON* all = devices();
    boost::shared_ptr<DebugDeviceEntry> made;
    // Exact match only: asking for A beside a stored a adds a new device A.
    if (cJSON* existing = findMemberExact(all, name.c_str())) {
        // A fresh entry is made even for a known device; if the name is already mapped, emplace
        // below discards it and the stored entry is returned.
        made = factory_.create(name, existing);
    } else {
        qvjsonlh::CppJson object = factory_.defaultJson();
        cJSON* added = object.get();
        // A new device is appended at the end of devices and gets the settings at once, whatever
        // overwrite says.
        qvjsonlh::addMember(all, name.c_str(), added);
        object.release();
        made = factory_.create(name, added);
        made->apply(settings);
    }

    const auto inserted = entries_.emplace(name, made);
    // Devices read at load are already mapped, so emplace fails for them. Example: the file holds
    // A with 2; without overwrite A still reads 2; with overwrite the same entry object is given
    // 9.
    if (!inserted.second && overwrite) inserted.first->second->apply(settings);
    return inserted.first->second;
}

DebugConfiguration::EntryMap::iterator DebugConfiguration::findDevice(const std::string& name) {
    const auto found = entries_.find(name);
    if (found != entries_.end()) return found;
    qverr::Exception error;
    qverr::Status& status = error.status();
    // The name goes into the payload under kUsageTypeToken; the site carries no error constant.
    if (status.setCodeAtLocation(qvkzl::kErrorDeviceEntryNotFound, kEntryNotFound)) {
        status.addString(status.payloadCursor(2), qvkzl::kUsageTypeToken, name.c_str());
    }
    throw error;
}

void DebugConfiguration::removeDevice(const std::string& name) {
    requireNoNul(name);
    EntryMap::iterator found;
    try {
        found = findDevice(name);
    } catch (const qverr::ExceptionBase& error) {
        // Only not-found is swallowed, which makes removing an unknown name a no-op; every other
        // error propagates.
        if (error.code() == qvkzl::kErrorDeviceEntryNotFound) return;
        throw;
    }
    // The member goes by its exact name, the one the map knows: a member
    // whose name differs only in case belongs to another entry, which must
    // keep its object.
    qvjsonlh::ObjectEditor editor(devices());
    // Only the map's reference goes here; copies held by callers remain, but their object is taken
    // out of the document below.
    entries_.erase(found);
    editor.select(name.c_str());
    editor.replaceSelected(nullptr);
    editor.commit();
}

bool DebugConfiguration::save() {
    // Every kind of change shows up as a different print: getDevice, an entry setter or a removal.
    // Giving the same settings again prints the same text and writes nothing.
    std::string text = qvjsonlh::printFormatted(document_.get());
    if (text == lastText_) return false;
    file_.write(text.data(), text.data() + text.size());
    // Updated only after write returned, so a throwing write leaves the old text and the next save
    // tries again.
    lastText_ = std::move(text);
    return true;
}

}  // namespace nQVJYVudEVICommon100
