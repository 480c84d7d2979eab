/*
 * Checks which HTTP requests ServerSecretaryRelay sends for its room operations and what it makes
 * of the replies. A test that needs a back end calls Serve, which starts a local server and writes
 * its URL to the backendURL setting; the relay finds the server through that setting. The test
 * then calls the relay and compares both the result and the request that the server noted. Since
 * the setting is shared by the whole process, a test has to set it before its first call.
 */
#include "multiplayer/serversecretaryrelay.h"

#include "configsettings/configmanager.h"
#include "statesync/stateprocessorregister.h"
#include "support/base/logcapture.h"
#include "support/data/loopbackserver.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>

namespace
{
using testing::ElementsAre;
using testing::Field;

// Owns the local back end and a relay. Part of the relay's interface is static, so some tests call
// it through the class and others through m_relay.
class RoomDirectory : public testing::Test
{
protected:
    void SetUp() override { ConfigManager::SetPersistent(false); }

    /// Answers every request with `reply`.
    void Serve(HttpReply reply)
    {
        // The handler keeps its own copy of the reply, as it runs after Serve has returned. A
        // second call replaces the server, so its list of requests starts empty and LastRequest
        // can't see older ones.
        m_backend = std::make_unique<LoopbackServer>([reply](const HttpRequest&) { return reply; });
        ConfigManager::SetStringVariable("backendURL", m_backend->GetUrl());
    }

    // Gives method and target as one string, such as "POST /serverApp/cancelScheduledRoom/k3y/".
    // At least one request must have arrived, since back() on an empty list is undefined.
    std::string LastRequest() const
    {
        const HttpRequest request = m_backend->GetRequests().back();
        return request.method + " " + request.target;
    }

    std::unique_ptr<LoopbackServer> m_backend;
    ServerSecretaryRelay m_relay;
};

TEST_F(RoomDirectory, ListsPublicRooms)
{
    Serve(HttpReply::Json(R"([{"instance_id": "i-1", "public_ip": "10.1.2.3", "region": "eu", "usercount": 4,
                                "proc_hash": "abc"}, {"instance_id": "i-2", "public_ip": "1.2.3.4", "region": "us",
                                "usercount": 0, "proc_hash": "def"}])"));
    const std::vector<ServerInfo> rooms = ServerSecretaryRelay::GetServerInfos();
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].name, "i-1");
    EXPECT_EQ(rooms[0].address, 0x0A010203u);
    EXPECT_EQ(rooms[0].region, "eu");
    EXPECT_EQ(rooms[0].userCount, 4);
    EXPECT_EQ(rooms[0].procHash, "abc");
    EXPECT_EQ(rooms[1].name, "i-2");

    const HttpRequest request = m_backend->GetRequests().at(0);
    EXPECT_EQ(request.method + " " + request.target, "POST /serverApp/prepareAndSendRooms/");
    // The body carries the processor hash of this build; the key that names it is checked on the
    // next line.
    EXPECT_EQ(request.body.find(StateProcessorRegister::GetProcessorHash()) != std::string::npos, true);
    EXPECT_THAT(request.body, testing::HasSubstr(R"("Processor hash")"));
}

// Whatever is wrong with the reply, the lists come back empty and the single room comes back as
// the "DNE" value; no exception may reach the caller.
TEST_F(RoomDirectory, GivesTheNoResultForFailuresAndWrongShapes)
{
    // In order: an empty list, an object that lacks fields, a number for a name, a list of
    // numbers, text that is no JSON, 100000 nested lists that could exhaust the stack of a
    // recursive parser, and a complete room under status 404, which has to be refused for its
    // status alone.
    const HttpReply replies[] = {
        HttpReply::Json("[]"),
        HttpReply::Json(R"({"instance_id": "i-1"})"),
        HttpReply::Json(R"([{"instance_id": 5, "public_ip": "1.2.3.4", "region": "", "usercount": 1,
                             "proc_hash": ""}])"),
        HttpReply::Json("[1, 2]"),
        HttpReply::Json("not json"),
        HttpReply::Json(std::string(100000, '[') + std::string(100000, ']')),
        HttpReply::Json(R"({"instance_id": "i-1", "public_ip": "1.2.3.4", "region": "", "usercount": 1,
                            "proc_hash": ""})",
                        404),
    };
    for (const HttpReply& reply : replies)
    {
        SCOPED_TRACE(reply.body);
        Serve(reply);
        EXPECT_TRUE(ServerSecretaryRelay::GetServerInfos().empty());
        EXPECT_TRUE(m_relay.GetPrivateRooms().empty());

        const ServerInfo room = ServerSecretaryRelay::FindPrivateRoom("abc123");
        EXPECT_EQ(room.name, "DNE");
        EXPECT_EQ(room.address, 0u);
        EXPECT_EQ(room.userCount, 0);
        // The joined string is empty only if all three parts are, so one check covers them.
        EXPECT_EQ(room.region + room.procHash + room.accessCode, "");
    }
}

TEST_F(RoomDirectory, RefusesARoomWhoseAddressIsNotAnIPv4Address)
{
    // A part above 255, a part too few, and a host name, which must be refused rather than looked
    // up.
    for (const std::string address : {"999.999.1.1", "10.0.1", "pacs.example.org"})
    {
        const std::string room = R"({"instance_id": "i-1", "public_ip": ")" + address +
                                 R"(", "region": "eu", "usercount": 1, "proc_hash": ""})";
        // A new capture for each address starts the count at zero. The list request and the single
        // request each log the refusal once, hence the 2 below.
        const LogCapture log;
        Serve(HttpReply::Json("[" + room + "]"));
        EXPECT_TRUE(ServerSecretaryRelay::GetServerInfos().empty()) << address;
        Serve(HttpReply::Json(room));
        const ServerInfo found = ServerSecretaryRelay::FindPrivateRoom("abc123");
        EXPECT_EQ(found.name + " " + std::to_string(found.address), "DNE 0") << address;
        EXPECT_EQ(log.Count("the address \"" + address + "\", which is not an IPv4 address"), 2u) << address;
    }
}

// With an empty URL each call has to give its failure value at once, but GetAccessCode still makes
// a code of six characters without the list of codes in use.
TEST_F(RoomDirectory, SendsNothingWithoutABackEnd)
{
    ConfigManager::SetStringVariable("backendURL", "");
    EXPECT_TRUE(ServerSecretaryRelay::GetServerInfos().empty());
    EXPECT_EQ(ServerSecretaryRelay::FindPrivateRoom("abc123").name, "DNE");
    EXPECT_FALSE(ServerSecretaryRelay::checkValidRoomHash("True"));
    EXPECT_FALSE(ServerSecretaryRelay::DeleteScheduledRoom("abc123"));
    EXPECT_FALSE(m_relay.SchedulePrivateInstance({}));
    EXPECT_TRUE(m_relay.GetPrivateRooms().empty());
    EXPECT_EQ(m_relay.GetAccessCode().size(), 6u);
}

TEST_F(RoomDirectory, TakesTheBackEndAddressWithOrWithoutAFinalSlash)
{
    Serve(HttpReply::Json("[]"));
    for (const char* slashes : {"", "/", "//"})
    {
        // With two slashes the setting ends in "//", yet the target must still begin with a single
        // one.
        ConfigManager::SetStringVariable("backendURL", m_backend->GetUrl() + slashes);
        EXPECT_TRUE(ServerSecretaryRelay::GetServerInfos().empty());
        EXPECT_EQ(LastRequest(), "POST /serverApp/prepareAndSendRooms/") << "address ending in \"" << slashes << '"';
    }
}

TEST_F(RoomDirectory, FindsAPrivateRoomWithAnEscapedCode)
{
    Serve(HttpReply::Json(R"({"instance_id": "i-9", "public_ip": "192.168.0.1", "region": "eu", "usercount": 2,
                              "proc_hash": "abc"})"));
    // The code holds characters that would change the path if sent raw: ".." and "/" would move
    // it, "?" would begin a query and "#" a fragment. Even the dots are escaped, as %2E.
    const ServerInfo room = ServerSecretaryRelay::FindPrivateRoom("../a b/?#");
    EXPECT_EQ(room.name, "i-9");
    EXPECT_EQ(room.address, 0xC0A80001u);
    EXPECT_EQ(room.userCount, 2);
    EXPECT_EQ(LastRequest(), "POST /serverApp/findPrivateInstance/%2E%2E%2Fa%20b%2F%3F%23/");
}

// Only the exact body "True" with status 200 counts; a trailing newline, a lower-case letter or
// status 404 makes the hash invalid.
TEST_F(RoomDirectory, ChecksRoomHashesExactly)
{
    const std::pair<HttpReply, bool> cases[] = {
        {{200, "True"}, true},
        {{200, "True\n"}, false},
        {{200, "true"}, false},
        {{404, "True"}, false},
    };
    for (const auto& [reply, valid] : cases)
    {
        Serve(reply);
        EXPECT_EQ(ServerSecretaryRelay::checkValidRoomHash("h/1"), valid) << reply.status << " " << reply.body;
        EXPECT_EQ(LastRequest(), "GET /serverApp/checkValidRoomHash/h%2F1/");
    }
}

TEST_F(RoomDirectory, SchedulesAndCancelsRooms)
{
    Serve({200});
    // The duration of 1.2 is sent as 2, rounded up, and stands after the access code in the path,
    // although it comes before it here.
    PrivateRoomInfo booking{2027, 3, 14, 9, 5, 1.2, "k3y"};
    EXPECT_TRUE(m_relay.SchedulePrivateInstance(booking));
    const std::string hash = StateProcessorRegister::GetProcessorHash();
    EXPECT_EQ(LastRequest(), "POST /serverApp/schedulePrivateInstance/2027/3/14/9/5/k3y/-1/2/" + hash + "/");

    // The whole 2.0 stays 2. 70000 is sent as 4464, which is 70000 - 65536, the remainder that
    // sixteen bits hold, and -0.5 rounds up to 0.
    for (const auto& [duration, sent] : {std::pair{2.0, "2"}, {70000.0, "4464"}, {-0.5, "0"}})
    {
        booking.duration = duration;
        m_relay.SchedulePrivateInstance(booking);
        EXPECT_THAT(LastRequest(), testing::HasSubstr("/k3y/-1/" + std::string(sent) + "/")) << duration;
    }

    EXPECT_TRUE(ServerSecretaryRelay::DeleteScheduledRoom("k3y"));
    EXPECT_EQ(LastRequest(), "POST /serverApp/cancelScheduledRoom/k3y/");

    // The requests are the same as before; the status 500 alone turns both results to false.
    Serve({500});
    EXPECT_FALSE(m_relay.SchedulePrivateInstance(booking));
    EXPECT_FALSE(ServerSecretaryRelay::DeleteScheduledRoom("k3y"));
}

TEST_F(RoomDirectory, ListsTheOwnersBookings)
{
    // The reply has no duration, so the field must read 0.0 while the others are filled.
    Serve(HttpReply::Json(R"([{"year": 2027, "month": 1, "day": 2, "hour": 3, "minute": 4, "accessCode": "abc"}])"));
    EXPECT_THAT(m_relay.GetPrivateRooms(),
                ElementsAre(testing::AllOf(Field(&PrivateRoomInfo::year, 2027), Field(&PrivateRoomInfo::minute, 4),
                                           Field(&PrivateRoomInfo::duration, 0.0),
                                           Field(&PrivateRoomInfo::accessCode, "abc"))));
    EXPECT_EQ(LastRequest(), "POST /serverApp/getScheduledRoomsForKey/-1/");
}

TEST_F(RoomDirectory, HandsOutFreshCodes)
{
    Serve(HttpReply::Json(R"(["abc123", "zzzzzz"])"));
    std::set<std::string> codes;
    for (int i = 0; i < 20; ++i)
    {
        const std::string code = m_relay.GetAccessCode();
        EXPECT_THAT(code, testing::MatchesRegex("[0-9a-z]{6}"));
        codes.insert(code);
    }
    // Six characters out of 36 allow about 2.2 billion codes, so a repeat among 20 evenly drawn
    // ones is less likely than one in ten million. A generator seeded anew with the current second
    // would repeat at once.
    EXPECT_EQ(codes.size(), 20u) << "codes drawn in the same second differ";
    EXPECT_EQ(LastRequest(), "GET /serverApp/getAccessCodes/");
}

TEST_F(RoomDirectory, DeletesTheTokenFile)
{
    const auto token = ZR::FileSystem::GetAbsolutePath("token.json", ZR::Location::ProgramData);
    // An ofstream creates the file but not its directories.
    boost::filesystem::create_directories(token.parent_path());
    // The temporary stream closes at the end of the statement, so the file is no longer open when
    // it is deleted.
    std::ofstream(token.string()) << "{}";
    ServerSecretaryRelay::DeleteTokenPath();
    EXPECT_FALSE(boost::filesystem::exists(token));
    // Deleting a token that is already gone must pass quietly.
    ServerSecretaryRelay::DeleteTokenPath();
}
} // namespace
