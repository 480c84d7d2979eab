#include "usagereporter/usagereporter.h"

#include "online/backend.h"
#include "online/http/service.h"
#include "online/http/urlresponse.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrscramble.h"
#include "zrframework/zrstrings.h"

#include <json/value.h>
#include <json/writer.h>

#include <ctime>
#include <mutex>

namespace
{
constexpr const char* k_logFile = "metrics.json";
constexpr const char* k_localBuild = "local";
constexpr int k_localBuildNumber = -1;
constexpr float k_secondsBetweenSaves = 30;

fs::path GetLogPath() { return ZR::FileSystem::GetAbsolutePath(k_logFile, ZR::Location::ProgramData); }

std::string FormatUtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%TZ", &utc);
    return text;
}

Json::Value ToJson(const UsageReporter::Session& session)
{
    Json::Value record(Json::objectValue);
    record["build"] = session.buildNumber;
    record["events"] = Json::Value(Json::objectValue);
    for (const auto& [name, count] : session.events)
        record["events"][name] = count;
    record["logtimes"] = Json::Value(Json::objectValue);
    for (const auto& [name, seconds] : session.logTimes)
        record["logtimes"][name] = seconds;
    record["runtime"] = session.runTime;
    record["timestamp"] = session.startTimeStamp;
    return record;
}

std::string ToStyledText(const Json::Value& document)
{
    Json::StreamWriterBuilder style;
    style["indentation"] = "   ";
    return Json::writeString(style, document) + "\n";
}
} // namespace

/// The state that saves and the report share with the reporter. Its lock guards the file and everything here.
struct UsageReporter::Log
{
    std::mutex mutex;
    Session session;
    /// The unreported records of earlier runs.
    Json::Value loaded = Json::Value(Json::objectValue);
    float secondsSinceSave = 0;
    /// Saves are numbered so that only the newest one reaches the file, whatever order the workers take them in.
    uint64_t lastSaveNumber = 0;
    std::string key = Backend::GetSetting(Backend::Secret::UsageLogKey);

    std::optional<std::string> ReadUnscrambled() const
    {
        std::optional<std::string> text = ZR::ReadWholeFile(GetLogPath());
        if (text)
            ZR::Scramble(text->data(), text->size(), key.c_str());
        return text;
    }

    void Load()
    {
        const std::scoped_lock lock(mutex);
        const std::optional<std::string> text = ReadUnscrambled();
        loaded = Json::Value(Json::objectValue);
        if (!text)
            return;

        std::string errors;
        if (!WebUtils::ParseJsonPartly(*text, loaded, &errors))
        {
            QZWARNING("Failed to parse log file: %s", errors.c_str());
            QZWARNING("Any existing log data has been lost");
        }
        if (!loaded.isObject())
            loaded = Json::Value(Json::objectValue);
    }

    /// Renders the unreported records and the current run, and has a worker write them.
    static void Save(const std::shared_ptr<Log>& log)
    {
        const std::scoped_lock lock(log->mutex);
        Json::Value document = log->loaded;
        if (!document["sessions"].isArray())
            document["sessions"] = Json::Value(Json::arrayValue);
        document["sessions"].append(ToJson(log->session));
        log->secondsSinceSave = 0;

        const uint64_t number = ++log->lastSaveNumber;
        TaskManager::GetInstance().PushTask([log, number, text = ToStyledText(document)]() mutable {
            const std::scoped_lock lock(log->mutex);
            if (number != log->lastSaveNumber)
                return;
            ZR::Scramble(text.data(), text.size(), log->key.c_str());
            ZR::ReplaceFile(GetLogPath(), text);
        });
    }

    /// Sends the file as it stands; on success the reported records are forgotten and the current run saved alone.
    static void Report(const std::shared_ptr<Log>& log)
    {
        const std::string base = Backend::GetAddress(Backend::Service::UsageAndUpdates);
        if (base.empty())
            return;

        WebUtils::UrlRequest request;
        request.SetMethod(WebUtils::UrlRequest::POST);
        request.SetUrl(JoinUrlPath(base, Backend::k_serverApp, Backend::Path::k_reportUsage));
        {
            const std::scoped_lock lock(log->mutex);
            const std::optional<std::string> text = log->ReadUnscrambled();
            if (!text)
                return;
            request.SetData(*text);
        }
        request.SetCallback([log](WebUtils::UrlResponsePtr response) {
            if (response->GetResponseCode() != WebUtils::UrlResponse::k_httpOk)
                return;
            {
                const std::scoped_lock lock(log->mutex);
                log->loaded = Json::Value(Json::objectValue);
            }
            Save(log);
        });
        WebUtils::Service::GetInstance().AddRequest(request);
    }
};

UsageReporter::UsageReporter(const std::string& build, const std::string& identifier)
    : m_identifier(identifier), m_log(std::make_shared<Log>())
{
    m_log->session.buildNumber = build == k_localBuild ? k_localBuildNumber : std::atoi(build.c_str());
    m_log->session.startTimeStamp = FormatUtcNow();
    if (ZR::FileSystem::IsFile(k_logFile, ZR::Location::ProgramData))
    {
        m_log->Load();
        Log::Report(m_log);
    }
    Log::Save(m_log);
}

UsageReporter::~UsageReporter() = default;

void UsageReporter::Update(float seconds)
{
    bool isDue = false;
    {
        const std::scoped_lock lock(m_log->mutex);
        m_log->session.runTime += seconds;
        m_log->secondsSinceSave += seconds;
        isDue = m_log->secondsSinceSave > k_secondsBetweenSaves;
    }
    if (isDue)
        Log::Save(m_log);
}

void UsageReporter::LogEvent(const std::string& name)
{
    const std::scoped_lock lock(m_log->mutex);
    ++m_log->session.events[name];
}

void UsageReporter::UpdateLogTime(const std::string& name, float seconds)
{
    const std::scoped_lock lock(m_log->mutex);
    m_log->session.logTimes[name] += seconds;
}
