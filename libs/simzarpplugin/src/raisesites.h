// The fixed raise sites of the plug-in's catching operations.
#ifndef SIMZARPPLUGIN_RAISESITES_H
#define SIMZARPPLUGIN_RAISESITES_H

#include <simzarpplugin/exceptionmapping.h>

namespace simZARPplugin {
namespace sites {

constexpr RaiseSite kListDevices{"SimDeviceList", 41};
constexpr RaiseSite kMakeDevice{"SimDeviceList", 49};
constexpr RaiseSite kRegisterCallback{"SimDeviceList", 79};
constexpr RaiseSite kSetAlias{"SimDevice", 78};
constexpr RaiseSite kOpenSession{"SimDevice", 98};
constexpr RaiseSite kSessionKind{"SimDevice", 100};
constexpr RaiseSite kOpenTraditionalSession{"SimFpgaSession", 54};
constexpr RaiseSite kClone{"SimFpgaSession", 66};
constexpr RaiseSite kPoolAllocation{"SimFpgaSession", 629};
constexpr RaiseSite kStringAttribute{"SimTraditionalFpgaSession", 87};

}  // namespace sites

// Raises `code` at `site` under the status precedence rule.
inline void raiseAt(nQVAPALS100::tStatus& status, std::int64_t code, const RaiseSite& site) noexcept {
    status.setCode(code, qvapal::kComponentName, site.unit, site.line);
}

}  // namespace simZARPplugin

#endif
