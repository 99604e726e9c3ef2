/*
 * Decides whether a device may be added to or removed from the configuration data, and raises a
 * status-carrying exception when it may not. `check` runs every add test in a fixed order and
 * reports the first one that fails. `canAdd` and `add` share `check`: `canAdd` turns the result
 * into a bool, while `add` maps each refusal to its own error code and source site. `canRemove`
 * and `remove` follow the same query/throw pairing for removal.
 */
#include <qverr/exception.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonconfig/SimplePolicy.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include "raise.h"

namespace qvjsonconfig {

namespace {

using detail::kComponent;

constexpr const char kSimplePolicySource[] =
    "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/SimplePolicy.cpp";

constexpr std::int32_t kObjectNameCollision = qvapalerr_objectNameCollision;

const qverr::SourceLocation kTokenTaken = {kSimplePolicySource, 57, kComponent,
                                           "qvapalerr_objectNameCollision"};
const qverr::SourceLocation kAliasTaken = {kSimplePolicySource, 60, kComponent,
                                           qvkzl::names::kErrorAliasCollision};
const qverr::SourceLocation kNotSimulated = {kSimplePolicySource, 63, kComponent,
                                             qvkzl::names::kErrorCannotAddNonSimulatedDevice};
const qverr::SourceLocation kNotAccessible = {kSimplePolicySource, 66, kComponent,
                                              qvkzl::names::kErrorDevCannotBeAccessed};
const qverr::SourceLocation kPresentDevice = {kSimplePolicySource, 92, kComponent,
                                              qvkzl::names::kErrorCannotRemovePresentDevice};

// Raises `code` at `site` with the translator block and, when `usage` is
// given, one string usage; throws it.
[[noreturn]] void throwRefusal(std::int32_t code, const qverr::SourceLocation& site,
                               const char* usage = nullptr, const std::string& value = std::string()) {
    // The translator data, and the optional string usage, are attached only when `setCodeAt`
    // returns true. Otherwise the exception is thrown with just what `setCodeAt` left in its
    // status.
    qverr::Exception error;
    if (error.status().setCodeAt(code, site)) {
        qvkzl::OrderedDataBuilder builder(error.status(), qvkzl::kTranslatorName);
        if (usage != nullptr) builder.addStringUsage(usage, value.c_str());
    }
    throw error;
}

bool boolMember(const cJSON* object, const char* name) {
    return qvjsonlh::getBool(qvjsonlh::getMember(object, name));
}

}  // namespace

// The order decides which refusal is reported. For example, a device whose token is taken and
// which is also not simulated yields `tokenTaken`. The alias is read only when the alias check is
// on, so otherwise `alias` stays empty.
SimplePolicy::Reason SimplePolicy::check(const std::string& token, const cJSON* stored, const cJSON* runtime,
                                         const ConfigurationData& data, std::string& alias) const {
    if (hasToken(token, data)) return Reason::tokenTaken;
    if (!boolMember(stored, "simulated")) return Reason::notSimulated;
    if (!boolMember(runtime, "is_present")) return Reason::notAccessible;
    // The alias check runs only when this member is exactly 1; any other value skips it.
    if (checkAliasCollision_ == 1) {
        alias = qvjsonlh::getString(qvjsonlh::getMember(stored, "alias"));
        if (aliasInUse(alias, data)) return Reason::aliasTaken;
    }
    return Reason::allowed;
}

bool SimplePolicy::canAdd(const std::string& token, const cJSON* stored, const cJSON* runtime,
                          const ConfigurationData& data) const {
    std::string alias;
    return check(token, stored, runtime, data, alias) == Reason::allowed;
}

void SimplePolicy::add(const std::string& token, const cJSON* stored, const cJSON* runtime,
                       const ConfigurationData& data) const {
    std::string alias;
    // The alias that `check` filled in is used only for the `aliasTaken` refusal, where it becomes
    // the duplicate-alias usage value.
    switch (check(token, stored, runtime, data, alias)) {
        case Reason::allowed:
            return;
        case Reason::tokenTaken:
            detail::throwWithToken(kObjectNameCollision, kTokenTaken, token);
        case Reason::aliasTaken:
            throwRefusal(qvkzl::kErrorAliasCollision, kAliasTaken, qvkzl::kUsageTypeDuplicateAlias, alias);
        case Reason::notSimulated:
            throwRefusal(qvkzl::kErrorCannotAddNonSimulatedDevice, kNotSimulated);
        case Reason::notAccessible:
            throwRefusal(qvkzl::kErrorDevCannotBeAccessed, kNotAccessible);
    }
}

bool SimplePolicy::canRemove(const DeviceEntry& entry) const {
    // A device that is not present may always be removed, and a present device only if it is
    // simulated. So present and not simulated is the one refused case.
    if (!getEntryBool(entry, "is_present", kRuntimeAttributes)) return true;
    return getEntryBool(entry, "simulated", kStoredAttributes);
}

void SimplePolicy::remove(const DeviceEntry& entry) const {
    if (!canRemove(entry)) throwRefusal(qvkzl::kErrorCannotRemovePresentDevice, kPresentDevice);
}

bool SimplePolicy::aliasInUse(const std::string& alias, const ConfigurationData& data) {
    // The alias is compared against the alias values collected from the stored attributes of the
    // entries in `data`.
    return containsNoCase(alias, collectAttributeValues("alias", kStoredAttributes, data));
}

}  // namespace qvjsonconfig
