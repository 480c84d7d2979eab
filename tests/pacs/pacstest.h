#pragma once

#include "configsettings/configmanager.h"
#include "pacs/dicomquery.h"
#include "support/data/childprocess.h"
#include "support/data/dicomarchive.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/logger.h>
#include <dcmtk/oflog/spi/logevent.h>
#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

/// What the tests of the retrieve and those of the DICOM store share: the studies, the toolkit's log, and peers of
/// tests/support/services/dicompeer.py that fall silent at the store.
namespace PacsTests
{
namespace bfs = boost::filesystem;
using namespace DicomArchives;

inline constexpr auto k_startTimeout = std::chrono::seconds(30);
/// As many as each kept the store from everyone else in turn, when it served one association at a time.
inline constexpr int k_stalledPeers = 50;
/// Beyond the associations that the store serves side by side and the connections that its port holds waiting.
inline constexpr int k_reconnectingPeers = 120;

inline const std::string k_root = "1.2.826.0.1.3680043.2.1125";
inline const std::string k_janesCT = k_root + ".1", k_janesMR = k_root + ".2", k_ricksCT = k_root + ".3";

inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// The command of tests/support/services/dicompeer.py that offers `file` to the store at `port` as `mode` says, at
/// once, calling from `calling`, its request naming `originator` ("TITLE/ID") as the move's originator where one is
/// given.
inline std::vector<std::string> OfferCommand(const std::string& mode, int port, const bfs::path& file,
                                             const std::string& calling, const std::string& originator = {})
{
    std::vector<std::string> command = TestService("dicompeer.py");
    command.insert(command.end(), {"store", mode, std::to_string(port), k_ownTitle, file.string(), calling, "0"});
    if (!originator.empty())
        command.push_back(originator);
    return command;
}

/// The files of `studies.py --large-frames`: a stranger's small copies of one instance of Jane's CT that declare 256
/// MiB of frames, and more than the store decodes.
inline bfs::path WriteLargeFrames()
{
    const bfs::path folder = bfs::absolute("large-frames");
    std::vector<std::string> command = TestService("studies.py");
    command.insert(command.end(), {folder.string(), "--large-frames"});
    EXPECT_EQ(RunToCompletion(command), 0);
    return folder;
}

/// What the DICOM toolkit's loggers say, for as long as it lives.
class ToolkitLog : public dcmtk::log4cplus::Appender
{
public:
    ToolkitLog() { dcmtk::log4cplus::Logger::getRoot().addAppender(dcmtk::log4cplus::SharedAppenderPtr(this)); }
    ~ToolkitLog() override { destructorImpl(); }
    /// Ends its life: the toolkit holds the last reference.
    void Detach() { dcmtk::log4cplus::Logger::getRoot().removeAppender(dcmtk::log4cplus::SharedAppenderPtr(this)); }

    std::string GetText() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_text;
    }
    void close() override {}

protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override
    {
        const std::scoped_lock lock(m_mutex);
        m_text += std::string(event.getMessage().c_str()) + "\n";
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

class Pacs : public testing::Test
{
protected:
    Pacs()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("aeTitle", k_ownTitle);
    }
    ~Pacs() override { m_log->Detach(); }

    static std::vector<std::string> Names(const std::vector<DicomEntry>& studies)
    {
        std::vector<std::string> names;
        for (const DicomEntry& study : studies)
            names.push_back(study.name + " " + study.id + " " + study.studyID);
        return names;
    }

    static bfs::path RetrieveFolder() { return ZR::FileSystem::GetAbsolutePath("TempDCM", ZR::Location::LocalAppData); }
    static std::vector<std::string> FilesIn(const bfs::path& folder)
    {
        std::vector<std::string> names;
        if (bfs::is_directory(folder))
            for (const bfs::directory_entry& file : bfs::directory_iterator(folder))
                names.push_back(file.path().filename().string());
        return names;
    }
    static std::vector<std::string> Retrieved() { return FilesIn(RetrieveFolder()); }
    /// An empty folder "received" for a store, alone in a folder of the test's own: the tests of one run share their
    /// working folder, and what one test's store keeps must not be found by the next.
    static bfs::path StoreFolder()
    {
        const bfs::path own = bfs::current_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        bfs::remove_all(own);
        bfs::create_directories(own / "received");
        return own / "received";
    }

    /// The appender is shared with the toolkit's root logger, which deletes it.
    ToolkitLog* m_log = new ToolkitLog;
    DICOMQuery m_query;
};

/// A peer of tests/support/services/dicompeer.py that connects `count` times to the store at `port` as soon as it
/// listens and falls silent there, as `mode` says, until the store cuts it off; or, `again`, connects anew each time.
/// It calls as SILENT, or, `titleEach`, from a title of its own on each connection: T00000, T00001 and so on.
/// `instance` is the file that a mode which stores an instance first sends.
class SilentPeer
{
public:
    enum Reconnection
    {
        once,
        again
    };
    enum Titles
    {
        silent,
        titleEach
    };

    SilentPeer(const std::string& mode, int port, int count = 1, Reconnection reconnection = once,
               Titles titles = silent, const bfs::path& instance = {})
        : m_stateFile(bfs::absolute("silent-peer-" + mode))
    {
        bfs::remove(m_stateFile);
        std::vector<std::string> command = TestService("dicompeer.py");
        command.insert(command.end(), {"stall", mode, std::to_string(port), k_ownTitle, m_stateFile.string(),
                                       std::to_string(count), reconnection == again ? "again" : "once"});
        if (titles == titleEach || !instance.empty())
            command.push_back(titles == titleEach ? "each" : "silent");
        if (!instance.empty())
            command.push_back(instance.string());
        m_child = StartProcess(command);
        WaitFor({"connecting", "silent"});
    }
    ~SilentPeer()
    {
        if (HasEnded())
            return;
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    /// Whether the store has closed the connection and the peer has ended, waiting up to `patience` for it.
    bool HasEnded(std::chrono::milliseconds patience = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!m_hasEnded)
        {
            m_hasEnded = waitpid(m_child, nullptr, WNOHANG) == m_child;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_hasEnded;
    }

    /// Until the peer has fallen silent on every connection, or has ended.
    void WaitUntilSilent() { WaitFor({"silent"}); }

private:
    void WaitFor(const std::set<std::string>& states)
    {
        const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
        while (!states.contains(ZR::ReadWholeFile(m_stateFile).value_or("")) && !HasEnded() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    bfs::path m_stateFile;
    pid_t m_child;
    bool m_hasEnded = false;
};
} // namespace PacsTests
