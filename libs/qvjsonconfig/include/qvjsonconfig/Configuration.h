// One device-configuration document bound to its locked file.
//
// Editing a configuration is one transaction:
//
//     Configuration configuration(file, &factory, provider);  // lock, load, merge, save
//     ... read or edit configuration.data() ...
//     configuration.save();                                    // written only when changed
//     // destruction unlocks
//
// Construction locks the file, reads it (an empty file stands for the
// default document), checks its version, rebuilds every entry through the
// attribute provider with the devices present now merged in, and writes the
// result back when it differs from what was read. A failed construction
// never writes the file and leaves nothing locked. A file is refused when
// it holds anything after its document or a number too large for a double
// (-52005), or a member name twice: a device token byte for byte, any other
// name ignoring ASCII case (-52013, "qvapalerr_objectNameCollision", the
// name as "kUsageTypeToken").
#ifndef QVJSONCONFIG_CONFIGURATION_H
#define QVJSONCONFIG_CONFIGURATION_H

#include <cjson/cJSON.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvjsonlh/CppJson.h>

#include <exception>
#include <string>

namespace qvjsonconfig {

// Where a configuration turned out unusable, for the debug line that reports
// it: `path`, then `syntaxPlace` (" (line L, column C)" of text that is not
// JSON, or ""), then `, device "<entry>"` unless `entry` is empty, then
// `, member "<name>"` when `error` is a qvjsonlh::MemberError naming one.
// Such a line reads "Fatal configuration error! <place>: <error.what()>".
std::string failurePlace(const std::string& path, const std::string& syntaxPlace, const std::string& entry,
                         const std::exception& error);

// Fills one device's attributes while a configuration loads.
class AttributeProviderInterface {
  public:
    virtual ~AttributeProviderInterface() = default;

    // `device`: the iterator positioned on the present device being loaded,
    // or null for a device known only from the file. `data`: the data being
    // built (it may still hold the device's previous entry). `stored` and
    // `runtime`: the device's two attribute objects, edited in place.
    // Failures are exceptions and abort the load.
    virtual void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                         cJSON* runtime) = 0;

  protected:
    AttributeProviderInterface() = default;
    AttributeProviderInterface(const AttributeProviderInterface&) = default;
    AttributeProviderInterface& operator=(const AttributeProviderInterface&) = default;
};

// Told about the data each time a configuration has written its file.
class UpdateableInterface {
  public:
    virtual ~UpdateableInterface() = default;
    virtual void update(const ConfigurationData& data) = 0;

  protected:
    UpdateableInterface() = default;
    UpdateableInterface(const UpdateableInterface&) = default;
    UpdateableInterface& operator=(const UpdateableInterface&) = default;
};

class Configuration {
  public:
    // Locks `file` and loads it with the devices `devices` yields (which may
    // be at its end at once). `file`, `provider` and `observer` are not owned;
    // `file` must outlive the configuration.
    Configuration(LockableFile& file, DeviceIteratorInterface& devices, AttributeProviderInterface& provider,
                  UpdateableInterface* observer = nullptr);
    // The same with the devices of a fresh iterator from `factory`, owned and
    // released during construction; a null factory means no present device.
    Configuration(LockableFile& file, const DeviceIteratorFactoryInterface* factory,
                  AttributeProviderInterface& provider, UpdateableInterface* observer = nullptr);
    // Unlocks the file; does not save.
    virtual ~Configuration();

    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    ConfigurationData& data() noexcept { return data_; }
    const ConfigurationData& data() const noexcept { return data_; }

    // Writes the stored document when it differs from the one last read or
    // written (deep JSON equality), then tells the observer. A failed write
    // propagates and the next save tries again.
    void save();

  private:
    void open(DeviceIteratorInterface& devices, AttributeProviderInterface& provider);
    void load(DeviceIteratorInterface& devices, AttributeProviderInterface& provider);
    // Keeps `entry` on the token of the device being loaded, and empties it
    // once all are.
    void loadEntries(cJSON* document, DeviceIteratorInterface& devices, AttributeProviderInterface& provider,
                     std::string& entry);

    ConfigurationData data_;
    LockableFile& file_;
    // What was last read or written: the tree, or (after a save) only the
    // text, parsed again should this configuration save once more.
    qvjsonlh::CppJson lastWritten_;
    std::string lastText_;
    // Reused for printing.
    std::string buffer_;
    UpdateableInterface* observer_;
};

}  // namespace qvjsonconfig

#endif
