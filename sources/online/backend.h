#pragma once

#include <string>

/// Where this program finds its outside services, and the fixed words of their paths. Every address is a setting,
/// empty by default; an empty address means the service is not used, and whoever calls it reports the failure it
/// would have had without an answer.
namespace Backend
{
/// The settings that hold the base address of a service, as the user wrote them.
enum class Service
{
    /// Rooms and server status, plain HTTP.
    Rooms,
    /// Usage reports and the newest build.
    UsageAndUpdates,
    /// Logins and cloud credentials; only an https address is used.
    Accounts,
    ProjectCatalogue,
    PresentationCatalogue,
    /// The data-sharing service's upload relay and its web front, which the submission address points into.
    UploadRelay,
    WebFront,
    /// The remote-rendering concierge.
    Concierge,
    /// Stand-ins for the cloud's own hosts; empty means the cloud's.
    ComputeEndpoint,
    CommandEndpoint,
    StorageEndpoint,
};

/// The setting's name, as in "DefaultVarConfig.xml".
const char* GetSettingName(Service service);

/// The base address, never ending in "/": `JoinUrlPath` adds one after each part. Empty if it is not set.
std::string GetAddress(Service service);

/// Whether the address of a service that carries secrets may be used: it is https.
bool IsEncrypted(const std::string& address);

/// A PEM file of trust anchors that every HTTPS transfer accepts beside the system's; empty for none.
std::string GetTrustAnchorFile();

/// Secrets and other plain-text settings.
enum class Secret
{
    ProjectCatalogueToken,
    PresentationCatalogueToken,
    /// Scrambles the usage log on disk; never sent.
    UsageLogKey,
    SupportEmail,
};
std::string GetSetting(Secret secret);

/// The first word of most back-end paths.
inline constexpr const char* k_serverApp = "serverApp";

/// Path words of the back-end's operations.
namespace Path
{
inline constexpr const char* k_reportUsage = "reportUsage";
inline constexpr const char* k_latestVersion = "latestVersion";
inline constexpr const char* k_installerName = "getInstallerName";
inline constexpr const char* k_login = "login";
inline constexpr const char* k_loginWithToken = "loginWithToken";
inline constexpr const char* k_acceptMacAddress = "acceptMacAddress";
inline constexpr const char* k_acceptServerStatus = "acceptServerStatus";
} // namespace Path
} // namespace Backend
