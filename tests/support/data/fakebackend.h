#pragma once

#include <json/value.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

#include <sys/types.h>

/// The back-end's stand-in of tests/support/services/backend.py, run as a child process for as long as this object
/// lives. It serves every service of the back-end on one HTTPS and one HTTP port of 127.0.0.1, journals each request
/// with what Python's own readers found in it, and answers as a test plans. Not thread-safe.
///
///     FakeBackend backend;
///     backend.PointAt("accountURL", "account");
///     backend.Plan("login", 200, "<html>", "text/html");
///     ... log in ...
///     backend.Journal("login")[0]["findings"]["password"]
class FakeBackend
{
public:
    enum class Scheme
    {
        Https,
        Http,
    };

    /// Starts the service in `folder`, which it owns, and sets `httpsCAFile` to its authority.
    explicit FakeBackend(const boost::filesystem::path& folder = "backend");
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    /// The address of one of its services, such as "account", with `rest` after it.
    std::string GetUrl(const std::string& service, Scheme scheme = Scheme::Https, const std::string& rest = "") const;
    /// Sets a base-address setting to a service.
    void PointAt(const char* setting, const std::string& service, Scheme scheme = Scheme::Https) const;

    /// From now on, the operation is answered so instead of as usual; with `times`, only its next so many requests.
    void Plan(const std::string& operation, int status, const std::string& body,
              const std::string& type = "application/json", int times = 0);
    /// From now on, the operation is answered in one chunk, without a length.
    void PlanChunked(const std::string& operation, const std::string& body);
    /// From now on, the operation gets no answer.
    void Stall(const std::string& operation);
    /// The operation is answered as usual again.
    void Unplan(const std::string& operation);

    /// Every request so far, oldest first, or those of one operation.
    std::vector<Json::Value> Journal(const std::string& operation = "") const;
    /// Where the storage keeps what was put, and whence the data service serves.
    boost::filesystem::path GetStorageFolder() const { return m_folder / "storage"; }
    boost::filesystem::path GetDataFolder() const { return m_folder / "data"; }

private:
    void WriteAnswers() const;

    boost::filesystem::path m_folder;
    pid_t m_child = -1;
    Json::Value m_services;
    Json::Value m_answers{Json::objectValue};
    int m_plans = 0;
};
