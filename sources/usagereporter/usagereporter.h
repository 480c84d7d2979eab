#pragma once

#include <map>
#include <memory>
#include <string>

/// Records how long the application runs, how long each activity takes and how often each event happens: one record
/// per run, kept scrambled in "metrics.json". At construction the records of earlier runs go to the back-end; a
/// confirmed report removes them. Any thread may call it. Outstanding saves and the report keep only shared state
/// alive, so the reporter may be destroyed while they run; nothing is saved at destruction.
class UsageReporter
{
public:
    struct Session
    {
        /// -1 for a developer's build.
        int buildNumber = 0;
        /// Seconds, the sum of the frame times.
        float runTime = 0;
        /// UTC, as "2024-03-07T09:05:01Z".
        std::string startTimeStamp;
        std::map<std::string, float> logTimes;
        std::map<std::string, int> events;
    };

    /// The identifier is kept but never sent.
    UsageReporter(const std::string& build, const std::string& identifier);
    ~UsageReporter();

    /// Adds a frame's seconds, and saves every 30 seconds.
    void Update(float seconds);
    void LogEvent(const std::string& name);
    void UpdateLogTime(const std::string& name, float seconds);

private:
    struct Log;

    std::string m_identifier;
    std::shared_ptr<Log> m_log;
};
