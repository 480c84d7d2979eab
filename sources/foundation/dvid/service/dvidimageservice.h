#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>

/// Where the image data of a DVID server lies.
struct DVIDConfig
{
    /// "host:port", with or without "http://" or "https://".
    std::string server;
    /// The version node.
    std::string uuid;
    /// The data instance, of 8-bit voxels.
    std::string dataName;
    std::string user = "anonymous";
};

/// Planes at any angle through the 8-bit volume of a DVID data instance. It fetches the box around the plane through
/// the server's `raw` endpoint and samples it at the nearest voxel. Thread-safe; each call blocks on the network.
class DVIDImageService
{
public:
    explicit DVIDImageService(DVIDConfig config);

    /// Fills `samples` with width x height voxels, row after row along `stepU`, rows along `stepV`, around `centre`.
    /// False, with `samples` untouched and the reason logged, if the server fails or the request is stopped.
    bool RetrieveArbitraryImage(int width, int height, glm::ivec3 centre, glm::dvec3 stepU, glm::dvec3 stepV,
                                std::span<uint8_t> samples, std::stop_token stop = {}) const;

    const DVIDConfig& GetConfig() const { return m_config; }

private:
    DVIDConfig m_config;
};
