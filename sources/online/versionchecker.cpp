/*
 * Asks the back-end in two steps whether a newer build exists: first for the latest version and
 * then, if that is higher than this build, for the installer's file name. Each step is a queued
 * request whose callback writes to a reply shared with the checker, so the host learns the outcome
 * by polling. Putting the question to the user is separate: it touches only the configuration and
 * a message box, and neither reads nor changes the reply.
 */
#include "online/versionchecker.h"

#include "configsettings/configmanager.h"
#include "online/backend.h"
#include "online/http/service.h"
#include "platform/dialogs.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <json/value.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

namespace
{
constexpr const char* k_localBuild = "local";
/// The name under which a ticked "do not show again" is remembered, the same for every build.
constexpr const char* k_rememberedAnswer = "TevoranUpdate0";
/// The back-end is given a moment between the two questions.
constexpr std::chrono::milliseconds k_pauseBeforeInstallerName(100);

/// The leading decimal digits, as the C library reads a number.
int ReadBuildNumber(const Json::Value& value)
{
    // Text such as "413-rc" gives 413; text without leading digits gives 0, which counts as no
    // newer than any build from 0 up.
    if (value.isString())
        return std::atoi(value.asCString());
    if (value.isNumeric())
        return std::atoi(value.asString().c_str());
    return 0;
}

std::string GetUpdateAddress(const char* operation)
{
    // An empty base is passed on unjoined, so that a caller can tell that there is no address.
    const std::string base = Backend::GetAddress(Backend::Service::UsageAndUpdates);
    return base.empty() ? base : JoinUrlPath(base, Backend::k_serverApp, operation);
}
} // namespace

/// What the replies write and the host reads: the name is stored before the state says it is there.
struct VersionChecker::Reply
{
    // Atomic because the host polls it without the mutex, which guards only the name.
    std::atomic<int> state = k_noAnswer;
    mutable std::mutex mutex;
    std::string installerName;

    void TakeInstallerName(const WebUtils::UrlResponsePtr& response)
    {
        const Json::Value document = response->GetJson();
        // The type is checked first, as looking up a key in a JSON array or string is an error.
        if (!document.isObject() || !document["fileName"].isString())
            return;
        const std::string name = document["fileName"].asString();
        // A refused name leaves the state and any earlier name as they were.
        if (!ZR::IsPlainFileName(name))
            return;
        {
            const std::scoped_lock lock(mutex);
            installerName = name;
        }
        state = k_updateReady;
    }

    static void AskForInstallerName(const std::shared_ptr<Reply>& reply)
    {
        WebUtils::UrlRequest request;
        request.SetMethod(WebUtils::UrlRequest::GET);
        request.SetUrl(GetUpdateAddress(Backend::Path::k_installerName));
        request.SetCallback([reply](WebUtils::UrlResponsePtr response) { reply->TakeInstallerName(response); });
        // Runs within the callback of the version request, so the pause holds up the thread that
        // delivered it.
        std::this_thread::sleep_for(k_pauseBeforeInstallerName);
        WebUtils::Service::GetInstance().AddRequest(request);
    }
};

// A local build counts as INT_MAX, which no answer can exceed, so it is never offered an update.
// The reply must exist before the body sends the request that captures it.
VersionChecker::VersionChecker(const std::string& build, const std::string& identifier)
    : m_buildNumber(build == k_localBuild ? INT_MAX : std::atoi(build.c_str())),
      m_isLocalBuild(build == k_localBuild),
      m_identifier(identifier),
      m_reply(std::make_shared<Reply>())
{
    CheckForUpdate();
}

VersionChecker::~VersionChecker() = default;

void VersionChecker::CheckForUpdate()
{
    const std::string url = GetUpdateAddress(Backend::Path::k_latestVersion);
    // Without an address nothing is queued and the state stays as it was.
    if (url.empty())
        return;

    WebUtils::UrlRequest request;
    request.SetMethod(WebUtils::UrlRequest::GET);
    request.SetUrl(url);
    request.AddParameter("version", std::to_string(m_buildNumber));
    // For build 412, an answer of "412" is up to date, while 413 leads to the second request and
    // leaves the state unchanged until a name arrives.
    request.SetCallback([reply = m_reply, build = m_buildNumber](WebUtils::UrlResponsePtr response) {
        const Json::Value document = response->GetJson();
        if (!document.isObject() || !document.isMember("version"))
            reply->state = k_noVersionInAnswer;
        else if (const Json::Value& version = document["version"]; !version.isString() && !version.isNumeric())
            reply->state = k_noVersionInAnswer;
        else if (ReadBuildNumber(version) <= build)
            reply->state = k_upToDate;
        else
            Reply::AskForInstallerName(reply);
    });
    WebUtils::Service::GetInstance().AddRequest(request);
}

int VersionChecker::AskShouldUpdate()
{
    if (ConfigManager::m_variables.Find<bool>(k_rememberedAnswer).value_or(false))
        return k_remembered;

    Platform::Message message;
    message.caption = "Update Available";
    message.text = "A new version of Tevoran is available. Would you like to install it now?";
    message.icon = Platform::Message::Icon::Question;
    message.buttons = {"Yes", "No"};
    const auto answer = Platform::GetDialogs()->ShowMessageWithCheckBox(message, "Do not show this again");
    // Nothing is remembered here, so the next call asks again.
    if (!answer)
        return k_cannotAsk;
    // The tick is kept whichever button was pressed, so a ticked "No" also silences later calls.
    if (answer->isTicked)
        ConfigManager::SetBoolVariable(k_rememberedAnswer, true);
    // Buttons count from 0 in the order listed above, so 0 is "Yes".
    return answer->button == 0 ? k_yes : k_no;
}

int VersionChecker::IsUpdateAvailable() const { return m_reply->state; }

std::string VersionChecker::GetUpdateInstallerName() const
{
    const std::scoped_lock lock(m_reply->mutex);
    return m_reply->installerName;
}
