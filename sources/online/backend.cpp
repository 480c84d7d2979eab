/*
 * Looks up service addresses and plain-text settings by an enum key. Two constant tables give the
 * setting's name, Find searches them, and the value is read from ConfigManager on each call, so
 * nothing is cached here. GetAddress trims the result and GetSetting has a fallback for one key.
 */
#include "online/backend.h"

#include "configsettings/configmanager.h"

#include <array>
#include <utility>

namespace Backend
{
namespace
{
// Rows are found by key, so their order is free. A new Service needs a row here: without one the
// code still compiles, but Find returns an empty name.
constexpr std::array k_serviceSettings = {
    std::pair{Service::Rooms, "backendURL"},
    std::pair{Service::UsageAndUpdates, "usageURL"},
    std::pair{Service::Accounts, "accountURL"},
    std::pair{Service::ProjectCatalogue, "projectCatalogueURL"},
    std::pair{Service::PresentationCatalogue, "presentationCatalogueURL"},
    std::pair{Service::UploadRelay, "exhibraRelayURL"},
    std::pair{Service::WebFront, "exhibraWebURL"},
    std::pair{Service::Concierge, "conciergeURL"},
    std::pair{Service::ComputeEndpoint, "awsEC2Endpoint"},
    std::pair{Service::CommandEndpoint, "awsSSMEndpoint"},
    std::pair{Service::StorageEndpoint, "awsS3Endpoint"},
};

constexpr std::array k_secretSettings = {
    std::pair{Secret::ProjectCatalogueToken, "projectCatalogueToken"},
    std::pair{Secret::PresentationCatalogueToken, "presentationCatalogueToken"},
    std::pair{Secret::UsageLogKey, "usageLogKey"},
    std::pair{Secret::SupportEmail, "supportEmail"},
};

/// The usage log must stay readable when the settings are missing, as in a program that never loaded them.
constexpr const char* k_defaultUsageLogKey = "Tv7Qm2Xr";

template <class Key, size_t N>
const char* Find(const std::array<std::pair<Key, const char*>, N>& table, Key key)
{
    for (const auto& [candidate, name] : table)
        if (candidate == key)
            return name;
    return "";
}
} // namespace

const char* GetSettingName(Service service) { return Find(k_serviceSettings, service); }

std::string GetAddress(Service service)
{
    std::string address = ConfigManager::GetEarlyStringVariable(GetSettingName(service), "");
    // "host/api//" becomes "host/api", and a value made only of slashes becomes empty, which
    // counts as not set.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

// The comparison is exact: an empty address or a scheme in capitals counts as not encrypted.
bool IsEncrypted(const std::string& address) { return address.starts_with("https://"); }

std::string GetTrustAnchorFile() { return ConfigManager::GetEarlyStringVariable("httpsCAFile", ""); }

std::string GetSetting(Secret secret)
{
    const std::string value = ConfigManager::GetEarlyStringVariable(Find(k_secretSettings, secret), "");
    // Only the usage log key is replaced when empty; the other settings reach the caller as they
    // are.
    return value.empty() && secret == Secret::UsageLogKey ? k_defaultUsageLogKey : value;
}
} // namespace Backend
