// The calibration record registry and its creators.
//
// A calibration partition groups its entries under stored class names
// ("Calibration Info.dqclass" and so on). The registry maps each stored
// class name to its record type number and to a creator that turns an entry
// into the typed record `CalDataStructWrapper<T>` of its record class T, and
// maps each record class to its type number. The process-wide registry is
// filled once while the library loads, from ConfigDataRegistrationTable.h,
// and only read afterwards, so every lookup may run on any thread without a
// lock.
//
// Names are matched as whole byte strings: case, blanks and the ".dqclass"
// ending all count.
//
// Errors (qverr::Exception, kErrorSoftwareFault, component
// "qvorvelvudeviexpert", translator "kzlator_qvOrvelVudEVIExpert", one
// elaboration, then "kUsageTypeValue" = the class name asked for):
//   ConfigDataUtilities line 343  registerClass: name already registered
//                                 "duplicate class name"
//   ConfigDataUtilities line 353  registerClass: record class already
//                                 registered "duplicate class name"
//   ConfigDataUtilities line 368  getConfigDataType: unregistered name
//                                 "could not find class name"
//   ConfigDataUtilities line 436  createConfigData: unregistered name
//                                 "could not find class name"
//   ConfigDataMapping line 20     configDataTypeOf: record class not in the
//                                 type map "could not find config data type"
//                                 (no usage element)
#ifndef TESHDATASERVER_CONFIGDATAUTILITIES_H
#define TESHDATASERVER_CONFIGDATAUTILITIES_H

#include <caldatac/partition.h>
#include <teshdataserver/CalDataStructWrapper.h>
#include <teshdataserver/ConfigData.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace TeshDataServer {

class ConfigDataClassMapping {
public:
    // Builds the typed record of one record class. Creators hold no state;
    // the registry owns them.
    class iConfigDataCreator {
    public:
        virtual ~iConfigDataCreator() = default;

        // Copying form: the record gets a copy of the entry's bytes; the
        // entry is not changed.
        virtual std::shared_ptr<ConfigData> create(const CalDataC::ConfigData& entry) const = 0;
        // Take-over form: the record takes the entry's bytes over and the
        // entry is left with an empty byte string (also its
        // allocation-failed flag moves into the record). On failure the
        // entry keeps its bytes.
        virtual std::shared_ptr<ConfigData> create(CalDataC::ConfigData& entry) const = 0;
        // Loose-argument form: the key is `uid` unchanged (reserved byte
        // included) with an empty descriptor; the bytes are copied
        // (`bytes` is not read when `count` is 0).
        virtual std::shared_ptr<ConfigData> create(UidKey uid, std::uint8_t dataInstance, const char* bytes,
                                                   std::size_t count) const = 0;

    protected:
        iConfigDataCreator() = default;
        iConfigDataCreator(const iConfigDataCreator&) = default;
        iConfigDataCreator& operator=(const iConfigDataCreator&) = default;
    };

    // The creator of record class T. Every record it returns is the only
    // owner of a new CalDataStructWrapper<T> (one allocation for the record
    // and its shared counts) with key, data instance and bytes from the
    // entry or the arguments, priority 0, not parsed, and the type number
    // the process-wide registry holds for T. The copying forms throw -52000
    // when the copy of the bytes cannot be allocated, instead of handing out
    // a record without its bytes.
    template <class T>
    class ConfigDataCreator final : public iConfigDataCreator {
    public:
        std::shared_ptr<ConfigData> create(const CalDataC::ConfigData& entry) const override;
        std::shared_ptr<ConfigData> create(CalDataC::ConfigData& entry) const override;
        std::shared_ptr<ConfigData> create(UidKey uid, std::uint8_t dataInstance, const char* bytes,
                                           std::size_t count) const override;
    };

    // One stored class name's registration.
    struct NameEntry {
        ConfigDataType type;
        std::unique_ptr<const iConfigDataCreator> creator;  // never null
    };

    // A registry without entries.
    struct Empty {};

    // The registry of every row of ConfigDataRegistrationTable.h, in table
    // order. Throws what registration throws (a repeated name or class, an
    // allocation failure); nothing is left behind then.
    ConfigDataClassMapping();
    explicit ConfigDataClassMapping(Empty) noexcept;
    virtual ~ConfigDataClassMapping();

    ConfigDataClassMapping(const ConfigDataClassMapping&) = delete;
    ConfigDataClassMapping& operator=(const ConfigDataClassMapping&) = delete;

    // Registers `className` with `type` and a new creator for T, and T with
    // `type`. A name already present raises line 343 and keeps the first
    // entry (the new creator is destroyed); a record class already present
    // raises line 353, leaving the new name registered.
    template <class T>
    void registerClass(const std::string& className, ConfigDataType type);

    // Offers T -> `type` to the type map alone; a class already present
    // keeps its first number and nothing is reported.
    void registerTypeOnly(std::type_index recordClass, ConfigDataType type);

    // The entry of `className`, or null. Allocates nothing.
    const NameEntry* findName(const std::string& className) const noexcept;
    // The type number of a record class, or null.
    const ConfigDataType* findType(std::type_index recordClass) const noexcept;

    std::size_t nameCount() const noexcept { return names_.size(); }
    std::size_t typeCount() const noexcept { return types_.size(); }

    // The type number that the process-wide registry holds for a record
    // class; a class it does not hold raises ConfigDataMapping line 20.
    static ConfigDataType configDataTypeOf(std::type_index recordClass);

    // How the process-wide registry loaded. Loading never throws into the
    // library's load-time initialisation: a failure (which the tests of the
    // registration table rule out) leaves the registry without entries and
    // its code in `code`.
    struct LoadReport {
        std::int32_t code;  // 0 when every row was registered
        std::size_t names;
        std::size_t types;
    };
    static LoadReport processRegistryReport() noexcept;

private:
    [[noreturn]] static void throwDuplicateName(const std::string& className);
    [[noreturn]] static void throwDuplicateClass(const std::string& className);

    // Declared in this order so that the type map goes first on destruction.
    std::unordered_map<std::string, NameEntry> names_;
    std::unordered_map<std::type_index, ConfigDataType> types_;
};

// The lookups by stored class name over the process-wide registry. Create
// one where needed; all objects give the same answers.
class ConfigDataUtilities {
public:
    ConfigDataUtilities() = default;
    virtual ~ConfigDataUtilities();

    // The type number of `className`. Unregistered: 0, or with
    // `throwIfMissing` the error of line 368. Allocates nothing on success.
    ConfigDataType getConfigDataType(const std::string& className, bool throwIfMissing) const;

    // The typed record of `entry`, made by the take-over creator of
    // `className`: the entry's bytes move into the record. Unregistered: an
    // empty pointer with `entry` untouched, or with `throwIfMissing` the
    // error of line 436. What the creator throws passes on unchanged.
    std::shared_ptr<ConfigData> createConfigData(const std::string& className, CalDataC::ConfigData& entry,
                                                 bool throwIfMissing) const;
};

// ---------------------------------------------------------------------------
// Template definitions.

namespace detail {

// Throws -52000 when a record's copy of its stored bytes failed.
void requireStoredBytes(const ConfigData& record);

}  // namespace detail

template <class T>
void ConfigDataClassMapping::registerClass(const std::string& className, ConfigDataType type) {
    // The creator exists before the name is looked up, so that a failed
    // allocation leaves the maps as they were.
    std::unique_ptr<const iConfigDataCreator> creator(new ConfigDataCreator<T>());
    // When the name is present already the offered entry is dropped, and
    // its creator with it; the entry in the map stays as it was.
    const bool added = names_.try_emplace(className, NameEntry{type, std::move(creator)}).second;
    if (!added) throwDuplicateName(className);
    if (!types_.emplace(std::type_index(typeid(T)), type).second) throwDuplicateClass(className);
}

template <class T>
std::shared_ptr<ConfigData> ConfigDataClassMapping::ConfigDataCreator<T>::create(
    const CalDataC::ConfigData& entry) const {
    const ConfigDataType type = configDataTypeOf(std::type_index(typeid(T)));
    auto record = std::make_shared<CalDataStructWrapper<T>>(type, ConfigDataKey(UidKey::fromUid(entry.uid)),
                                                            entry.dataInstance, entry.bytes.c_str(),
                                                            entry.bytes.length());
    detail::requireStoredBytes(*record);
    return record;
}

template <class T>
std::shared_ptr<ConfigData> ConfigDataClassMapping::ConfigDataCreator<T>::create(CalDataC::ConfigData& entry) const {
    const ConfigDataType type = configDataTypeOf(std::type_index(typeid(T)));
    return std::make_shared<CalDataStructWrapper<T>>(type, ConfigDataKey(UidKey::fromUid(entry.uid)),
                                                     entry.dataInstance, entry.bytes);
}

template <class T>
std::shared_ptr<ConfigData> ConfigDataClassMapping::ConfigDataCreator<T>::create(UidKey uid,
                                                                                std::uint8_t dataInstance,
                                                                                const char* bytes,
                                                                                std::size_t count) const {
    const ConfigDataType type = configDataTypeOf(std::type_index(typeid(T)));
    auto record = std::make_shared<CalDataStructWrapper<T>>(type, ConfigDataKey(uid), dataInstance, bytes, count);
    detail::requireStoredBytes(*record);
    return record;
}

}  // namespace TeshDataServer

#endif
