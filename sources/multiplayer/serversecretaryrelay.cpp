/*
 * Sends requests to the room service and turns its JSON replies into records. Ask builds the URL
 * and fetches it; AnswersOk reduces the reply to its status, and AskForJson to a JSON value of the
 * expected type. The readers below them throw WrongShape at the first field that does not fit.
 * ReadList and FindPrivateRoom catch it, so it does not reach the callers of the class.
 */
#include "multiplayer/serversecretaryrelay.h"

#include "network/packet.h"
#include "online/backend.h"
#include "online/http/service.h"
#include "online/http/urlresponse.h"
#include "statesync/stateprocessorregister.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace
{
constexpr std::string_view k_codeAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int k_codeLength = 6;

using Method = WebUtils::UrlRequest::Method;

/// A text as one segment of a path. Dots are escaped too, so that no segment is taken for "." or "..".
std::string PathPart(const std::string& text)
{
    // The dots are replaced after the encoding, so that the percent signs added here are not
    // encoded once more. For example, ".." becomes "%2E%2E".
    std::string escaped;
    WebUtils::UrlEncode(text, escaped);
    std::string part;
    for (const char c : escaped)
        part += c == '.' ? std::string("%2E") : std::string(1, c);
    return part;
}

/// Sends one request to the room service and waits for the answer; nothing when no back-end is set. `path` is made of
/// parts already escaped.
template <class... Parts>
std::optional<WebUtils::UrlResponsePtr> Ask(Method method, const std::string& body, const Parts&... path)
{
    const std::string backend = Backend::GetAddress(Backend::Service::Rooms);
    if (backend.empty())
        return {};

    WebUtils::UrlRequest request;
    request.SetMethod(method);
    request.SetUrl(JoinUrlPath(backend, Backend::k_serverApp, path...));
    if (!body.empty())
        request.SetData(body);
    // An empty optional means that nothing was sent. Callers must test it before they look at the
    // response inside.
    return WebUtils::Service::GetInstance().Fetch(request);
}

// Only the status counts here; the body of the reply is ignored.
template <class... Parts>
bool AnswersOk(Method method, const Parts&... path)
{
    const auto response = Ask(method, "", path...);
    return response && (*response)->GetResponseCode() == WebUtils::UrlResponse::k_httpOk;
}

/// The JSON body of a 200 reply, if it is of the given type.
template <class... Parts>
std::optional<Json::Value> AskForJson(Json::ValueType type, Method method, const std::string& body,
                                      const Parts&... path)
{
    const auto response = Ask(method, body, path...);
    if (!response || (*response)->GetResponseCode() != WebUtils::UrlResponse::k_httpOk)
        return {};

    Json::Value json;
    // The type must match exactly: an empty array passes as a list, while an object or null in its
    // place counts as no answer.
    if (!WebUtils::ParseJson((*response)->GetBody(), json) || json.type() != type)
        return {};
    return json;
}

/// Wrong-shaped replies throw this, which ends the call with the "no" result.
struct WrongShape
{
};

// A missing key needs no test of its own: looking it up in a const object gives a null value,
// which is not a string and so throws. The value itself must be an object, which the callers check
// first.
std::string GetText(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    if (!value.isString())
        throw WrongShape();
    return value.asString();
}

int32_t GetInt(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    // A number without a fraction that fits 32 bits passes. 3.5, 2147483648 and the text "3" all
    // throw.
    if (!value.isInt())
        throw WrongShape();
    return value.asInt();
}

/// A room's address: a mistyped one would lead to another host.
uint32_t GetAddress(const Json::Value& room)
{
    const std::string text = GetText(room, "public_ip");
    const std::optional<uint32_t> address = ParseIPv4(text);
    if (!address)
    {
        Print(LogWarning, "The room directory gave a room the address \"%s\", which is not an IPv4 address",
              text.c_str());
        throw WrongShape();
    }
    return *address;
}

// The access code and the ping time are not read and keep their defaults. The check for an object
// has to come first, because jsoncpp raises an error of its own when a key is looked up in a
// number, a text or an array, and the handlers for WrongShape would not catch it.
ServerInfo ReadRoom(const Json::Value& room)
{
    if (!room.isObject())
        throw WrongShape();
    ServerInfo info;
    info.address = GetAddress(room);
    info.region = GetText(room, "region");
    info.userCount = GetInt(room, "usercount");
    info.name = GetText(room, "instance_id");
    info.procHash = GetText(room, "proc_hash");
    return info;
}

PrivateRoomInfo ReadBooking(const Json::Value& booking)
{
    if (!booking.isObject())
        throw WrongShape();
    PrivateRoomInfo info;
    info.year = GetInt(booking, "year");
    info.month = GetInt(booking, "month");
    info.day = GetInt(booking, "day");
    info.hour = GetInt(booking, "hour");
    info.minute = GetInt(booking, "minute");
    info.accessCode = GetText(booking, "accessCode");
    return info;
}

// All or nothing: if the third of five elements has a wrong shape, the two already read are thrown
// away as well. The caller gets an empty list, the same as for no answer or for an empty one.
template <class Record>
std::vector<Record> ReadList(const std::optional<Json::Value>& list, Record (*read)(const Json::Value&))
{
    std::vector<Record> records;
    if (!list)
        return records;
    try
    {
        for (const Json::Value& element : *list)
            records.push_back(read(element));
    }
    catch (const WrongShape&)
    {
        records.clear();
    }
    return records;
}

std::string ReadCode(const Json::Value& code)
{
    if (!code.isString())
        throw WrongShape();
    return code.asString();
}

/// Hours, rounded up, as the back-end's 16-bit field holds them.
std::string DurationText(double duration)
{
    // Converting a double outside the range of int32_t is undefined, so the value is clamped
    // first; NaN and infinity become 0. 1.2 hours give "2". The second cast keeps the low 16 bits.
    const double hours = std::isfinite(duration) ? std::clamp(std::ceil(duration), -2147483648.0, 2147483647.0) : 0;
    return std::to_string(static_cast<int16_t>(static_cast<int32_t>(hours)));
}

std::string GenerateAccessCode()
{
    std::random_device source;
    // Both bounds are inclusive, hence the minus one: the 36 characters have the indices 0 to 35.
    // Six of them make 36^6, about 2.18 billion codes.
    std::uniform_int_distribution<size_t> pick(0, k_codeAlphabet.size() - 1);
    std::string code;
    for (int i = 0; i < k_codeLength; ++i)
        code += k_codeAlphabet[pick(source)];
    return code;
}
} // namespace

std::vector<ServerInfo> ServerSecretaryRelay::GetServerInfos()
{
    Json::Value body;
    // The key, with its space and capital letter, is part of the protocol.
    body["Processor hash"] = StateProcessorRegister::GetProcessorHash();
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), body);
    return ReadList(AskForJson(Json::arrayValue, Method::POST, text, "prepareAndSendRooms"), ReadRoom);
}

ServerInfo ServerSecretaryRelay::FindPrivateRoom(const std::string& accessCode)
{
    const auto room = AskForJson(Json::objectValue, Method::POST, "", "findPrivateInstance", PathPart(accessCode));
    try
    {
        if (room)
            return ReadRoom(*room);
    }
    catch (const WrongShape&)
    {
    }
    // The name is the only mark of a failed search. Callers have to compare it with k_noSuchRoom
    // before they use the address, which is 0 here.
    ServerInfo none;
    none.name = k_noSuchRoom;
    return none;
}

bool ServerSecretaryRelay::checkValidRoomHash(const std::string& hash)
{
    // Two things are needed for a yes: status 200 and a body of exactly "True". A 200 reply with
    // "true" or with a line break at the end counts as no.
    const auto response = Ask(Method::GET, "", "checkValidRoomHash", PathPart(hash));
    return response && (*response)->GetResponseCode() == WebUtils::UrlResponse::k_httpOk &&
           (*response)->GetBody() == "True";
}

const std::string ServerSecretaryRelay::GetAccessCode() const
{
    // The list is fetched once and the retries are local, so a collision costs no further request.
    // If the list cannot be had or one of its elements is not a text, it is empty, and the first
    // code drawn is returned unchecked.
    const std::vector<std::string> used =
        ReadList(AskForJson(Json::arrayValue, Method::GET, "", "getAccessCodes"), ReadCode);
    std::string code;
    do
        code = GenerateAccessCode();
    while (std::find(used.begin(), used.end(), code) != used.end());
    return code;
}

std::vector<PrivateRoomInfo> ServerSecretaryRelay::GetPrivateRooms() const
{
    return ReadList(AskForJson(Json::arrayValue, Method::POST, "", "getScheduledRoomsForKey", PathPart(m_ownerKey)),
                    ReadBooking);
}

bool ServerSecretaryRelay::SchedulePrivateInstance(const PrivateRoomInfo& room) const
{
    using std::to_string;
    // The values carry no names in the URL, only their positions, so their order must stay as it
    // is. The numbers need no escaping, since their texts hold just digits and perhaps a minus
    // sign.
    return AnswersOk(Method::POST, "schedulePrivateInstance", to_string(room.year), to_string(room.month),
                     to_string(room.day), to_string(room.hour), to_string(room.minute), PathPart(room.accessCode),
                     PathPart(m_ownerKey), DurationText(room.duration),
                     PathPart(StateProcessorRegister::GetProcessorHash()));
}

bool ServerSecretaryRelay::DeleteScheduledRoom(const std::string& accessCode)
{
    return AnswersOk(Method::POST, "cancelScheduledRoom", PathPart(accessCode));
}

void ServerSecretaryRelay::DeleteTokenPath() { ZR::FileSystem::Delete("token.json", ZR::Location::ProgramData); }
