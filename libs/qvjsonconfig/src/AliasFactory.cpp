#include <qverr/exception.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AliasUniquifier.h>
#include <qvjsonconfig/ConfigurationHelper.h>

#include <boost/lexical_cast.hpp>
#include <vector>

#include "pxiLocation.h"

namespace qvjsonconfig {

namespace {

std::vector<std::string> aliasesTaken(const ConfigurationData& data) {
    return collectAttributeValues("alias", kStoredAttributes, data);
}

}  // namespace

// ---- SimpleAliasFactory ------------------------------------------------------------

std::string SimpleAliasFactory::makeAlias(const DeviceIteratorInterface&,
                                          const ConfigurationData& data) const {
    return nextFreeAlias(data);
}

std::string SimpleAliasFactory::nextFreeAlias(const ConfigurationData& data) const {
    // While a configuration loads, its index answers without a scan.
    if (AliasIndex* index = data.aliasIndex()) {
        if (std::optional<std::string> alias = index->firstFreeNumbered(baseName_)) return *alias;
    }
    const std::vector<std::string> taken = aliasesTaken(data);
    // At most taken.size() candidates can be taken, so this ends.
    for (unsigned int n = 1;; ++n) {
        std::string candidate = baseName_ + boost::lexical_cast<std::string>(n);
        if (!containsNoCase(candidate, taken)) return candidate;
    }
}

// ---- PXIAliasFactory ------------------------------------------------------------

std::string PXIAliasFactory::makeAlias(const DeviceIteratorInterface& device,
                                       const ConfigurationData& data) const {
    if (library_ != nullptr) {
        const qvqpxi::DeviceAddress address = detail::pciAddress(device);
        detail::PXILocation location{-1, -1};
        bool located = false;
        try {
            const qvqpxi::Session session(detail::kPXISessionValue, *library_);
            location = detail::queryPXILocation(session, address);
            located = true;
        } catch (const qverr::ExceptionBase&) {
            // Not in a chassis, or no answer from the library: numbered alias.
        }
        if (located && location.chassis >= 1 && location.slot >= 1) {
            return makePXIAlias(PXIChassisNumber(location.chassis), PXISlotNumber(location.slot), data);
        }
    }
    return fallback_.nextFreeAlias(data);
}

std::string PXIAliasFactory::makePXIAlias(PXIChassisNumber chassis, PXISlotNumber slot,
                                          const ConfigurationData& data) {
    const std::string name = "PXI" + boost::lexical_cast<std::string>(chassis.value()) + "Slot" +
                             boost::lexical_cast<std::string>(slot.value());
    const std::vector<std::string> taken = aliasesTaken(data);
    if (!containsNoCase(name, taken)) return name;
    // Aliases are told apart case-blind, so the numbered candidate is too:
    // with "pxi1slot2_1" taken, "PXI1Slot2_1" would collide.
    return makeUnique(AliasSet(taken.begin(), taken.end()), appendUniquifier(name));
}

}  // namespace qvjsonconfig
