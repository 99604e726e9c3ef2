// Small C-style services of the platform layer: a recursive
// priority-inheritance mutex behind an opaque handle, a bounded text append
// and a status-reporting heap allocation.
#ifndef QVAPAL_QUARKS_H
#define QVAPAL_QUARKS_H

#include <qvapal/status.h>

#include <cstddef>

namespace qvapal {
namespace quarks {

struct tMutexBlock;
// Null means no mutex.
using tMutexHandle = tMutexBlock*;

// Creates a recursive mutex with priority inheritance. With an error in
// the status, or on failure (-52003), the handle becomes null.
void createMutex(tMutexHandle& handle, tStatus& status) noexcept;
// Destroys and frees a non-null handle's mutex; the handle variable itself
// is left as it was.
void destroyMutex(tMutexHandle handle) noexcept;
void lockMutex(tMutexHandle handle) noexcept;
void unlockMutex(tMutexHandle handle) noexcept;

// Appends `text` after the NUL-terminated content of `buffer`, cut so that
// the result stays NUL-terminated within `bufferSize` bytes (cutting is no
// error). Nothing happens for a null buffer or text, or when the first
// `bufferSize` bytes hold no NUL. The status is not touched.
void appendString(char* buffer, const char* text, std::size_t bufferSize, tStatus& status) noexcept;

// At least one byte is allocated; null without allocating when the status
// holds an error; -52000 and null on exhaustion. Release with deallocate.
void* allocate(std::size_t size, tStatus& status) noexcept;
// The size is ignored.
void deallocate(void* pointer, std::size_t size) noexcept;

}  // namespace quarks
}  // namespace qvapal

#endif
