/*
 * Runs the back-end script as a child process and talks with it through files in one folder. The
 * constructor waits for services.json, which holds the base addresses that GetUrl extends. The
 * planning methods change m_answers and write all of it to answers.json, and Journal reads the
 * requests back from journal.jsonl.
 */
#include "support/data/fakebackend.h"

#include "configsettings/configmanager.h"
#include "support/data/childprocess.h"
#include "support/data/jsontext.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <json/writer.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace bfs = boost::filesystem;

namespace
{
constexpr auto k_startTimeout = std::chrono::seconds(30);

} // namespace

FakeBackend::FakeBackend(const bfs::path& folder) : m_folder(bfs::absolute(folder))
{
    // A services.json left by an earlier run would end the wait below before the new service is
    // up.
    bfs::remove_all(m_folder);
    bfs::create_directories(m_folder);
    std::vector<std::string> command = TestService("backend.py");
    command.push_back(m_folder.string());
    m_child = StartProcess(command);
    const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
    while (!bfs::exists(m_folder / "services.json"))
    {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs and its id once it has exited, so an
        // early exit is noticed without waiting for the deadline.
        if (waitpid(m_child, &status, WNOHANG) == m_child || std::chrono::steady_clock::now() > deadline)
        {
            m_child = -1;
            throw std::runtime_error("the fake back-end did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_services = ParseJson(ZR::ReadWholeFile(m_folder / "services.json").value_or(""));
    ConfigManager::SetStringVariable("httpsCAFile", (m_folder / "authority.pem").string());
}

FakeBackend::~FakeBackend()
{
    if (m_child <= 0)
        return;
    kill(m_child, SIGTERM);
    int status = 0;
    // Waiting after the signal reaps the child, so the service is gone when the destructor
    // returns.
    waitpid(m_child, &status, 0);
}

// `rest` must bring its own separator: "account" with "/login" ends in /account/login.
std::string FakeBackend::GetUrl(const std::string& service, Scheme scheme, const std::string& rest) const
{
    return m_services[scheme == Scheme::Https ? "https" : "http"].asString() + "/" + service + rest;
}

void FakeBackend::PointAt(const char* setting, const std::string& service, Scheme scheme) const
{
    ConfigManager::SetStringVariable(setting, GetUrl(service, scheme));
}

void FakeBackend::Plan(const std::string& operation, int status, const std::string& body, const std::string& type,
                       int times)
{
    Json::Value answer;
    answer["status"] = status;
    answer["body"] = body;
    answer["type"] = type;
    if (times > 0)
    {
        answer["times"] = times;
        // A fresh serial makes a counted plan differ from an earlier one with the same content.
        answer["serial"] = ++m_plans;
    }
    m_answers[operation] = answer;
    WriteAnswers();
}

void FakeBackend::PlanChunked(const std::string& operation, const std::string& body)
{
    Plan(operation, 200, body, "application/octet-stream");
    // Plan has already written the answer without this flag, hence the second write.
    m_answers[operation]["chunked"] = true;
    WriteAnswers();
}

void FakeBackend::Stall(const std::string& operation)
{
    m_answers[operation] = Json::Value(Json::objectValue);
    m_answers[operation]["stall"] = true;
    WriteAnswers();
}

void FakeBackend::Unplan(const std::string& operation)
{
    m_answers.removeMember(operation);
    WriteAnswers();
}

void FakeBackend::WriteAnswers() const
{
    ZR::ReplaceFile(m_folder / "answers.json", Json::FastWriter().write(m_answers));
}

std::vector<Json::Value> FakeBackend::Journal(const std::string& operation) const
{
    std::vector<Json::Value> requests;
    std::ifstream journal((m_folder / "journal.jsonl").string());
    // A line that is not JSON gives a null value, which is kept if no operation is named and
    // dropped otherwise.
    for (std::string line; std::getline(journal, line);)
        if (Json::Value request = ParseJson(line); operation.empty() || request["operation"].asString() == operation)
            requests.push_back(std::move(request));
    return requests;
}
