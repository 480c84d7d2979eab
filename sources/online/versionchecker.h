#pragma once

#include <memory>
#include <string>

/// Asks the back-end whether a newer build exists, and under which installer name. The answer arrives on the HTTP
/// service's thread; the host polls `IsUpdateAvailable`. Outstanding requests keep only shared state alive, so the
/// checker may be destroyed while they run.
class VersionChecker
{
public:
    enum UpdateState : int
    {
        k_noAnswer = 0,
        k_noVersionInAnswer = 1,
        k_upToDate = 2,
        k_updateReady = 3
    };

    /// What `AskShouldUpdate` returns, as the platform's message boxes do.
    enum Answer : int
    {
        k_cannotAsk = -1,
        k_remembered = 1,
        k_yes = 6,
        k_no = 7
    };

    /// `build` is the text of the build information, "local" for a developer's build. The identifier is kept but
    /// never sent. Sends the first request at once.
    VersionChecker(const std::string& build, const std::string& identifier);
    ~VersionChecker();

    /// Queues the question again; the answer overwrites the earlier one.
    void CheckForUpdate();
    /// Asks the user whether to install, unless they told the box not to show again. Blocks until answered.
    int AskShouldUpdate();

    int GetBuildNumber() const { return m_buildNumber; }
    bool IsLocalBuild() const { return m_isLocalBuild; }
    int IsUpdateAvailable() const;
    std::string GetUpdateInstallerName() const;

private:
    struct Reply;

    int m_buildNumber;
    bool m_isLocalBuild;
    std::string m_identifier;
    std::shared_ptr<Reply> m_reply;
};
