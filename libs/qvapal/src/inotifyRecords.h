// Walking the records of one inotify read.
#ifndef QVAPAL_SRC_INOTIFYRECORDS_H
#define QVAPAL_SRC_INOTIFYRECORDS_H

#include <sys/inotify.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvapal {
namespace detail {

constexpr std::size_t kInotifyHeader = 16;
static_assert(sizeof(inotify_event) == kInotifyHeader, "inotify record header is 16 bytes");

struct tInotifyRecord {
    int wd;
    std::uint32_t mask;
    const char* name;        // not necessarily NUL-terminated
    std::size_t nameLength;  // up to the first NUL within the record
};

// Calls visit(record) for each record that lies wholly inside the buffer;
// a record whose stated name length runs past the end ends the walk.
template <typename Visit>
void walkInotifyRecords(const char* buffer, std::size_t size, Visit&& visit) {
    std::size_t offset = 0;
    while (size - offset >= kInotifyHeader) {
        inotify_event header;
        std::memcpy(&header, buffer + offset, kInotifyHeader);
        if (header.len > size - offset - kInotifyHeader) return;
        const char* name = buffer + offset + kInotifyHeader;
        std::size_t nameLength = 0;
        while (nameLength < header.len && name[nameLength] != '\0') ++nameLength;
        visit(tInotifyRecord{header.wd, header.mask, name, nameLength});
        offset += kInotifyHeader + header.len;
    }
}

}  // namespace detail
}  // namespace qvapal

#endif
