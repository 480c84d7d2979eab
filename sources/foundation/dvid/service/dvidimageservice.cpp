/*
 * Turns a request for a slanted plane into one download of the upright box of voxels around it,
 * then picks the voxel under each sample out of that box. The same PlaneSampling sizes the box
 * from the plane's corners and later finds each sample, so both round alike. Arguments, names and
 * box size are checked before the network is used, and `samples` is written only after the body
 * has proved to have the right length.
 */
#include "foundation/dvid/service/dvidimageservice.h"

#include "online/http/service.h"
#include "zrframework/zrlog.h"

#include <glm/glm.hpp>

#include <array>
#include <cmath>

namespace
{
/// Refuses planes whose box would take more than this to download, such as a long one at a slant.
constexpr int64_t k_maxBoxVoxels = int64_t{1} << 28;

// Covers `origin` up to, but not including, `origin + size` on each axis.
struct VoxelBox
{
    glm::ivec3 origin{0};
    glm::ivec3 size{0};

    // The first factor is widened so that the whole product is computed in 64 bits; 2048 x 2048 x
    // 2048 would overflow an int.
    int64_t GetVoxelCount() const { return int64_t{size.x} * size.y * size.z; }
};

/// The voxel that sample (i, j) lies in: samples sit at the middles of their cells, and the plane's middle at `centre`.
class PlaneSampling
{
public:
    // The first sample lies half a plane, less half a step, before the centre. With width 4,
    // centre x = 10 and a step of 1, it is at 10 - 1.5 = 8.5, and the row falls in voxels 8, 9, 10
    // and 11.
    PlaneSampling(int width, int height, glm::ivec3 centre, glm::dvec3 stepU, glm::dvec3 stepV)
        : m_width(width),
          m_height(height),
          m_first(glm::dvec3(centre) - (width / 2.0 - 0.5) * stepU - (height / 2.0 - 0.5) * stepV),
          m_stepU(stepU),
          m_stepV(stepV)
    {
    }

    glm::ivec3 VoxelOf(int i, int j) const
    {
        // Floor, not a plain cast, which rounds towards zero and would put both -0.5 and 0.5 in
        // voxel 0.
        return glm::ivec3(glm::floor(m_first + double(i) * m_stepU + double(j) * m_stepV));
    }

    /// Samples are an affine function of (i, j), so the corners bound them all.
    VoxelBox GetBox() const
    {
        const std::array corners{VoxelOf(0, 0), VoxelOf(m_width - 1, 0), VoxelOf(0, m_height - 1),
                                 VoxelOf(m_width - 1, m_height - 1)};
        glm::ivec3 low = corners[0], high = corners[0];
        for (const glm::ivec3& corner : corners)
        {
            low = glm::min(low, corner);
            high = glm::max(high, corner);
        }
        // Both corners belong to the box, hence the 1: voxels 8 to 11 make 4, and a flat plane is
        // still one voxel thick.
        return {low, high - low + 1};
    }

private:
    int m_width;
    int m_height;
    glm::dvec3 m_first;
    glm::dvec3 m_stepU;
    glm::dvec3 m_stepV;
};

std::string Triple(glm::ivec3 value)
{
    return std::to_string(value.x) + "_" + std::to_string(value.y) + "_" + std::to_string(value.z);
}

/// A segment of the path, which must stay one.
bool IsPlainSegment(const std::string& segment) { return !segment.empty() && segment != "." && segment != ".."; }

std::string BaseUrl(std::string server)
{
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server.find("://") == std::string::npos ? "http://" + server : server;
}
} // namespace

DVIDImageService::DVIDImageService(DVIDConfig config) : m_config(std::move(config)) {}

bool DVIDImageService::RetrieveArbitraryImage(int width, int height, glm::ivec3 centre, glm::dvec3 stepU,
                                              glm::dvec3 stepV, std::span<uint8_t> samples, std::stop_token stop) const
{
    // Logs and yields false, so a check can leave in one statement. The exits for a stop bypass
    // it, as being abandoned is no failure to warn of.
    const auto fail = [&](const std::string& why) {
        Print(LogWarning, "No DVID plane from %s: %s", m_config.dataName.c_str(), why.c_str());
        return false;
    };
    if (width <= 0 || height <= 0 || samples.size() < size_t(width) * size_t(height))
        return fail("the plane is empty, or its buffer too small");
    if (!IsPlainSegment(m_config.uuid) || !IsPlainSegment(m_config.dataName))
        return fail("the node or the data instance has no usable name");

    const PlaneSampling plane(width, height, centre, stepU, stepV);
    const VoxelBox box = plane.GetBox();
    if (box.GetVoxelCount() > k_maxBoxVoxels)
        return fail("the plane's box is too large to fetch");

    std::string uuid, dataName;
    WebUtils::UrlEncode(m_config.uuid, uuid);
    WebUtils::UrlEncode(m_config.dataName, dataName);
    WebUtils::UrlRequest request;
    // Size comes before origin: a 4 x 4 x 1 box at (8, 8, 20) ends the path in "4_4_1/8_8_20".
    request.SetUrl(BaseUrl(m_config.server) + "/api/node/" + uuid + "/" + dataName + "/raw/0_1_2/" + Triple(box.size) +
                   "/" + Triple(box.origin) + "?u=" + m_config.user);
    request.SetMethod(WebUtils::UrlRequest::GET);

    if (stop.stop_requested())
        return false;
    WebUtils::Service& service = WebUtils::Service::GetInstance();
    // Cancels from the thread that asks for the stop, which frees this one from Fetch. Declared
    // after `request`, it is destroyed first, and its destructor waits for a callback running
    // elsewhere, so the captured references stay valid.
    const std::stop_callback abandon(stop, [&] { service.Cancel(request); });
    const WebUtils::UrlResponsePtr response = service.Fetch(request);
    if (stop.stop_requested())
        return false;
    if (!response->IsComplete())
        return fail("the server answered " + std::to_string(response->GetResponseCode()));
    const std::string& voxels = response->GetBody();
    // One byte per voxel. The loop below indexes the body unchecked and relies on this exact
    // length.
    if (voxels.size() != size_t(box.GetVoxelCount()))
        return fail("the server sent " + std::to_string(voxels.size()) + " bytes for " +
                    std::to_string(box.GetVoxelCount()) + " voxels");

    for (int j = 0; j < height; ++j)
    {
        for (int i = 0; i < width; ++i)
        {
            // Relative to the box, x runs fastest, then y, then z: in a 4 x 4 x 2 box, (1, 2, 1)
            // is byte 1 + 4 * (2 + 4 * 1) = 25.
            const glm::ivec3 p = plane.VoxelOf(i, j) - box.origin;
            samples[size_t(j) * size_t(width) + size_t(i)] =
                uint8_t(voxels[size_t(p.x) + size_t(box.size.x) * (size_t(p.y) + size_t(box.size.y) * size_t(p.z))]);
        }
    }
    return true;
}
