#pragma once

#include <functional>
#include <memory>
#include <string>

/// While any copy lives, a crash on any thread leaves a report with a backtrace (".dmp") and the scrambled
/// in-application log (".txt"), tells the user where they are, runs the post-mortem function and exits with 255.
/// What the setters store is process-wide; call them from the thread that starts the system.
class CrashDump
{
public:
    /// The default of the setting that `SetLogKey` is given.
    static constexpr const char* k_defaultLogKey = "q7Vd-2mXr+Lk9sTz!Hc4wNb8=Ye1uGp6_Ja3fRo5#Di0xKv7%Ms2hQt9&Bn4lWz8";

    CrashDump();

    /// Replaces any earlier function. It has a few seconds before the process ends regardless.
    void AddPostMortem(std::function<void()> postMortem);
    /// Both become part of the file names.
    void SetBuildNumber(const std::string& buildNumber, const std::string& description);
    void SetPathForSavingCrashDumps(const std::string& folder);
    void SetLogKey(const std::string& key);

    /// Saves the log under the current time, as a crash would.
    static void DumpLog();

private:
    std::shared_ptr<void> m_installation;
};
