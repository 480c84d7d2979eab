#pragma once

#include "zrframework/zrscene/zrrenderproxy.h"
#include "zrframework/zrtexture/zrtexture.h"

namespace ZR
{
class Camera;
class SceneNode;

/// The queue of what to draw next, and the sky behind it. Frame thread only.
class SceneRenderer
{
public:
    /// Ids from 0 up name the cube map "skybox_<id>.pvr".
    static constexpr int k_noSkybox = -1;
    static constexpr int k_greenScreen = -2;

    SceneRenderer();

    /// Advances the time that shaders see by what has passed since the last call.
    void Update();

    /// Queues the node, visible or not, and its visible descendants. Null queues nothing.
    SceneRenderer& AddNode(SceneNode* node);
    /// Draws the queue and empties it.
    void Render(const Camera* camera);
    void RenderWithProgram(const Camera* camera, const Program* program, bool clearAfter);
    void Clear() { m_queue.clear(); }

    void LoadSkybox(bool createGeometry, int skyboxId);
    /// Writes no depth, so it comes first in a frame.
    void DrawSkybox(const Camera* camera, int skyboxId);

private:
    void DrawCubeMap(const Camera& camera) const;

    std::vector<RenderProxy> m_queue;
    float m_time = 0.0f;
    double m_lastTime;
    Program* m_skyboxProgram = nullptr;
    TexturePtr m_skyboxTexture;
    GLBuffer m_skyboxVertices;
    int m_skyboxId = k_noSkybox;
};
} // namespace ZR
