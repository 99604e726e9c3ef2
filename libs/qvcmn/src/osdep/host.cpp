/*
 * Host-name, interface-index and hostent helpers over POSIX calls. makeHostEntry builds a
 * single-address IPv4 hostent whose every piece comes from allocate, so freeHostEntry can release
 * it piece by piece, even when the entry is only partly built.
 */
#include <qvcmn/osdep/host.h>

#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::cmn::osdep {

WideString getHostName(bool)
{
    char buffer[256];
    // If gethostname fails, the name "localhost" is returned.
    if (gethostname(buffer, sizeof buffer) != 0) return WideString(L"localhost");
    buffer[sizeof buffer - 1] = '\0';  // a cut name need not be terminated
    return WideString(static_cast<const char*>(buffer));
}

bool interfaceIndex(const NarrowString& name, std::uint32_t& index)
{
    const unsigned found = if_nametoindex(name.c_str());
    if (found == 0) return false;
    index = found;
    return true;
}

hostent* makeHostEntry(const char* name, std::uint32_t address)
{
    auto* entry = static_cast<hostent*>(allocate(sizeof(hostent)));
    // Zeroing first lets freeHostEntry release a half-built entry, because every pointer not yet
    // set is null.
    std::memset(entry, 0, sizeof *entry);
    try {
        const std::size_t length = std::strlen(name);
        entry->h_name = static_cast<char*>(allocate(length + 1));
        std::memcpy(entry->h_name, name, length + 1);
        entry->h_aliases = static_cast<char**>(allocate(sizeof(char*)));
        entry->h_aliases[0] = nullptr;
        entry->h_addrtype = AF_INET;
        entry->h_length = 4;
        entry->h_addr_list = static_cast<char**>(allocate(2 * sizeof(char*)));
        // Both slots are nulled before the address is allocated, so the free loop stops correctly
        // if that allocation throws.
        entry->h_addr_list[0] = nullptr;
        entry->h_addr_list[1] = nullptr;
        entry->h_addr_list[0] = static_cast<char*>(allocate(4));
        // The four bytes of address are copied as given, so the caller supplies them in network
        // order; HostInfo passes htonl(INADDR_LOOPBACK).
        std::memcpy(entry->h_addr_list[0], &address, 4);
    } catch (...) {
        freeHostEntry(entry);
        throw;
    }
    return entry;
}

void freeHostEntry(hostent* entry) noexcept
{
    if (entry == nullptr) return;
    deallocate(entry->h_name);
    if (entry->h_aliases != nullptr)
        for (char** alias = entry->h_aliases; *alias != nullptr; ++alias) deallocate(*alias);
    deallocate(entry->h_aliases);
    if (entry->h_addr_list != nullptr)
        for (char** address = entry->h_addr_list; *address != nullptr; ++address) deallocate(*address);
    deallocate(entry->h_addr_list);
    deallocate(entry);
}

}  // namespace qv::cmn::osdep
