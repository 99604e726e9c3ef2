// Raw storage for the translator's strings. Never throws: a failed request
// returns null and the caller reports -52000 through raiseMemoryFull, whose
// raise site names this allocator.
#ifndef QVHTL_ERR_ALLOCATOR_H
#define QVHTL_ERR_ALLOCATOR_H

#include <qverr/status.h>

#include <cstddef>

namespace qvhtl {
namespace err {

struct Allocator {
    // `bytes` of storage, or null (also for 0 bytes).
    static char* allocate(std::size_t bytes) noexcept;
    static void release(char* block) noexcept;
    // Offers -52000 "qvapalerr_memoryFull" at the allocator's raise site.
    static void raiseMemoryFull(qverr::Status& status) noexcept;
};

}  // namespace err
}  // namespace qvhtl

#endif
