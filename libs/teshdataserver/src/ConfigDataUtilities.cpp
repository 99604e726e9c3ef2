/*
 * Builds one process-wide mapping from the registration table and answers record-type lookups and
 * record creation from it. The mapping maps each registered class name to its type and creator,
 * and each record class to its type. A function-local static builds it once, and a namespace-scope
 * reference forces that build while the library loads. buildRegistry turns any exception from the
 * build into a status code and replaces the mapping with an empty one, so loading never throws and
 * every later lookup simply finds nothing. ConfigDataUtilities looks class names up in that
 * mapping and either returns the result or, when asked, throws a software-fault error that names
 * the class. processRegistryReport exposes the build code and the entry counts.
 */
#include <teshdataserver/ConfigDataUtilities.h>

#include <teshdataserver/ConfigDataRegistrationTable.h>

#include <qverr/exception.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>
#include <qvsdbg/qvsdbg.h>

#include <new>
#include <optional>

#include "processRegistry.h"

namespace TeshDataServer {
namespace {

// The file text and these line values go into the source location of the class-name errors thrown
// below, so changing them changes what those errors report.
constexpr const char kSourceFile[] = "DataServer/ConfigDataUtilities";
constexpr std::int32_t kDuplicateNameLine = 343;
constexpr std::int32_t kDuplicateClassLine = 353;
constexpr std::int32_t kTypeLookupLine = 368;
constexpr std::int32_t kCreateLookupLine = 436;

// These macros count the table's rows at compile time. Each registering row expands to +1 and each
// type-only row to nothing, and kTypeOnlyRows swaps the two. For example, three registering rows
// and one type-only row give 0 +1 +1 +1 = 3 and 0 +1 = 1. The counts size the reservations in the
// mapping constructor.
#define TESHDATASERVER_COUNT_ONE(...) +1
#define TESHDATASERVER_COUNT_NONE(...)
constexpr std::size_t kRegistrationRows =
    0 TESHDATASERVER_REGISTRATION_TABLE(TESHDATASERVER_COUNT_ONE, TESHDATASERVER_COUNT_NONE);
constexpr std::size_t kTypeOnlyRows =
    0 TESHDATASERVER_REGISTRATION_TABLE(TESHDATASERVER_COUNT_NONE, TESHDATASERVER_COUNT_ONE);
#undef TESHDATASERVER_COUNT_ONE
#undef TESHDATASERVER_COUNT_NONE

// Throws a software-fault exception whose status carries the elaboration and then the class name
// as a string usage. The ordered data is added only when the code could be set at the location.
// The function never returns.
[[noreturn]] void throwClassNameError(std::int32_t line, const char* elaboration, const std::string& className) {
    const qverr::SourceLocation location{kSourceFile, line, qvapal::kComponentName,
                                         qvkzl::names::kErrorSoftwareFault};
    qverr::Exception error;
    if (error.status().setCodeAt(qvkzl::kErrorSoftwareFault, location)) {
        error.status().payloadCursor(2);
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addElaboration(elaboration)
            .addStringUsage(qvkzl::kUsageTypeValue, className.c_str());
    }
    throw error;
}

// The registry of the process, from the full registration table.
class ProcessRegistry {
public:
    // buildRegistry runs the lambda, which constructs the full mapping in place. If that
    // construction throws, or leaves the optional empty, mapping_ is refilled with an empty
    // mapping and code_ keeps the failure. So after construction mapping_ always holds a value,
    // which mapping() relies on when it dereferences without a check.
    ProcessRegistry() noexcept
        : code_(detail::buildRegistry(mapping_, [](std::optional<ConfigDataClassMapping>& mapping) {
              mapping.emplace();
          })) {}

    const ConfigDataClassMapping& mapping() const noexcept { return *mapping_; }
    std::int32_t code() const noexcept { return code_; }

private:
    // This member is declared before code_, so it already exists as an empty optional when code_'s
    // initialiser hands it to buildRegistry. Reordering the two members would pass an
    // unconstructed object.
    std::optional<ConfigDataClassMapping> mapping_;
    std::int32_t code_;
};

// The static is built on the first call, and a C++ function-local static is initialised once even
// when several threads call. The load-time reference below makes that first call happen during
// static initialisation. Any earlier caller, such as another load-time initialiser, gets the same
// object.
const ProcessRegistry& loadedRegistry() noexcept {
    static const ProcessRegistry registry;
    return registry;
}

// Builds the registry while the library loads, before any thread of the
// system exists.
[[maybe_unused]] const ProcessRegistry& gRegistryAtLoad = loadedRegistry();

}  // namespace

namespace detail {

const ConfigDataClassMapping& processRegistry() noexcept { return loadedRegistry().mapping(); }

// For example, when the build throws std::bad_alloc, the code becomes kOutOfMemory, the mapping
// becomes an empty one, and an error line is printed. A zero result means the full mapping was
// built.
std::int32_t buildRegistry(std::optional<ConfigDataClassMapping>& mapping, RegistryBuilder build) noexcept {
    std::int32_t code = 0;
    try {
        build(mapping);
        // A builder that returns without filling the mapping counts as a failure too, so the
        // empty-mapping path below still runs.
        if (!mapping) code = qvkzl::kErrorSoftwareFault;
    } catch (const qverr::Exception& error) {
        // Only a negative code is kept as it is. An exception that carries 0 or a positive code
        // becomes a software fault, so a failed build never returns 0.
        code = error.code() < 0 ? error.code() : qvkzl::kErrorSoftwareFault;
    } catch (const std::bad_alloc&) {
        code = static_cast<std::int32_t>(qvapal::tStatus::kOutOfMemory);
    } catch (...) {
        code = qvkzl::kErrorSoftwareFault;
    }
    if (code != 0) {
        // Nothing half-built stays: every lookup finds nothing instead.
        mapping.reset();
        mapping.emplace(ConfigDataClassMapping::Empty{});
        // The call-site descriptor is made once, on the first failure, and is reused by the debug
        // print.
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(QVSDBG_LEVEL_ERROR, &site,
                            "calibration record registry failed to load (code %d); no record type is known",
                            static_cast<int>(code));
    }
    return code;
}

// Returns quietly unless the record's stored bytes report a failed allocation. In that case it
// raises an out-of-memory status naming this file.
void requireStoredBytes(const ConfigData& record) {
    if (!record.storedBytes().allocationFailed()) return;
    qvapal::tStatus status;
    // A copying creator could not allocate the record's copy of its bytes.
    status.setCode(qvapal::tStatus::kOutOfMemory, qvapal::kComponentName, kSourceFile, __LINE__);
    qverr::throwIfError(status);
    throw std::bad_alloc();  // only reached while another exception unwinds
}

}  // namespace detail

// ---------------------------------------------------------------------------
// ConfigDataClassMapping

ConfigDataClassMapping::ConfigDataClassMapping() {
    // Reserves room for the row counts computed above. The names only take the registering rows,
    // while the types take both kinds of row.
    names_.reserve(kRegistrationRows);
    types_.reserve(kRegistrationRows + kTypeOnlyRows);
// Each registering row adds its class name and type through registerClass, instantiated for its
// record class. Each type-only row only maps the record class's type_index to its number. Any
// throw from registration leaves the constructor and is caught by buildRegistry.
#define TESHDATASERVER_REGISTER(row, className, number, RecordClass) \
    registerClass<RecordClass>(std::string(className), ConfigDataType{number});
#define TESHDATASERVER_TYPE_ONLY(row, number, RecordClass) \
    registerTypeOnly(std::type_index(typeid(RecordClass)), ConfigDataType{number});
    TESHDATASERVER_REGISTRATION_TABLE(TESHDATASERVER_REGISTER, TESHDATASERVER_TYPE_ONLY)
#undef TESHDATASERVER_REGISTER
#undef TESHDATASERVER_TYPE_ONLY
}

// This constructor leaves the mapping without entries. buildRegistry uses it after a failure, so
// every find here returns null.
ConfigDataClassMapping::ConfigDataClassMapping(Empty) noexcept {}

ConfigDataClassMapping::~ConfigDataClassMapping() = default;

void ConfigDataClassMapping::registerTypeOnly(std::type_index recordClass, ConfigDataType type) {
    types_.emplace(recordClass, type);
}

const ConfigDataClassMapping::NameEntry* ConfigDataClassMapping::findName(
    const std::string& className) const noexcept {
    const auto found = names_.find(className);
    // The returned pointer points into the map and stays valid as long as the mapping lives. It is
    // null for an unknown name.
    return found == names_.end() ? nullptr : &found->second;
}

const ConfigDataType* ConfigDataClassMapping::findType(std::type_index recordClass) const noexcept {
    const auto found = types_.find(recordClass);
    return found == types_.end() ? nullptr : &found->second;
}

void ConfigDataClassMapping::throwDuplicateName(const std::string& className) {
    throwClassNameError(kDuplicateNameLine, "duplicate class name", className);
}

void ConfigDataClassMapping::throwDuplicateClass(const std::string& className) {
    throwClassNameError(kDuplicateClassLine, "duplicate class name", className);
}

// Reports the load code together with the counts of the mapping actually in use. After a failed
// build, those are the counts of the empty mapping.
ConfigDataClassMapping::LoadReport ConfigDataClassMapping::processRegistryReport() noexcept {
    const ProcessRegistry& registry = loadedRegistry();
    return LoadReport{registry.code(), registry.mapping().nameCount(), registry.mapping().typeCount()};
}

// ---------------------------------------------------------------------------
// ConfigDataUtilities

ConfigDataUtilities::~ConfigDataUtilities() = default;

// A known name gives its registered type. For an unknown name, the call throws when throwIfMissing
// is set and otherwise returns kNoConfigDataType.
ConfigDataType ConfigDataUtilities::getConfigDataType(const std::string& className, bool throwIfMissing) const {
    if (const auto* entry = detail::processRegistry().findName(className)) return entry->type;
    if (throwIfMissing) throwClassNameError(kTypeLookupLine, "could not find class name", className);
    return kNoConfigDataType;
}

std::shared_ptr<ConfigData> ConfigDataUtilities::createConfigData(const std::string& className,
                                                                  CalDataC::ConfigData& entry,
                                                                  bool throwIfMissing) const {
    // The found entry's creator builds the record from the given entry. An unknown name gives null
    // unless throwIfMissing asks for the error.
    if (const auto* found = detail::processRegistry().findName(className)) return found->creator->create(entry);
    if (throwIfMissing) throwClassNameError(kCreateLookupLine, "could not find class name", className);
    return nullptr;
}

}  // namespace TeshDataServer
