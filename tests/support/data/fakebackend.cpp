#include "support/data/fakebackend.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <json/reader.h>
#include <json/writer.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bfs = boost::filesystem;

namespace
{
constexpr auto k_startTimeout = std::chrono::seconds(30);

Json::Value ParseJson(const std::string& text)
{
    Json::Value document;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &document, nullptr) ? document : Json::Value();
}

pid_t Spawn(std::vector<std::string> arguments, const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, pointers[0], actions, nullptr, pointers.data(), environ) != 0)
        throw std::runtime_error("could not start " + arguments[0]);
    return child;
}
} // namespace

FakeBackend::FakeBackend(const bfs::path& folder) : m_folder(bfs::absolute(folder))
{
    bfs::remove_all(m_folder);
    bfs::create_directories(m_folder);
    m_child = Spawn({TEST_SERVICES_PYTHON, TEST_SERVICES_FOLDER "/backend.py", m_folder.string()});
    const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
    while (!bfs::exists(m_folder / "services.json"))
    {
        int status = 0;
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
    waitpid(m_child, &status, 0);
}

std::string FakeBackend::GetUrl(const std::string& service, Scheme scheme, const std::string& rest) const
{
    return m_services[scheme == Scheme::Https ? "https" : "http"].asString() + "/" + service + rest;
}

void FakeBackend::PointAt(const char* setting, const std::string& service, Scheme scheme) const
{
    ConfigManager::SetStringVariable(setting, GetUrl(service, scheme, "/"));
}

void FakeBackend::Plan(const std::string& operation, int status, const std::string& body, const std::string& type)
{
    Json::Value answer;
    answer["status"] = status;
    answer["body"] = body;
    answer["type"] = type;
    m_answers[operation] = answer;
    WriteAnswers();
}

void FakeBackend::PlanChunked(const std::string& operation, const std::string& body)
{
    Plan(operation, 200, body, "application/octet-stream");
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
    for (std::string line; std::getline(journal, line);)
        if (Json::Value request = ParseJson(line); operation.empty() || request["operation"].asString() == operation)
            requests.push_back(std::move(request));
    return requests;
}

std::string RunForOutput(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = -1;
    try
    {
        child = Spawn(arguments, &actions);
    }
    catch (const std::runtime_error&)
    {
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, count);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return output;
}

Json::Value ReadWithPython(const std::string& reader, const bfs::path& file)
{
    return ParseJson(RunForOutput({TEST_SERVICES_PYTHON, TEST_SERVICES_FOLDER "/readers.py", reader, file.string()}));
}
