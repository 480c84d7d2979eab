/*
 * Makes one pass over the system's interface entries, keeping the address with the lowest index so
 * far.
 */
#include "platform/adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Platform
{
std::optional<HardwareAddress> GetFirstAdapterAddress()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return std::nullopt;

    std::optional<HardwareAddress> first;
    int firstIndex = INT_MAX;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
    {
        // An interface has an entry for each of its addresses, and `ifa_addr` may be null; only
        // the AF_PACKET entry holds the hardware address.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Starting from INT_MAX, the first match is taken; indexes 3, 2, 5 then leave 2. The
        // length check keeps the copy below within six bytes.
        if (link->sll_halen != sizeof(HardwareAddress) || link->sll_ifindex >= firstIndex)
            continue;
        first.emplace();
        std::memcpy(first->data(), link->sll_addr, first->size());
        firstIndex = link->sll_ifindex;
    }
    freeifaddrs(interfaces);
    return first;
}
} // namespace Platform
