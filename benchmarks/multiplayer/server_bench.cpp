/*
 * Times the tick of a `ServerSession` that runs in one process with 31 simulated clients, which
 * talk to it over loopback UDP. An iteration ticks the server, waits until half of the 20 ms
 * period is over, lets the clients drain their sockets and send one update apiece, then waits for
 * the period's end. What they send is therefore waiting for the next tick. A client learns its
 * slot from the snapshots and acknowledges them in the header of its next update.
 */
#include "multiplayer/serversession.h"
#include "statesync/istateprocessor.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Multiplayer;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr uint32_t k_loopback = 0x7F000001;
constexpr uint16_t k_port = 27080;
constexpr int k_clientCount = 31;
constexpr std::chrono::milliseconds k_tick{20};

/// A user in a headset, as the server sees one: it acknowledges snapshots, and sends its name and its poses.
class SimulatedClient
{
public:
    void Exchange(bool isMoving, std::mt19937& random)
    {
        uint8_t bytes[s_maxPacketSize];
        Platform::Endpoint from;
        while (const auto result = m_socket.ReceiveFrom(bytes, from))
        {
            const Network::Packet packet(bytes, static_cast<uint16_t>(result.bytes));
            auto datagram = ParseDatagram(packet);
            if (!datagram || datagram->header.type != StateSnapshot || datagram->header.groupID != 0)
                continue;

            // The slot leads the snapshot's body. Until a first snapshot has come, updates go out
            // under slot 0.
            m_slot = TakeWord(datagram->body).value();
            m_received.Record(datagram->header.sequence);
            ++snapshots;
        }

        std::string entries = Pack(IStateProcessor::UserNames, m_slot, std::string("A microscopist"));
        if (isMoving)
            entries += Pack(IStateProcessor::HeadTransform, m_slot, RandomPose(random),
                            IStateProcessor::HandleTransforms, m_slot, RandomPose(random), RandomPose(random));

        UDPPacketHeader header{.sequence = m_sequence++, .type = StateUpdate};
        // Must come before `MakeDatagram`, which turns the header into bytes: a later stamp would
        // not be sent.
        m_received.Stamp(header);
        m_socket.SendTo(MakeDatagram(header, entries).GetBytes(), {k_loopback, k_port});
    }

    size_t snapshots = 0;

private:
    static glm::mat4 RandomPose(std::mt19937& random)
    {
        glm::mat4 pose(1.f);
        // Fills the upper three rows, column by column: element 7 lands in column 2, row 1. The
        // bottom row stays 0, 0, 0, 1.
        for (int element = 0; element < 12; ++element)
            pose[element / 3][element % 3] = std::uniform_real_distribution(-1.f, 1.f)(random);
        return pose;
    }

    UDPSocket m_socket{0};
    uint32_t m_slot = 0;
    uint32_t m_sequence = 0;
    ReceivedSequences m_received;
};

/// One tick of a server whose slots are all taken, at its real pace. It must stay under 20 ms.
void FullServerTick(benchmark::State& state)
{
    ServerSession server;
    if (!server.Open("benchmark", k_port))
        return state.SkipWithError("The UDP port is in use");

    std::vector<SimulatedClient> clients(k_clientCount);
    std::mt19937 random;
    std::chrono::duration<double> worst{};
    for ([[maybe_unused]] auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        server.Tick(0.02f, 0);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        // The sleeps and the clients' work stay out of the reported time.
        state.SetIterationTime(elapsed.count());
        worst = std::max(worst, elapsed);

        std::this_thread::sleep_until(start + k_tick / 2);
        for (int i = 0; i < k_clientCount; ++i)
            clients[i].Exchange(i < state.range(0), random);
        std::this_thread::sleep_until(start + k_tick);
    }

    state.counters["worst_ms"] = 1000 * worst.count();
    state.counters["clients"] = static_cast<double>(server.GetClientInfo().size());
    // Divided by the iterations: 150 snapshots in 150 ticks read as 1.
    state.counters["snapshots_per_tick"] = {static_cast<double>(clients.back().snapshots),
                                            benchmark::Counter::kAvgIterations};
}
} // namespace

BENCHMARK(FullServerTick)
    ->ArgName("moving")
    ->Arg(3)
    ->Arg(k_clientCount)
    ->Iterations(150)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
