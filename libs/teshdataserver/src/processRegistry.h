// The process-wide calibration record registry, shared by the sources of
// this library only.
#ifndef TESHDATASERVER_SRC_PROCESSREGISTRY_H
#define TESHDATASERVER_SRC_PROCESSREGISTRY_H

#include <teshdataserver/ConfigDataUtilities.h>

namespace TeshDataServer {
namespace detail {

// The registry, built once while the library loads (or on first use, should
// another load-time initialiser come first). Never throws.
const ConfigDataClassMapping& processRegistry() noexcept;

}  // namespace detail
}  // namespace TeshDataServer

#endif
