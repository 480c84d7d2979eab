#pragma once

#include "platform/sockets.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ranges>
#include <utility>

/// What the local peers of one listener may hold of it, so that a process that opens connections and says nothing
/// cannot take the descriptors that every other process needs: connections in all and per process, the process known
/// from the peer's credentials, and a time by which a new connection must have said who it is.
namespace Platform::PeerBounds
{
using Clock = std::chrono::steady_clock;

inline constexpr size_t k_maxPeers = 64;
inline constexpr size_t k_maxPeersPerProcess = 8;
inline constexpr auto k_greetingTimeout = std::chrono::seconds(5);
/// New connections that a listener takes in one pass of its loop, so that however fast they come, the peers it holds
/// are served between passes.
inline constexpr int k_acceptsPerPass = 8;

/// Who is at the other end of an accepted connection, and by when it must have greeted.
struct Admission
{
    /// 0 if not known.
    int process = 0;
    Clock::time_point deadline;

    bool IsOverdue(Clock::time_point now) const { return now >= deadline; }
};

inline Admission Admit(const NativeSocket& connection)
{
    return {connection.GetPeerProcess(), Clock::now() + k_greetingTimeout};
}

/// Whether a listener that holds `peers` has room for another connection from `process`; one from a process not
/// known counts toward the total alone. `processOf` gives the process of a peer held.
template <std::ranges::sized_range Peers, class Projection>
bool HasRoomFor(const Peers& peers, int process, Projection processOf)
{
    const auto sameProcess = std::ranges::count(peers, process, processOf);
    return std::ranges::size(peers) < k_maxPeers && (process == 0 || size_t(sameProcess) < k_maxPeersPerProcess);
}
/// Hands `take` each connection waiting on `listener`, but no more than `most` nor `k_acceptsPerPass`: the rest wait
/// for the next pass.
template <class Take>
void AcceptSome(NativeSocket& listener, Take take, size_t most = k_acceptsPerPass)
{
    for (size_t accepted = 0; accepted < std::min(most, size_t(k_acceptsPerPass)); ++accepted)
    {
        NativeSocket connection;
        if (!listener.Accept(connection))
            return;
        take(std::move(connection));
    }
}
} // namespace Platform::PeerBounds
