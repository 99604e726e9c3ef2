// The process-wide calibration record registry, shared by the sources of
// this library only.
#ifndef TESHDATASERVER_SRC_PROCESSREGISTRY_H
#define TESHDATASERVER_SRC_PROCESSREGISTRY_H

#include <teshdataserver/ConfigDataUtilities.h>

#include <cstdint>
#include <optional>

namespace TeshDataServer {
namespace detail {

// The registry, built once while the library loads (or on first use, should
// another load-time initialiser come first). Never throws.
const ConfigDataClassMapping& processRegistry() noexcept;

// Runs `build` to fill `mapping` and catches whatever it throws: the library
// must not throw out of its load-time initialisation, which would end the
// host process. Returns 0 on success; on failure the code of the error
// (-52000 for an allocation failure), with `mapping` replaced by a registry
// without entries, and the failure printed.
using RegistryBuilder = void (*)(std::optional<ConfigDataClassMapping>& mapping);
std::int32_t buildRegistry(std::optional<ConfigDataClassMapping>& mapping, RegistryBuilder build) noexcept;

}  // namespace detail
}  // namespace TeshDataServer

#endif
