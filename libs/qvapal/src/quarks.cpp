/*
 * C-library allocation and bounded appending for the quarks interface; allocate reports a
 * memory-full code through the status, and deallocate ignores the size it is given.
 */
#include <qvapal/quarks.h>

#include <cstdlib>
#include <cstring>

#include "sites.h"

namespace qvapal {
namespace quarks {

void appendString(char* buffer, const char* text, std::size_t bufferSize, tStatus& /*status*/) noexcept {
    if (buffer == nullptr || text == nullptr) return;
    // A buffer with no NUL within bufferSize is left untouched; otherwise the text is cut to fit,
    // keeping one byte for the terminator.
    const void* nul = std::memchr(buffer, '\0', bufferSize);
    if (nul == nullptr) return;
    const std::size_t used = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
    const std::size_t room = bufferSize - used - 1;
    std::size_t n = 0;
    while (n < room && text[n] != '\0') ++n;
    std::memmove(buffer + used, text, n);
    buffer[used + n] = '\0';
}

void* allocate(std::size_t size, tStatus& status) noexcept {
    if (status.isFatal()) return nullptr;
    // A zero-size request asks for one byte, so a success is never confused with failure.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        status.setCode(qvapalerr_memoryFull, kComponentName, sites::kMemory, sites::kAllocateLine);
    }
    return p;
}

void deallocate(void* pointer, std::size_t /*size*/) noexcept { std::free(pointer); }

}  // namespace quarks
}  // namespace qvapal
