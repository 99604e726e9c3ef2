/*
 * A scripted test double of a device expert: it serves a small in-memory set of item property bags
 * keyed by name, and lets tests inject failures and read back a journal of calls. A process-wide
 * Controls record, guarded by its own mutex, holds the journal, a one-shot construction fault, a
 * one-shot armed fault and counters of constructed and live experts; the static control methods
 * set or read it between tests. The interface methods, apart from translateError, call enter,
 * which logs the operation and raises any armed fault, then work on items_ under the instance
 * mutex_. Sink notifications are sent with mutex_ released, and translateError turns a caught
 * status exception into an HRESULT and a message in the current locale.
 */
#include "fakeexpert.h"

#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/propertybag.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace vudevicpp {
namespace {

constexpr char kComponent[] = "qvorvelvudeviexpert";
constexpr char kFile[] = "FakeExpert";

// Builds the location attached to the vudevicpp exceptions thrown here; callers pass __LINE__ so
// each throw site is told apart.
ErrorLocation here(std::int32_t line) { return ErrorLocation{kFile, line, kComponent}; }

// What no standard handler catches.
struct ForeignFault {
    // Carries the fault's code; faults parsed from the text "other" always have code 0.
    int code;
};

struct Controls {
    std::mutex mutex;
    std::vector<std::string> journal;
    // One-shot fault for the next FakeExpert constructor; it is cleared as soon as a constructor
    // reads it, whether or not it fires.
    FakeFault construction;
    // One-shot fault raised by the next call to enter, then cleared, so only one call fails.
    FakeFault armed;
    // Successful constructions since the last resetControls; each new expert takes the incremented
    // value as its serial_.
    int constructed = 0;
    // Experts currently alive; resetControls leaves it alone, so it follows real lifetimes across
    // tests.
    int live = 0;
};

Controls& controls() {
    // Function-local static, built on first use; C++11 makes that first construction thread-safe.
    static Controls instance;
    return instance;
}

void record(const std::string& line) {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    c.journal.push_back(line);
}

std::string flagText(bool flag) { return flag ? "1" : "0"; }

// Formats the status code into a message whose template is picked by locale id; any other id,
// including 0, gets the English text. The buffer holds 128 bytes, so snprintf cuts longer text.
std::string describe(std::int32_t code, std::uint32_t locale) {
    const char* format = "Operation failed (status %d).";
    switch (locale) {
        case 1036:
            format = "\xC3\x89" "chec de l'op\xC3\xA9ration (\xC3\xA9tat %d).";
            break;
        case 1031:
            format = "Vorgang fehlgeschlagen (Status %d).";
            break;
        case 1041:
            format = "\xE6\x93\x8D\xE4\xBD\x9C\xE3\x81\xAB\xE5\xA4\xB1\xE6\x95\x97\xE3\x81\x97\xE3\x81\xBE"
                     "\xE3\x81\x97\xE3\x81\x9F (%d)";
            break;
        default:
            break;
    }
    char text[128];
    std::snprintf(text, sizeof(text), format, static_cast<int>(code));
    return text;
}

// Maps a status code to the HRESULT the host sees: the qvkzl name-validation errors all share one
// result, a few fixed negative codes map to specific results, and the rest fall to E_FAIL.
HRESULT hresultOfStatus(std::int32_t code) {
    switch (code) {
        case -52006:
            return ItemNotExistException::kHResult;
        case -52002:
            return E_NOTIMPL;
        case -52000:
            return E_OUTOFMEMORY;
        case qvkzl::kErrorNULLPtr:
        case qvkzl::kErrorLeadingUnderscoreInString:
        case qvkzl::kErrorTrailingSpaceInString:
        case qvkzl::kErrorLeadingSpaceInString:
        case qvkzl::kErrorInvalidCharInString:
        case qvkzl::kErrorEmptyString:
        case qvkzl::kErrorNameTooLong:
            return static_cast<HRESULT>(0x8004037Au);
        case qvkzl::kErrorAliasCollision:
            return NameCollisionException::kHResult;
        default:
            // Code 0 included: a status exception is a failure, whatever
            // code it was left with.
            return E_FAIL;
    }
}

// Uses strtoll with base 0, so decimal, 0x hex and leading-zero octal all parse; empty text,
// trailing characters or overflow fail and leave code untouched. Values from INT32_MIN up to
// UINT32_MAX pass, and those above INT32_MAX wrap through uint32_t, so "0xFFFFFFFF" gives -1.
bool parseCode(const std::string& text, std::int32_t& code) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) return false;
    code = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return true;
}

}  // namespace

// Tries the forms in table order. A coded form needs its prefix then a number, e.g.
// "status:-52006" gives kStatus with code -52006; a matching prefix with a bad number fails at
// once without trying later forms. An uncoded form must equal the whole text, so "std" matches but
// "stdx" does not. On failure fault is left unchanged.
bool FakeFault::parse(const std::string& text, FakeFault& fault) {
    struct Form {
        const char* prefix;
        Kind kind;
        bool withCode;
    };
    static const Form kForms[] = {
        {"status:", Kind::kStatus, true}, {"hresult:", Kind::kHResult, true}, {"int:", Kind::kInt, true},
        {"bad_alloc", Kind::kBadAlloc, false}, {"std", Kind::kStdException, false}, {"other", Kind::kOther, false},
    };
    for (const Form& form : kForms) {
        const std::string prefix = form.prefix;
        if (!form.withCode) {
            if (text != prefix) continue;
            fault = FakeFault{form.kind, 0};
            return true;
        }
        if (text.compare(0, prefix.size(), prefix) != 0) continue;
        std::int32_t code = 0;
        if (!parseCode(text.substr(prefix.size()), code)) return false;
        fault = FakeFault{form.kind, code};
        return true;
    }
    return false;
}

// Throws the exception type chosen by kind, carrying code where that type takes one; kNone just
// returns, so callers may call raise without checking.
void FakeFault::raise() const {
    switch (kind) {
        case Kind::kNone:
            return;
        case Kind::kStatus: {
            qverr::Exception e(code, qverr::SourceLocation{kFile, __LINE__, kComponent, nullptr});
            throw e;
        }
        case Kind::kHResult:
            throw HResultException(code, here(__LINE__));
        case Kind::kBadAlloc:
            throw std::bad_alloc();
        case Kind::kInt:
            throw static_cast<int>(code);
        case Kind::kStdException:
            throw std::runtime_error("fake failure");
        case Kind::kOther:
            throw ForeignFault{code};
    }
}

// The serial_ initializer runs before the body: it consumes the construction fault under the
// Controls lock and, if one was set, logs and throws, so the body never runs and live is not
// raised. Otherwise serial_ is the new constructed count, 1 for the first expert after
// resetControls.
FakeExpert::FakeExpert(NotificationHandler* sink) : sink_(sink), serial_([] {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    const FakeFault fault = c.construction;
    c.construction = FakeFault();
    if (fault.kind != FakeFault::Kind::kNone) {
        c.journal.push_back("construct failed");
        fault.raise();
    }
    return ++c.constructed;
}()) {
    // Seeds three items, each taking the next serial from nextSerial_.
    items_.emplace("fake-1", newItemBag("fake-1", nextSerial_++));
    items_.emplace("fake-2", newItemBag("fake-2", nextSerial_++));
    // The third name holds escaped bytes outside ASCII, giving hosts a non-ASCII item name.
    const std::string outside = "fake-\xF0\x9D\x84\x9E";
    items_.emplace(outside, newItemBag(outside, nextSerial_++));
    {
        Controls& c = controls();
        std::lock_guard<std::mutex> hold(c.mutex);
        ++c.live;
        c.journal.push_back("construct " + std::to_string(serial_));
    }
    // namesLocked takes and releases mutex_ itself, so no lock is held while the sink runs.
    if (sink_ != nullptr) sink_->notify(kNotifyItemsAdded, namesLocked());
}

FakeExpert::~FakeExpert() {
    const TextList names = namesLocked();
    // The sink=yes or sink=no journal entry records, before the notice goes out, whether the sink
    // would take the removal notice.
    const bool hasSink = sink_ != nullptr && sink_->hasSink(kNotifyItemsRemoved, names);
    record("destroy " + std::to_string(serial_) + (hasSink ? " sink=yes" : " sink=no"));
    // Reaches the host only when the adapter failed to silence it first.
    if (sink_ != nullptr) sink_->notify(kNotifyItemsRemoved, names);
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    --c.live;
}

// Only the next constructor sees this fault; calling again before then replaces it.
void FakeExpert::failNextConstruction(const FakeFault& fault) {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    c.construction = fault;
}

// Only the next enter call sees this fault; calling again before then replaces it.
void FakeExpert::armFault(const FakeFault& fault) {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    c.armed = fault;
}

void FakeExpert::resetControls() {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    c.journal.clear();
    c.constructed = 0;
    c.construction = FakeFault();
    c.armed = FakeFault();
}

std::vector<std::string> FakeExpert::journal() {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    // Returns a copy taken under the lock, so later records do not change it.
    return c.journal;
}

int FakeExpert::liveExperts() {
    Controls& c = controls();
    std::lock_guard<std::mutex> hold(c.mutex);
    return c.live;
}

// Logging and taking the armed fault happen under one lock, so the journal line is written even
// when the call then fails, and the fault fires once: the following call runs normally.
void FakeExpert::enter(const std::string& operation) const {
    FakeFault fault;
    {
        Controls& c = controls();
        std::lock_guard<std::mutex> hold(c.mutex);
        c.journal.push_back(operation);
        fault = c.armed;
        c.armed = FakeFault();
    }
    fault.raise();
}

// Callers hold mutex_. The result refers into items_, so callers copy it before releasing the
// lock.
const PropertyBagHandle& FakeExpert::find(const std::string& name) const {
    const auto it = items_.find(name);
    if (it == items_.end()) throw ItemNotExistException(here(__LINE__));
    return it->second;
}

PropertyBagHandle FakeExpert::newItemBag(const std::string& name, std::uint32_t serial) {
    PropertyBagHandle bag = PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance());
    bag.setString(kTagName, name);
    bag.setUInt(kTagSerialNumber, serial);
    bag.setDouble(kTagTemperature, 25.5);
    bag.setBool(kTagSimulated, true);
    bag.setString(kTagComment, std::string());
    (void)bag->ClearModified();
    return bag;
}

// Takes mutex_ itself, so callers must not hold it; names come in items_ iteration order.
TextList FakeExpert::namesLocked() const {
    std::lock_guard<std::mutex> hold(mutex_);
    TextList names;
    for (const auto& item : items_) names.push_back(item.first);
    return names;
}

void FakeExpert::getGuid(GUID* guid) {
    enter("getGuid");
    *guid = kGuid;
}

std::string FakeExpert::getName() {
    enter("getName");
    return "qv-fake";
}

std::string FakeExpert::getVersion() {
    enter("getVersion");
    return "1.0";
}

std::string FakeExpert::getSecondaryName() {
    enter("getSecondaryName");
    return "qv-fake-secondary";
}

void FakeExpert::getItemNames(TextList& names) {
    enter("getItemNames");
    const TextList all = namesLocked();
    // Appends to names without clearing what the caller put there.
    names.insert(names.end(), all.begin(), all.end());
}

void FakeExpert::getAllItemBags(PropertyBagList& bags) {
    enter("getAllItemBags");
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& item : items_) bags.push_back(item.second);
}

PropertyBagHandle FakeExpert::getItem(const std::string& name) {
    enter("getItem " + name);
    std::lock_guard<std::mutex> hold(mutex_);
    return find(name);
}

// The journal line lists the async flag and every requested tag. If async is allowed and the
// temperature tag is among the tags, a changed notice goes out and RefreshPendingException is
// thrown instead of returning; e.g. tags {kTagTemperature} with allowAsync false return the bag
// directly.
PropertyBagHandle FakeExpert::getItemProperties(const std::string& name, const PropertyTagList& tags,
                                                bool allowAsync) {
    std::string line = "getItemProperties " + name + " async=" + flagText(allowAsync);
    for (const std::uint32_t tag : tags) line += " " + std::to_string(tag);
    enter(line);
    PropertyBagHandle bag;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        bag = find(name);
    }
    bool slow = false;
    for (const std::uint32_t tag : tags) slow = slow || tag == kTagTemperature;
    if (allowAsync && slow) {
        // The value is "measured" at once; the host hears of it as a change.
        if (sink_ != nullptr) sink_->notify(kNotifyItemsChanged, name);
        throw RefreshPendingException(here(__LINE__));
    }
    return bag;
}

void FakeExpert::setLocale(std::uint32_t localeId) {
    enter("setLocale " + std::to_string(localeId));
    std::lock_guard<std::mutex> hold(mutex_);
    locale_ = localeId;
}

void FakeExpert::renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                            std::string& newId) {
    // Checks run in order: the item exists, newName is not empty, an unchanged name returns at
    // once leaving newId as passed, then a name collision. The bag is re-keyed, keeping its
    // identity.
    enter("renameItem " + name + " " + newName + " " + std::to_string(flag));
    std::lock_guard<std::mutex> hold(mutex_);
    const PropertyBagHandle bag = find(name);
    if (newName.empty()) {
        qverr::Exception e(qvkzl::kErrorEmptyString,
                           qverr::SourceLocation{kFile, __LINE__, kComponent, qvkzl::names::kErrorEmptyString});
        throw e;
    }
    if (newName == name) return;
    if (items_.count(newName) != 0) throw NameCollisionException(here(__LINE__));
    bag.setString(kTagName, newName);
    items_.erase(name);
    items_.emplace(newName, bag);
    newId = newName;
}

// Flags every tag in changes except the comment. The message tests the whole set, so tags already
// in invalidTags on entry also give the failure text.
void FakeExpert::validateItemChanges(const std::string& name, const PropertyBagHandle& changes,
                                     PropertyTagSet& invalidTags, std::string& message) {
    enter("validateItemChanges " + name);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        (void)find(name);
    }
    IkzSysEnumPropertyTag* tags = nullptr;
    (void)changes->EnumTags(&tags);
    for (TagIterator it(tags), end; it != end; ++it)
        if (*it != kTagComment) invalidTags.insert(*it);
    if (tags != nullptr) tags->Release();
    message = invalidTags.empty() ? "The changes are valid." : "Only the comment can be changed.";
}

void FakeExpert::applyItemChanges(const std::string& name, const PropertyBagHandle& changes, bool& result,
                                  std::string& message) {
    enter("applyItemChanges " + name);
    // Tags are read before mutex_ is taken; any non-comment tag rejects the whole change before
    // anything is written.
    PropertyTagSet invalid;
    std::string validation;
    IkzSysEnumPropertyTag* tags = nullptr;
    (void)changes->EnumTags(&tags);
    for (TagIterator it(tags), end; it != end; ++it)
        if (*it != kTagComment) invalid.insert(*it);
    if (tags != nullptr) tags->Release();
    std::lock_guard<std::mutex> hold(mutex_);
    const PropertyBagHandle bag = find(name);
    if (!invalid.empty()) throw ValidationValueException(here(__LINE__));
    if (changes->HasTag(kTagComment) == S_OK) {
        const std::string comment = changes.getString(kTagComment);
        // result is true only when the new comment differs from the stored one; e.g. setting an
        // empty comment on a seeded item gives false.
        result = comment != bag.getString(kTagComment);
        bag.setString(kTagComment, comment);
    }
    message = result ? "The comment was changed." : "Nothing changed.";
}

void FakeExpert::resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) {
    enter("resetItem " + name + " " + std::to_string(mode));
    std::lock_guard<std::mutex> hold(mutex_);
    (void)find(name);
    // Mode 0 sets result false and mode 1 sets it true; any other mode throws after the existence
    // check.
    if (mode != 0 && mode != 1) throw InvalidModeException(here(__LINE__));
    result = mode == 1;
    message = "Reset of " + name + " done.";
}

void FakeExpert::selfTestItem(const std::string& name, std::int32_t mode, std::string& message) {
    // message is in-out: its entry text is logged, and new text is appended even on the failure
    // path before throwing.
    enter("selfTestItem " + name + " " + std::to_string(mode) + " [" + message + "]");
    std::lock_guard<std::mutex> hold(mutex_);
    (void)find(name);
    if (mode != 0) {
        message += "Mode " + std::to_string(mode) + " is not supported. ";
        throw InvalidModeException(here(__LINE__));
    }
    message += "Self-test of " + name + " passed.";
}

void FakeExpert::selfCalibrateItem(const std::string& name, std::string& message) {
    enter("selfCalibrateItem " + name);
    std::lock_guard<std::mutex> hold(mutex_);
    (void)find(name);
    message = "Self-calibration of " + name + " complete.";
}

// Echoes every argument into the returned text; size stays -1 when no image is given.
std::string FakeExpert::firmwareOp8(const std::string& name, bool flag, std::int32_t value, const std::string& text,
                                    std::uint32_t value2, const BinaryImageHandle& image) {
    enter("firmwareOp8 " + name);
    std::int32_t size = -1;
    if (image) (void)image->GetSize(&size);
    return "op8 " + name + " flag=" + flagText(flag) + " value=" + std::to_string(value) + " text=" + text +
           " value2=" + std::to_string(value2) + " size=" + std::to_string(size);
}

void FakeExpert::updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                         const std::string& text2, const BinaryImageHandle& image, bool& result) {
    // The image size is read before enter so it appears in the journal line.
    std::int32_t size = -1;
    if (image) (void)image->GetSize(&size);
    enter("updateFirmwareFromImage " + name + " " + text + " " + flagText(flag) + " " + text2 + " size=" +
          std::to_string(size));
    result = flag;
}

void FakeExpert::firmwareOp5(const std::string& name, const std::string& text, bool flag, const std::string& text2,
                             bool& result) {
    enter("firmwareOp5 " + name + " " + text + " " + flagText(flag) + " " + text2);
    result = flag;
}

void FakeExpert::firmwareOp6(const std::string& name, const std::string& text) {
    enter("firmwareOp6 " + name + " " + text);
}

void FakeExpert::getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                                   std::string& message) {
    // first and second are logged as passed in; first is then set to 1 and second is left
    // unchanged.
    enter("getFirmwareStatus " + name + " " + std::to_string(first) + " " + std::to_string(second));
    first = 1;
    message = "No firmware update in progress.";
}

void FakeExpert::validateCreateItem(const PropertyBagHandle& request, PropertyTagSet& invalidTags,
                                    std::string& message) {
    enter("validateCreateItem");
    std::string name;
    if (request->HasTag(kTagName) == S_OK) name = request.getString(kTagName);
    std::lock_guard<std::mutex> hold(mutex_);
    // A missing, empty or already used name flags kTagName; otherwise invalidTags and message stay
    // as passed.
    if (name.empty() || items_.count(name) != 0) {
        invalidTags.insert(kTagName);
        message = "A new item needs a name that is not in use.";
    }
}

PropertyBagHandle FakeExpert::createItem(const PropertyBagHandle& request, std::string& message) {
    enter("createItem");
    if (request->HasTag(kTagName) != S_OK) throw ValidationValueException(here(__LINE__));
    const std::string name = request.getString(kTagName);
    if (name.empty()) throw ValidationValueException(here(__LINE__));
    // The new bag gets only the name tag, unlike the seeded items.
    PropertyBagHandle bag = PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance());
    bag.setString(kTagName, name);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Collision is checked again under the lock at insert time, so a name taken after
        // validateCreateItem still ends in NameCollisionException.
        if (items_.count(name) != 0) throw NameCollisionException(here(__LINE__));
        items_.emplace(name, bag);
    }
    if (sink_ != nullptr) sink_->notify(kNotifyItemsAdded, name);
    message = "Created " + name + ".";
    return bag;
}

void FakeExpert::deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) {
    enter("deleteItem " + name + " " + std::to_string(mode));
    {
        std::lock_guard<std::mutex> hold(mutex_);
        (void)find(name);
        // A nonzero mode throws after the existence check and before anything is erased.
        if (mode != 0) throw InvalidModeException(here(__LINE__));
        items_.erase(name);
    }
    if (sink_ != nullptr) sink_->notify(kNotifyItemsRemoved, name);
    result = false;
    message = "Deleted " + name + ".";
}

void FakeExpert::getExportableTags(const std::string& name, PropertyTagSet& tags) {
    enter("getExportableTags " + name);
    PropertyBagHandle bag;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        bag = find(name);
    }
    IkzSysEnumPropertyTag* all = nullptr;
    (void)bag->EnumTags(&all);
    // Lists every tag of the stored bag except the name.
    for (TagIterator it(all), end; it != end; ++it)
        if (*it != kTagName) tags.insert(*it);
    if (all != nullptr) all->Release();
}

void FakeExpert::importItemList(const PropertyBagHandle&, std::string&, TextList&, std::int32_t&) {
    enter("importItemList");
    // Always fails after logging, so tests can check how the host handles an unimplemented call.
    throw NotImplException(here(__LINE__));
}

// Must be called inside a catch handler: the bare throw rethrows the active exception, and with
// none active std::terminate is called. Only qverr::ExceptionBase is translated, and any other
// exception propagates out of this function. The message uses the locale last stored by setLocale.
HRESULT FakeExpert::translateError(std::string* message) {
    try {
        throw;
    } catch (const qverr::ExceptionBase& e) {
        std::uint32_t locale = 0;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            locale = locale_;
        }
        if (message != nullptr) *message = describe(e.code(), locale);
        return hresultOfStatus(e.code());
    }
}

std::string FakeExpert::firmwareQuery(const std::string& name, bool flag, std::int32_t value) {
    enter("firmwareQuery " + name + " " + flagText(flag) + " " + std::to_string(value));
    // Like importItemList, this always throws after logging its arguments.
    throw NotImplException(here(__LINE__));
}

}  // namespace vudevicpp
