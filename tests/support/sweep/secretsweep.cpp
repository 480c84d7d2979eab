#include "support/sweep/secretsweep.h"

#include "support/data/jsontext.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace bfs = boost::filesystem;

namespace SecretSweep
{
namespace
{
/// Shorter texts, such as the "t" of a test's made-up token, would be found everywhere.
constexpr size_t k_shortestSecret = 6;
/// The remembered login, the one file that holds secrets by design.
constexpr const char* k_cacheName = "UserAuth_1_8_0.bin";
/// How long standard error may take to arrive once it is written.
constexpr auto k_drainTimeout = std::chrono::seconds(2);

/// Standard error, copied on to where it went before and kept, from the start of the tests on.
class StandardErrorTee
{
public:
    void Start()
    {
        int ends[2];
        if (m_original >= 0 || pipe2(ends, O_CLOEXEC) != 0)
            return;
        std::fflush(stderr);
        m_original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        m_read = ends[0];
        // It copies until the program ends, and is never joined.
        std::thread([this] { Copy(); }).detach();
    }

    /// What reached standard error since the last `Clear`, once all that was written before the call has arrived.
    std::string GetText()
    {
        std::fflush(stderr);
        std::cerr.flush();
        const auto deadline = std::chrono::steady_clock::now() + k_drainTimeout;
        for (;;)
        {
            {
                const std::lock_guard lock(m_mutex);
                int waiting = 0;
                if (m_read < 0 || ioctl(m_read, FIONREAD, &waiting) != 0 || waiting == 0 ||
                    std::chrono::steady_clock::now() > deadline)
                    return m_text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Clear()
    {
        GetText();
        const std::lock_guard lock(m_mutex);
        m_text.clear();
    }

private:
    /// Reads only under the lock, so that an empty pipe seen under the lock means that all is in the text.
    void Copy()
    {
        char buffer[4096];
        for (;;)
        {
            pollfd ready{m_read, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return;
            const std::lock_guard lock(m_mutex);
            const ssize_t count = read(m_read, buffer, sizeof(buffer));
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
                return;
            if (count < 0)
                continue;
            m_text.append(buffer, size_t(count));
            for (ssize_t done = 0; done < count;)
            {
                const ssize_t written = write(m_original, buffer + done, size_t(count - done));
                if (written <= 0)
                    break;
                done += written;
            }
        }
    }

    int m_original = -1;
    int m_read = -1;
    std::mutex m_mutex;
    std::string m_text;
};

/// Never destroyed: its thread copies until the process has ended, past the destruction of statics.
StandardErrorTee& s_standardError = *new StandardErrorTee;

std::mutex s_logMutex;
std::string s_log;

void Keep(const char* format, va_list arguments)
{
    const std::string text = ZR::FormatV(format, arguments);
    const std::lock_guard lock(s_logMutex);
    s_log += text;
}

/// The folders whose files count: the test's home, where it is the working folder, and its temporary folder.
std::vector<bfs::path> Roots()
{
    const char* home = std::getenv("HOME");
    boost::system::error_code error;
    if (!home || !bfs::equivalent(home, bfs::current_path(), error))
        return {};
    std::vector<bfs::path> roots = {home};
    const char* temporary = std::getenv("TMPDIR");
    if (temporary && bfs::is_directory(temporary, error) &&
        bfs::relative(temporary, home, error).string().starts_with(".."))
        roots.emplace_back(temporary);
    return roots;
}

bool IsBackEndFolder(const bfs::path& folder)
{
    boost::system::error_code error;
    return bfs::exists(folder / "services.json", error) && bfs::exists(folder / "journal.jsonl", error);
}

/// Calls `backEnd` with each stand-in back-end's folder below `folder`, and `file` with every other regular file.
template <class BackEnd, class File>
void Walk(const bfs::path& folder, const BackEnd& backEnd, const File& file)
{
    if (IsBackEndFolder(folder))
        return backEnd(folder);
    boost::system::error_code error;
    for (bfs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        const bfs::file_status status = entry->symlink_status(error);
        if (bfs::is_directory(status))
            Walk(entry->path(), backEnd, file);
        else if (bfs::is_regular_file(status))
            file(entry->path());
    }
}

void AddSecretsOf(const bfs::path& journal, std::set<std::string>& secrets)
{
    std::ifstream lines(journal.string());
    for (std::string line; std::getline(lines, line);)
    {
        const Json::Value request = ParseJson(line);
        for (const Json::Value& secret : request["secrets"])
            if (secret.isString() && secret.asString().size() >= k_shortestSecret)
                secrets.insert(secret.asString());
    }
}

void AddFinds(const std::string& place, const std::string& text, const std::vector<std::string>& secrets,
              std::vector<Find>& finds)
{
    for (const std::string& secret : secrets)
        if (text.find(secret) != std::string::npos)
            finds.push_back({secret, place});
}

/// Swept between the test's start and its end, with the log sink of its own in place meanwhile.
class Listener : public testing::EmptyTestEventListener
{
    void OnTestProgramStart(const testing::UnitTest&) override { s_standardError.Start(); }

    void OnTestStart(const testing::TestInfo&) override
    {
        Forget();
        m_previousSink = std::exchange(LoggingFunc, &Keep);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        if (LoggingFunc != &Keep)
            ADD_FAILURE() << "The test replaced the log sink without putting it back, so what it logged since went "
                             "unswept";
        LoggingFunc = m_previousSink;
        for (const Find& find : Sweep())
            ADD_FAILURE() << "The secret \"" << find.secret << "\" is in " << find.place;
    }

    void (*m_previousSink)(const char*, va_list) = nullptr;
};

[[maybe_unused]] const bool s_isListening = (testing::UnitTest::GetInstance()->listeners().Append(new Listener), true);
} // namespace

std::vector<std::string> KnownSecrets()
{
    std::set<std::string> secrets;
    for (const bfs::path& root : Roots())
        Walk(
            root, [&](const bfs::path& backEnd) { AddSecretsOf(backEnd / "journal.jsonl", secrets); },
            [](const bfs::path&) {});
    return {secrets.begin(), secrets.end()};
}

void Forget()
{
    s_standardError.Clear();
    const std::lock_guard lock(s_logMutex);
    s_log.clear();
}

std::vector<Find> Sweep()
{
    const std::vector<std::string> secrets = KnownSecrets();
    std::vector<Find> finds;
    if (secrets.empty())
        return finds;
    {
        const std::lock_guard lock(s_logMutex);
        AddFinds("the log", s_log, secrets, finds);
    }
    AddFinds("standard error", s_standardError.GetText(), secrets, finds);

    const auto sweepFile = [&](const bfs::path& file) {
        if (file.filename() != k_cacheName)
            AddFinds(file.string(), ZR::ReadWholeFile(file).value_or(""), secrets, finds);
    };
    // What the program put into a stand-in's storage went out of the machine; the rest is the stand-in's own.
    const auto sweepStorage = [&](const bfs::path& backEnd) {
        if (bfs::is_directory(backEnd / "storage"))
            Walk(
                backEnd / "storage", [](const bfs::path&) {}, sweepFile);
    };
    for (const bfs::path& root : Roots())
        Walk(root, sweepStorage, sweepFile);
    return finds;
}
} // namespace SecretSweep
