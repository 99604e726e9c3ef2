// Small stateless helpers around simulated radio heads and RF switches:
// the two creatable models, name lookup in a configuration, the default
// alias of a new simulated accessory, and the accessories that depend on a
// device.
#ifndef ORVELEXPERT_SIMULATEDACCESSORIES_H
#define ORVELEXPERT_SIMULATEDACCESSORIES_H

#include <qvjsonconfig/SynchronizedConfiguration.h>

#include <cstdint>
#include <set>
#include <string>

namespace OrvelVudEVIExpert {

// Whether the text is the simulated radio-head (RF-switch) model, compared
// without regard to case.
bool isSimulatedRadioHeadModel(const std::string& model);
bool isSimulatedRfSwitchModel(const std::string& model);

// Whether `name` is the token of an entry (byte for byte); false for "".
bool isNameInSimulatedConfiguration(const std::string& name,
                                    const qvjsonconfig::SynchronizedConfigurationInterface& configuration);

// The alias of a new simulated accessory created without a name: "rf<port>"
// for a head; for a switch the alias of its parent head in `configuration`
// (the head configuration) followed by "switch<port>"; "" for other models.
std::string makeSimulatedAccessoryName(const std::string& model, std::int32_t port, const std::string& parentName,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& configuration);

// Fills `tokens` with the entries of `model`'s simulated-accessory file
// whose stored "parentItemName" is `parentName`; true when there is one.
// A null or unknown model opens no file and gives false. A file that cannot
// be opened or created raises its exception.
bool loadSimulatedAccessories(const std::string& parentName, const char* model, std::set<std::string>& tokens);

}  // namespace OrvelVudEVIExpert

#endif
