#pragma once

#include "support/data/loopbackserver.h"

#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>
#include <functional>

/// A DVID server on the loopback interface that answers the `raw` endpoint of one 8-bit data instance, which is
/// `Voxel` everywhere; the voxels it was not given are zero, as DVID's are.
class DVIDTestServer
{
public:
    using Voxels = std::function<uint8_t(glm::ivec3)>;

    static constexpr const char* k_uuid = "3f8c";
    static constexpr const char* k_dataName = "grayscale";

    explicit DVIDTestServer(Voxels voxels);

    /// "127.0.0.1:port", as projects store it.
    std::string GetAddress() const;
    const LoopbackServer& GetLoopback() const { return m_server; }

    /// While set, every request fails with 503.
    std::atomic<bool> isDown = false;
    /// While set, no request is answered.
    std::atomic<bool> stalls = false;
    /// While set, replies lose their last byte.
    std::atomic<bool> truncates = false;

private:
    HttpReply Answer(const HttpRequest& request) const;

    Voxels m_voxels;
    LoopbackServer m_server;
};
