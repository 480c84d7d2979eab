/*
 * Answers DVID's raw requests from a voxel function, after checking the failure switches and the
 * request's path.
 */
#include "support/data/dvidtestserver.h"

#include <cstdio>

// m_voxels is declared before m_server, so it is set before a connection can call Answer and
// outlives the server.
DVIDTestServer::DVIDTestServer(Voxels voxels)
    : m_voxels(std::move(voxels)), m_server([this](const HttpRequest& request) { return Answer(request); })
{
}

std::string DVIDTestServer::GetAddress() const { return "127.0.0.1:" + std::to_string(m_server.GetPort()); }

HttpReply DVIDTestServer::Answer(const HttpRequest& request) const
{
    if (stalls)
        return HttpReply::Stall();
    if (isDown)
        return {503, "busy"};

    const std::string prefix = std::string("/api/node/") + k_uuid + "/" + k_dataName + "/raw/0_1_2/";
    glm::ivec3 size, origin;
    char rest = 0;
    if (request.method != "GET" || request.target.rfind(prefix, 0) != 0 ||
        std::sscanf(request.target.c_str() + prefix.size(), "%d_%d_%d/%d_%d_%d%c", &size.x, &size.y, &size.z, &origin.x,
                    &origin.y, &origin.z, &rest) < 6 ||
        (rest != 0 && rest != '?'))
        return {404, "no such endpoint"};

    std::string body;
    // x runs fastest, then y, then z: a size of 2_2_1 gives (0,0), (1,0), (0,1), (1,1).
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                body.push_back(char(m_voxels(origin + glm::ivec3(x, y, z))));
    if (truncates && !body.empty())
        body.pop_back();
    return {200, body, {"Content-Type: application/octet-stream"}};
}
