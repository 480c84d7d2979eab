/*
 * Turns the world state into one numbered snapshot per tick and queues it for the clients,
 * followed by the voices. Each client gets a delta against the snapshot it last acknowledged, if
 * that is recent enough to be in the history, and the whole state otherwise. Clients with the same
 * base share one payload, and the payloads are encoded in parallel. The history pointers that
 * serve as keys and bases hold only until the history changes, which is why the new snapshot is
 * added after the sending.
 */
#include "multiplayer/statedistributor.h"

#include "network/packetmanager.h"
#include "statesync/istateprocessor.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"

#include <atomic>
#include <functional>
#include <latch>

using StateSync::WorldState;

namespace Multiplayer
{
namespace
{
constexpr uint32_t k_maxBaseAge = 31;

// About three ticks of a full session. A network that falls further behind loses the voices, then the snapshots,
// instead of filling the memory with datagrams that would come too late anyway.
constexpr size_t k_maxBacklogForAudio = 10'000;
constexpr size_t k_maxBacklogForSnapshots = 20'000;

/// Runs the jobs, which must not throw, on the calling thread and on whichever workers are free. It waits only for jobs
/// that have begun, so a pool that is busy with a conversion, or is shutting down, cannot hold it up.
void RunWithHelpers(std::vector<std::function<void()>> jobs)
{
    struct Batch
    {
        // The latch counts the member, not the parameter that has been moved from, so jobs must
        // stay declared before done.
        explicit Batch(std::vector<std::function<void()>> all) : jobs(std::move(all)), done(std::ssize(jobs)) {}

        std::vector<std::function<void()>> jobs;
        std::atomic<size_t> next = 0;
        std::latch done;
    };

    // Shared because a helper may start only after this function has returned. It then finds no
    // job left and ends, but it still reads the counter and the size of the list.
    const auto batch = std::make_shared<Batch>(std::move(jobs));
    const std::function<void()> work = [batch] {
        // The atomic increment gives each index to exactly one thread.
        for (size_t job = batch->next++; job < batch->jobs.size(); job = batch->next++)
        {
            batch->jobs[job]();
            batch->done.count_down();
        }
    };

    // The calling thread is one of the helpers counted here, so the loop starts at 1. If
    // hardware_concurrency returns 0, nothing is pushed and the caller does all the jobs.
    const size_t helpers = std::min<size_t>(batch->jobs.size(), std::thread::hardware_concurrency());
    for (size_t i = 1; i < helpers; ++i)
        TaskManager::GetInstance().PushTask(work);
    work();
    // Helpers may still be inside jobs they have taken, and those jobs can refer to the caller's
    // local variables.
    batch->done.wait();
}

void Send(std::vector<Network::Packet> group, const ConnectedClient& client, PacketManager& udp)
{
    for (Network::Packet& datagram : group)
    {
        datagram.SetAddress(client.port, client.address);
        udp.Send(std::move(datagram));
    }
}

void SendAudio(const WorldState& world, uint32_t speaker, const ClientTable& clients, uint32_t clientSlots,
               PacketManager& udp)
{
    const Records::AudioBuffer audio = world.GetAudio(speaker);
    const std::string lead = Pack(IStateProcessor::UserAudioBuffer, speaker);
    const std::string payload = Pack(audio.timestamp, uint32_t{sizeof audio.buffer})
                                    .append(reinterpret_cast<const char*>(audio.buffer), sizeof audio.buffer);
    // The speaker is not left out: every client in the table is sent the voice.
    for (const auto& [key, client] : clients)
        Send(MakeGroup(client.MakeHeader(StateUpdate, clientSlots), lead, payload), client, udp);
}
} // namespace

void StateDistributor::Distribute(WorldState& world, ClientTable& clients, uint32_t clientSlots, PacketManager& udp)
{
    // Both values must be set before the snapshot copies the bytes, or the image would carry those
    // of the tick before.
    world.Values().snapshotNumber = m_snapshotNumber;
    world.Values().userCount = static_cast<uint32_t>(clients.size());
    Snapshot snapshot{m_snapshotNumber, std::string(world.m_values.GetView()), Pack(world.m_buffer)};

    // Measured once, before this tick adds anything, so the snapshots queued below do not count
    // against the voices. With a backlog of 15,000 the snapshots go out and the voices do not.
    const size_t backlog = udp.GetUnsentCount();
    if (backlog <= k_maxBacklogForSnapshots)
    {
        const auto payloads = EncodeForEachBase(snapshot, clients);
        for (auto& [key, client] : clients)
            SendClientState(client, payloads.at(FindBase(client)), clientSlots, udp);
    }
    if (backlog <= k_maxBacklogForAudio)
    {
        SendAudio(world, 0, clients, clientSlots, udp);
        for (const auto& [key, speaker] : clients)
            SendAudio(world, speaker.slot, clients, clientSlots, udp);
    }

    ++m_snapshotNumber;
    // Stored even when the backlog has kept it from being sent: FindBase computes positions from
    // numbers and needs a history without gaps.
    m_history.push_back(std::move(snapshot));
    if (m_history.size() > k_ackWindow)
        m_history.pop_front();
}

const Snapshot* StateDistributor::FindBase(const ConnectedClient& client) const
{
    // If the current number is 40 and the client acknowledged 37, the age is 3, and the third
    // entry from the end is 37, since the last one is 39. A number ahead of the current one wraps
    // to a huge age and is refused. Snapshot 0 is never a base, because 0 in a payload means that
    // the parts are whole.
    const uint32_t age = m_snapshotNumber - client.acknowledgedSnapshot;
    if (client.acknowledgedSnapshot == 0 || age == 0 || age > k_maxBaseAge || age > m_history.size())
        return nullptr;
    return &m_history[m_history.size() - age];
}

// Most clients have acknowledged one of the same two or three snapshots, and share the encoding.
std::map<const Snapshot*, SnapshotPayload> StateDistributor::EncodeForEachBase(const Snapshot& snapshot,
                                                                               const ClientTable& clients) const
{
    std::map<const Snapshot*, SnapshotPayload> payloads;
    // Clients without a base share the null key, which yields the whole snapshot.
    for (const auto& [key, client] : clients)
        payloads.try_emplace(FindBase(client));

    std::vector<std::function<void()>> jobs;
    // All keys are in place before the first job runs, and a map does not move its elements, so
    // each job can write to its own entry without a lock.
    for (auto& entry : payloads)
        jobs.push_back([&] { entry.second = SnapshotPayload::Encode(snapshot, entry.first); });
    RunWithHelpers(std::move(jobs));
    return payloads;
}

void StateDistributor::SendClientState(ConnectedClient& client, const SnapshotPayload& payload, uint32_t clientSlots,
                                       PacketManager& udp)
{
    std::vector<Network::Packet> group =
        MakeGroup(client.MakeHeader(StateSnapshot, clientSlots), Pack(client.slot, m_snapshotNumber), payload.bytes,
                  payload.recordLengthOffset);
    if (group.empty() && !std::exchange(m_hasWarnedOfSize, true))
        QZWARNING("S: The world state has grown to %zu bytes, which is too large to be sent", payload.bytes.size());
    Send(std::move(group), client, udp);

    // Links the sequence number to the snapshot, so that an acknowledgement of the datagram can be
    // traced to the state it carried.
    client.pendingAcks.push_back({client.outgoingSequence++, m_snapshotNumber});
    if (client.pendingAcks.size() > k_ackWindow)
        client.pendingAcks.pop_front();
}
} // namespace Multiplayer
