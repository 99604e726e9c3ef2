// Raise-site file texts of the platform layer. They name the layer's own
// units, so that a status tells where in the layer it was raised.
#ifndef QVAPAL_SRC_SITES_H
#define QVAPAL_SRC_SITES_H

#include <cstdint>

namespace qvapal {
namespace sites {

constexpr const char kCppNewDelete[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/cppNewDelete";
constexpr const char kThread[] = "./dep_mirror/deps/qvapal/includes/qvapal/quarks/thread";
constexpr const char kSynchronization[] = "./dep_mirror/deps/qvapal/includes/qvapal/quarks/synchronization";
constexpr const char kTiming[] = "./dep_mirror/deps/qvapal/includes/qvapal/quarks/timing";
constexpr const char kMemory[] = "./dep_mirror/deps/qvapal/includes/qvapal/quarks/memory";

constexpr std::uint64_t kThreadAttrInitLine = 594;
constexpr std::uint64_t kThreadCreateLine = 632;
constexpr std::uint64_t kMutexCreateLine = 588;
constexpr std::uint64_t kConditionCreateLine = 1352;
constexpr std::uint64_t kAllocateLine = 393;

}  // namespace sites
}  // namespace qvapal

#endif
