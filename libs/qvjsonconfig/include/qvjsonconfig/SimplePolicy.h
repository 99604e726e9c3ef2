// Whether a device entry may join or leave a configuration.
//
// Users may add only simulated devices that count as present, never under a
// token the configuration already holds and, when the policy checks
// aliases, never under an alias another device holds (case-blind). They may
// remove a device nobody sees, or a simulated one; a real device that is
// present stays.
//
// The policy only decides: after `add` or `remove` returned, the caller
// edits the data (ConfigurationData::addEntry or removeEntry) and saves the
// configuration. It never changes the data.
//
// Reasons, tested in this order for an addition; the first that applies is
// raised by `add`:
//   token taken       -52013 qvapalerr_objectNameCollision ("kUsageTypeToken")
//   not simulated     qvkzl::kErrorCannotAddNonSimulatedDevice
//   not present       qvkzl::kErrorDevCannotBeAccessed
//   alias taken       qvkzl::kErrorAliasCollision ("kUsageTypeDuplicateAlias"),
//                     only when the policy checks aliases
// A removal of a present real device raises
// qvkzl::kErrorCannotRemovePresentDevice. Members the tests need that are
// missing (-52006) or of the wrong type (-52004) are thrown by `canAdd` and
// `canRemove` as well.
#ifndef QVJSONCONFIG_SIMPLEPOLICY_H
#define QVJSONCONFIG_SIMPLEPOLICY_H

#include <cjson/cJSON.h>
#include <qvjsonconfig/ConfigurationData.h>

#include <cstdint>
#include <string>

namespace qvjsonconfig {

class PolicyInterface {
  public:
    virtual ~PolicyInterface() = default;

    // `stored` and `runtime`: the attributes of the candidate entry; `data`:
    // the data it would join.
    virtual bool canAdd(const std::string& token, const cJSON* stored, const cJSON* runtime,
                        const ConfigurationData& data) const = 0;
    // Returns when canAdd would be true; otherwise throws the reason.
    virtual void add(const std::string& token, const cJSON* stored, const cJSON* runtime,
                     const ConfigurationData& data) const = 0;
    virtual bool canRemove(const DeviceEntry& entry) const = 0;
    // Returns when canRemove would be true; otherwise throws the reason.
    virtual void remove(const DeviceEntry& entry) const = 0;

  protected:
    PolicyInterface() = default;
    PolicyInterface(const PolicyInterface&) = default;
    PolicyInterface& operator=(const PolicyInterface&) = default;
};

class SimplePolicy : public PolicyInterface {
  public:
    // The alias test runs only when checkAliasCollision is 1.
    explicit SimplePolicy(std::int32_t checkAliasCollision) noexcept
        : checkAliasCollision_(checkAliasCollision) {}

    bool canAdd(const std::string& token, const cJSON* stored, const cJSON* runtime,
                const ConfigurationData& data) const override;
    void add(const std::string& token, const cJSON* stored, const cJSON* runtime,
             const ConfigurationData& data) const override;
    // True when the entry's runtime "is_present" is false, else its stored
    // "simulated".
    bool canRemove(const DeviceEntry& entry) const override;
    // Asks canRemove (an override included) and throws when it says no.
    void remove(const DeviceEntry& entry) const override;

    // Whether some entry of the data holds `alias` as its stored "alias",
    // compared case-blind.
    static bool aliasInUse(const std::string& alias, const ConfigurationData& data);

  private:
    enum class Reason { allowed, tokenTaken, notSimulated, notAccessible, aliasTaken };

    // The first reason that forbids the addition; `alias` receives the alias
    // that was looked at.
    Reason check(const std::string& token, const cJSON* stored, const cJSON* runtime,
                 const ConfigurationData& data, std::string& alias) const;

    std::int32_t checkAliasCollision_;
};

}  // namespace qvjsonconfig

#endif
