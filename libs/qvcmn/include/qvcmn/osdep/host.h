// Host names, network-interface indexes and host entries.
#pragma once

#include <cstdint>
#include <netdb.h>

#include <qvcmn/memory.h>
#include <qvcmn/string.h>

namespace qv::cmn::osdep {

// gethostname converted from the locale's code set, or "localhost" when it
// fails. The flag has no effect on this platform.
WideString getHostName(bool flag = false);

// if_nametoindex: true and the index when the interface exists.
bool interfaceIndex(const NarrowString& name, std::uint32_t& index);

// A host entry for name with one IPv4 address (4 bytes in network order, as
// in in_addr.s_addr); freed with freeHostEntry. Throws std::bad_alloc.
hostent* makeHostEntry(const char* name, std::uint32_t address);
void freeHostEntry(hostent* entry) noexcept;

// Socket-layer initialisation; nothing to do on this platform.
class SocketInit : private Noncopyable {
public:
    SocketInit() = default;
    ~SocketInit() = default;
};

}  // namespace qv::cmn::osdep
