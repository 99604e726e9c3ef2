// Gives a device of a configuration a new alias.
//
//     SimpleRenamer renamer(configuration.data());
//     DeviceEntry* moved = renamer.rename(token, "Bench3", true);
//     configuration.save();
//
// The new alias must pass the name rules (qvcheckname::checkNameDefault
// without spaces). When another device holds it (compared case-blind), the
// rename is refused with qvkzl::kErrorAliasCollision, or, when asked to
// resolve the collision, that device is given a numbered alias of its own
// first ("Dev2" -> "Dev2_1", or "Dev2_2" when "Dev2_1" is taken too) and is
// returned so that the caller can report it. Renaming a device to its own
// alias in another letter case only changes the case.
//
// A refused rename (invalid name, unknown token, collision, an entry
// without an "alias" member) throws and leaves the data as it was. The
// renamer does not save.
#ifndef QVJSONCONFIG_SIMPLERENAMER_H
#define QVJSONCONFIG_SIMPLERENAMER_H

#include <qvjsonconfig/ConfigurationData.h>

#include <string>

namespace qvjsonconfig {

class SimpleRenamer {
  public:
    // `data` is not owned and must outlive the renamer.
    explicit SimpleRenamer(ConfigurationData& data) noexcept : data_(data) {}

    // Sets the stored "alias" of the device `token` to `newAlias` (UTF-8).
    // Returns the entry that had to give up the alias, or null.
    DeviceEntry* rename(const std::string& token, const char* newAlias, bool resolveCollision);

  private:
    ConfigurationData& data_;
};

}  // namespace qvjsonconfig

#endif
