// Calibration records as a device's flash hands them over: each entry of a
// partition directory made into the typed record of the class its group
// names (createConfigData) and parsed by that record class.
//
// The first input byte selects the form of the rest:
//   below 0xF0  one record's bytes, of the registered class picked by the
//               byte (table order, wrapping around);
//   from 0xF0   a whole partition, every entry taken under its group's name.
// For every record: the copying creator leaves the entry as it was, the
// stored bytes come back unchanged until a parse succeeds, a failed parse
// leaves them so (and fails again the same way), a raw-byte class never
// parses, and a parsed record written out parses again (made by the creator
// from loose bytes) to the very same bytes. Only a record that newer
// software wrote may refuse to be written.
#include <caldatac/partition.h>
#include <teshdataserver/ConfigDataRegistrationTable.h>
#include <teshdataserver/ConfigDataUtilities.h>

#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qvkzl/errors.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using TeshDataServer::ConfigData;
using TeshDataServer::ConfigDataClassMapping;
using TeshDataServer::ConfigDataUtilities;

#define FUZZ_RECORDS_NAME(row, name, type, recordClass) name,
#define FUZZ_RECORDS_SKIP(row, type, recordClass)
const char* const kNames[] = {TESHDATASERVER_REGISTRATION_TABLE(FUZZ_RECORDS_NAME, FUZZ_RECORDS_SKIP)};
#undef FUZZ_RECORDS_NAME
#undef FUZZ_RECORDS_SKIP
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

void check(bool condition, const char* what, const std::string& className) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\n", className.c_str(), what);
    std::abort();
}

std::string serialized(const ConfigData& record) {
    qvapal::tBasicString out;
    record.serialize(out);
    return std::string(out.c_str(), out.length());
}

// Takes one directory entry through its class; `entry` gives its bytes up.
void checkEntry(const std::string& className, CalDataC::ConfigData& entry) {
    static const ConfigDataUtilities utilities;
    // A registry of the same table, for the creators the lookups do not offer.
    static const ConfigDataClassMapping registry;
    const std::string stored(entry.bytes.c_str(), entry.bytes.length());
    const ConfigDataClassMapping::NameEntry* registration = registry.findName(className);
    if (registration != nullptr) {
        const CalDataC::ConfigData& unchanged = entry;
        const std::shared_ptr<ConfigData> copied = registration->creator->create(unchanged);
        check(serialized(*copied) == stored && entry.bytes.view() == stored, "the copying creator changed bytes",
              className);
    }
    const std::shared_ptr<ConfigData> record = utilities.createConfigData(className, entry, false);
    check((record != nullptr) == (registration != nullptr), "the registries disagree on a name", className);
    if (!record) return;  // not a registered name: the entry stays as it was
    check(entry.bytes.empty(), "the record did not take the entry's bytes", className);
    check(!record->isDeserialized() && serialized(*record) == stored, "stored bytes changed before parsing",
          className);

    bool parsed = false;
    std::int32_t firstCode = 0;
    try {
        record->deserialize();
        parsed = true;
    } catch (const qverr::Exception& error) {
        firstCode = error.status().code;
    }
    if (!parsed) {
        check(!record->isDeserialized() && serialized(*record) == stored, "a failed parse lost the stored bytes",
              className);
        try {
            record->deserialize();
            check(false, "a second parse of the same bytes succeeded", className);
        } catch (const qverr::Exception& error) {
            check(error.status().code == firstCode, "a second parse failed differently", className);
        }
        return;
    }
    check(!record->keepsRawBytes(), "a raw-byte record parsed", className);
    check(record->storedBytes().empty(), "a parsed record kept its stored bytes", className);

    // A record that newer software wrote is read but never written over.
    std::string once;
    try {
        once = serialized(*record);
    } catch (const qverr::Exception& error) {
        check(error.status().code == qvkzl::kErrorCalDataRevisionTooNew, "a parsed record cannot be written",
              className);
        return;
    }
    const std::shared_ptr<ConfigData> again =
        registration->creator->create(TeshDataServer::UidKey::fromUid(entry.uid), entry.dataInstance, once.data(),
                                      once.size());
    check(again->type == record->type, "the two creators disagree on the type", className);
    try {
        again->deserialize();
    } catch (const qverr::Exception& error) {
        std::fprintf(stderr, "%s: written bytes do not parse again: %s\n", className.c_str(), error.what());
        std::abort();
    }
    check(serialized(*again) == once, "serialise, parse, serialise changed the bytes", className);
}

void checkRecord(std::size_t row, const std::uint8_t* data, std::size_t size) {
    CalDataC::ConfigData entry;
    entry.bytes.assign(reinterpret_cast<const char*>(data), size);
    if (entry.bytes.allocationFailed()) return;
    entry.uid = CalDataC::Uid(0x1234, 1);
    entry.dataInstance = 2;
    checkEntry(kNames[row % kNameCount], entry);
}

void checkPartition(const std::uint8_t* data, std::size_t size) {
    CalDataC::Partition partition;
    qvapal::tStatus status;
    tDataReader reader(data, size);
    partition.readFields(reader, status);
    if (status.code != 0) return;
    for (CalDataC::ConfigDataGroupElement& group : partition.groups) {
        const std::string className(group.className.c_str(), group.className.length());
        for (CalDataC::ConfigData& entry : group.entries) checkEntry(className, entry);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const ConfigDataClassMapping::LoadReport report = ConfigDataClassMapping::processRegistryReport();
    if (report.code != 0 || report.names != kNameCount) {
        std::fprintf(stderr, "the record registry did not load (%d, %zu names)\n", report.code, report.names);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] < 0xF0) {
        checkRecord(data[0], data + 1, size - 1);
    } else {
        checkPartition(data + 1, size - 1);
    }
    return 0;
}
