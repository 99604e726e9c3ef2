/*
 * Gives the type number the process-wide registry holds for a record class. Every creator calls it
 * to stamp that number on the records it builds.
 */
#include <teshdataserver/ConfigDataUtilities.h>

#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <qvkzl/raise.h>

#include "processRegistry.h"

namespace TeshDataServer {
namespace {

constexpr const char kSourceFile[] = "DataServer/ConfigDataMapping";
constexpr std::int32_t kMissingTypeLine = 20;

}  // namespace

ConfigDataType ConfigDataClassMapping::configDataTypeOf(std::type_index recordClass) {
    if (const ConfigDataType* type = detail::processRegistry().findType(recordClass)) return *type;
    static const qverr::SourceLocation location{kSourceFile, kMissingTypeLine, qvapal::kComponentName,
                                                qvkzl::names::kErrorSoftwareFault};
    qvkzl::raiseWithElaboration(qvkzl::kErrorSoftwareFault, location, "could not find config data type");
}

}  // namespace TeshDataServer
