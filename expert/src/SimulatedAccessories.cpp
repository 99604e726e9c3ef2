/*
 * Provides helpers for simulated accessories. They recognise the two simulated models, derive an
 * accessory's name from its port and its parent's alias, check a name against a configuration, and
 * collect the entries whose stored parent matches a given name. Name checks read from the data
 * returned by copyData. Loading opens the model's own configuration file through
 * SimAccessoryConfiguration.
 */
#include <orvelexpert/SimAccessoryConfiguration.h>
#include <orvelexpert/SimulatedAccessories.h>

#include <qvcmn/unicode.h>
#include <qvjsonlh/cJSONUtils.h>

#include <cstring>

namespace OrvelVudEVIExpert {

bool isSimulatedRadioHeadModel(const std::string& model) {
    // This comparison ignores case, while loadSimulatedAccessories compares case-sensitively.
    return qv::cmn::compareUtf8NoCase(model, kSimulatedHeadModel) == 0;
}

bool isSimulatedRfSwitchModel(const std::string& model) {
    return qv::cmn::compareUtf8NoCase(model, kSimulatedSwitchModel) == 0;
}

bool isNameInSimulatedConfiguration(const std::string& name,
                                    const qvjsonconfig::SynchronizedConfigurationInterface& configuration) {
    // An empty name is reported as absent without reading the configuration.
    if (name.empty()) return false;
    const auto data = configuration.copyData();
    return data->findEntry(name) != nullptr;
}

std::string makeSimulatedAccessoryName(const std::string& model, std::int32_t port, const std::string& parentName,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& configuration) {
    const std::string number = std::to_string(port);
    // Example: the head model on port 3 gives "rf3". The switch model on port 2 gives "Aswitch2"
    // when the parent's stored alias is "A", or "switch2" when the parent has no entry. Any other
    // model gives an empty name.
    if (isSimulatedRadioHeadModel(model)) return "rf" + number;
    if (!isSimulatedRfSwitchModel(model)) return std::string();
    std::string alias;
    const auto data = configuration.copyData();
    if (const qvjsonconfig::DeviceEntry* parent = data->findEntry(parentName)) {
        alias = qvjsonconfig::getEntryString(*parent, "alias", qvjsonconfig::kStoredAttributes);
    }
    return alias + "switch" + number;
}

bool loadSimulatedAccessories(const std::string& parentName, const char* model, std::set<std::string>& tokens) {
    // Cleared first, so a false return always leaves the set empty.
    tokens.clear();
    // Only the two simulated models have a file; any other text names none.
    if (model == nullptr || (std::strcmp(model, kSimulatedHeadModel) != 0 &&
                             std::strcmp(model, kSimulatedSwitchModel) != 0)) {
        return false;
    }
    const auto view = SimAccessoryConfiguration::open(model, nullptr);
    for (const auto& entry : view->data().entries()) {
        const cJSON* stored = entry.second->attributes(qvjsonconfig::kStoredAttributes);
        const cJSON* parent = cJSON_GetObjectItemCaseSensitive(stored, "parentItemName");
        // Entries whose stored parentItemName is missing or not a string are skipped.
        if (cJSON_IsString(parent) && parentName == parent->valuestring) tokens.insert(entry.first);
    }
    return !tokens.empty();
}

}  // namespace OrvelVudEVIExpert
