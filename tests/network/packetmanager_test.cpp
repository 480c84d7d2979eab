/*
 * Exercises address parsing and the UDP and TCP packet managers over real loopback sockets. The
 * managers send and receive in the background, so the tests queue packets, then poll for received
 * chunks with a time limit and compare the collected bytes. TCP is treated as a byte stream: what
 * arrives need not keep the boundaries of the packets sent. The TCP tests share a listening server
 * and a client that each test connects itself, which lets some of them queue data before anybody
 * is connected.
 */
#include "network/tcppacketmanager.h"
#include "network/udppacketmanager.h"
#include "support/base/logcapture.h"

#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <utility>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t k_loopback = 0x7F000001;

// The length is held in 16 bits, so a text may have at most 65535 bytes; the large tests cut their
// data into pieces of 32768.
Network::Packet PacketOf(std::string_view text) { return {text.data(), static_cast<uint16_t>(text.size())}; }

// Polls up to 10,000 times with a sleep of 1 ms, so for ten seconds or somewhat more. If nothing
// came by then, the packet popped from the empty queue has length 0, which callers read as a
// timeout.
Network::Packet Await(PacketManager& manager)
{
    for (int i = 0; i < 10'000 && manager.GetReceivedCount() == 0; ++i)
        std::this_thread::sleep_for(1ms);
    return manager.PopReceived();
}

std::string AwaitBytes(PacketManager& manager, size_t count)
{
    std::string bytes;
    // The count is tested before waiting, so no time is lost once enough has arrived. The result
    // can be shorter than asked for after a timeout, and longer if the last chunk brings more.
    for (Network::Packet chunk; bytes.size() < count && (chunk = Await(manager)).length > 0;)
    {
        EXPECT_LE(chunk.length, 1400);
        bytes.append(chunk.GetBytes().begin(), chunk.GetBytes().end());
    }
    return bytes;
}

struct TCP : testing::Test
{
    void SetUp() override
    {
        // Keep-alive bytes would otherwise mix with what the server receives; the one test about
        // them turns them on again.
        client.SetKeepAliveSuspended(true);
        ASSERT_TRUE(server.Listen());
    }

    // Port 0 lets the system choose a free port, which the tests then ask the server for.
    TCPPacketManager server{0};
    TCPPacketManager client{0, 0};
};
} // namespace

TEST(Addresses, ConvertBothWays)
{
    std::string text = "192.168.1.20";
    // The first part lands in the highest byte: 192, 168, 1 and 20 are C0, A8, 01 and 14. The text
    // is changed by the call and keeps only what follows the last dot taken off.
    EXPECT_EQ(str2ip(text), 0xC0A80114);
    EXPECT_EQ(text, "20");
    EXPECT_EQ(ip2str(0xFFA80114), "255.168.1.20");
}

/// Four parts are read, each with its dot, and taken off the text; where the dots run out the last part is read again.
/// Each part is read as the C library's decimal conversion reads it, blanks, sign and trailing text included; only a
/// part that is no number, or one that keeping its low 8 bits would turn into another, is refused.
TEST(Addresses, DottedTextIsReadPartByPartAndOnlyAPartThatWouldChangeIsRefused)
{
    struct Case
    {
        std::string text;
        std::optional<uint32_t> address;
        std::string rest; ///< What `str2ip` leaves of the text it reads, refused or not.
    };
    const Case cases[] = {
        {"192.168.1.20", 0xC0A80114, "20"},
        {"10.0.0.5", 0x0A000005, "5"},
        {"1.2.3", 0x01020303, "3"},
        {"10.0.1", 0x0A000101, "1"},
        {"7", 0x07070707, "7"},
        {"0.0.0.0", 0, "0"},
        {"255.255.255.255", 0xFFFFFFFF, "255"},
        {"1.2.3.4.5", 0x01020304, "5"},
        {"010.0.0.1", 0x0A000001, "1"},
        {"10.0.0.1\n", 0x0A000001, "1\n"},
        {"10.0.0.1\r\n", 0x0A000001, "1\r\n"},
        {" 10.0.0.1 ", 0x0A000001, "1 "},
        {"\t10. 0.\v0.\f1", 0x0A000001, "\f1"},
        {"+10.0.0.+1", 0x0A000001, "+1"},
        {"-0.0.0.1", 0x00000001, "1"},
        {"10.0.0.1x", 0x0A000001, "1x"},
        {"10.0.0.1:27028", 0x0A000001, "1:27028"},
        {"10a.0.0.1", 0x0A000001, "1"},
        {"1.2.3.256", std::nullopt, "256"},
        {"300.1.1.1", std::nullopt, "1"},
        {"4294967297.1.1.1", std::nullopt, "1"},
        {"1.-2.3.4", std::nullopt, "4"},
        {"300.x.3", std::nullopt, "3"},
        {"1.2.3.x", std::nullopt, "x"},
        {"1.2. .4", std::nullopt, "4"},
        {"1.2.+.4", std::nullopt, "4"},
        {"1..2.3", std::nullopt, "3"},
        {"1.2.3.", std::nullopt, ""},
        {"example.org", std::nullopt, "org"},
        {"", std::nullopt, ""},
    };
    for (const Case& row : cases)
    {
        const LogCapture log;
        std::string text = row.text;
        EXPECT_EQ(str2ip(text), row.address.value_or(0)) << '"' << row.text << '"';
        EXPECT_EQ(text, row.rest) << '"' << row.text << '"';
        EXPECT_EQ(log.Count("Not an IPv4 address: \"" + row.text + '"'), row.address ? 0u : 1u)
            << '"' << row.text << '"';
    }
}

/// What a peer answers must be an address as it stands, for a mistyped one would lead to another host.
TEST(Addresses, OnlyFourNumbersFrom0To255AreAnAddressOfAPeer)
{
    const std::pair<std::string, std::optional<uint32_t>> cases[] = {
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"10.0.1.200", 0x0A0001C8},
        {"999.999.1.1", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"1..2.3", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"1.-2.3.4", std::nullopt},
        {"01.2.3.4", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"4294967297.1.1.1", std::nullopt},
        {"example.org", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(ParseIPv4(text), address) << '"' << text << '"';
}

TEST(UDP, UnboundManagerHearsTheReplyToItsFirstDatagram)
{
    UDPPacketManager a(0), b(0);
    a.Start();
    b.Start();
    EXPECT_EQ(a.PopReceived().length, 0);

    Network::Packet packet = PacketOf("ping");
    packet.SetAddress(9, k_loopback);
    // An unbound socket gets its local port with its first send, so GetPort is read only after
    // WaitUntilSent. Whether anything listens on port 9 does not matter.
    a.Send(packet);
    a.WaitUntilSent();
    packet.SetAddress(a.GetPort(), k_loopback);
    b.Send(packet);

    const Network::Packet received = Await(a);
    EXPECT_EQ(received.port, b.GetPort());
    // The received packet carries its sender's address and port, so sending it unchanged is a
    // reply to b.
    a.Send(received);
    EXPECT_EQ(AwaitBytes(b, 4), "ping");
}

TEST_F(TCP, EverythingQueuedBeforeTheConnectionArrivesInOrder)
{
    // Far more than the system buffers, so that sends are partial.
    std::string sent(16 << 20, '\0');
    // The generator has its default seed, so each run sends the same 16 MiB in 512 packets, and
    // lost or swapped pieces show up in the comparison.
    std::ranges::generate(sent, std::minstd_rand());
    for (size_t start = 0; start < sent.size(); start += 32768)
        server.Send(PacketOf(std::string_view(sent).substr(start, 32768)));

    ASSERT_TRUE(client.Connect(k_loopback, server.GetPort()));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 16 MiB strings.
    EXPECT_TRUE(AwaitBytes(client, sent.size()) == sent);
}

TEST_F(TCP, ConnectFailsWhenRefusedOrOutOfLocalPorts)
{
    const uint16_t port = server.GetPort();
    // The local port range holds a single port, the one the server already occupies, so no port is
    // left to connect from. The second attempt fails because nobody listens any more.
    EXPECT_FALSE(TCPPacketManager(port, port).Connect(k_loopback, port));
    server.Close();
    EXPECT_FALSE(client.Connect(k_loopback, port));
}

TEST_F(TCP, ClientKeepsAliveAndComesBackAfterBeingDropped)
{
    client.SetKeepAliveSuspended(false);
    ASSERT_TRUE(client.Connect(k_loopback, server.GetPort()));
    EXPECT_EQ(AwaitBytes(server, 8), std::string(8, '\0'));

    server.DropConnections();
    Network::Packet chunk;
    // Chunks of the dropped connection may still be queued, so they are skipped until one marks
    // the start of a new stream. A timeout ends the loop with length 0 and fails the check below.
    while ((chunk = Await(server)).length > 0 && !chunk.startsStream)
        ;
    EXPECT_TRUE(chunk.startsStream);
}

TEST_F(TCP, ClosingDoesNotWaitForAPeerThatHasStoppedReading)
{
    TCPSocket deaf;
    ASSERT_TRUE(deaf.Connect({k_loopback, server.GetPort()}, 0, 0));
    const Network::Packet packet = PacketOf(std::string(32768, 'x'));
    for (int i = 0; i < 4096; ++i)
        server.Send(packet);

    // Once the socket is readable, sending has begun. Nothing is ever read from it, so the 128 MiB
    // queued cannot drain, and closing has to discard the rest.
    const Platform::SocketWatch readable[] = {{.socket = &deaf.GetHandle()}};
    ASSERT_TRUE(Platform::SocketWaiter().Wait(readable, 10s));
    server.Close();
    EXPECT_EQ(server.GetUnsentCount(), 0u);
}

TEST_F(TCP, OnlyTheNewestOfTheLatestMessagesWaitsAndOtherPacketsKeepTheirOrder)
{
    server.Send(PacketOf("A"));
    server.SendLatest({PacketOf("1a"), PacketOf("1b")});
    server.Send(PacketOf("B"));
    server.SendLatest({PacketOf("2a"), PacketOf("2b")});
    server.Send(PacketOf("C"));

    ASSERT_TRUE(client.Connect(k_loopback, server.GetPort()));
    // The second message replaces the first but keeps its own place in the queue, after B, so
    // "1a1b" never appears and 7 bytes arrive.
    EXPECT_EQ(AwaitBytes(client, 7), "AB2a2bC");
}

TEST_F(TCP, APeerThatDoesNotReadIsOwedOnlyTheNewestLatestMessageAndTheOneItHasBegun)
{
    constexpr size_t k_imageBytes = 32 << 20, k_chunkBytes = 32768;
    const Network::Packet chunk = PacketOf(std::string(k_chunkBytes, 'i'));
    const std::vector<Network::Packet> image(k_imageBytes / k_chunkBytes, chunk);

    for (int i = 0; i < 50; ++i)
        server.SendLatest(image);
    // Each image is 1024 packets, 32 MiB together. Without a connection none has been begun, so of
    // the 50 only the newest is still owed.
    EXPECT_EQ(server.GetUnsentBytes(), k_imageBytes) << "with nobody connected";

    TCPSocket deaf;
    ASSERT_TRUE(deaf.Connect({k_loopback, server.GetPort()}, 0, 0));
    const Platform::SocketWatch readable[] = {{.socket = &deaf.GetHandle()}};
    ASSERT_TRUE(Platform::SocketWaiter().Wait(readable, 10s));
    for (int i = 0; i < 50; ++i)
    {
        server.SendLatest(image);
        // Transiently also the one that the worker is taking in hand.
        ASSERT_LE(server.GetUnsentBytes(), 4 * k_imageBytes);
    }
}
