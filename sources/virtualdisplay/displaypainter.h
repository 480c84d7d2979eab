#pragma once

#include "application/sceneservices.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "virtualdisplay/displaygeometry.h"
#include "zrframework/zrgl/zrglname.h"
#include "zrframework/zrscene/zrmesh.h"
#include "zrframework/zrscene/zrscenerenderer.h"

#include <memory>

namespace ZR
{
class FrameBuffer;
class IMaterialFactory;
} // namespace ZR

/// The OpenGL side of a virtual display. One grid serves every panel; the vertex stage bends it.
class DisplayPainter
{
public:
    /// The markers are spheres in the scene's materials, seen by its camera.
    DisplayPainter(const SceneServices& scene, ZR::IMaterialFactory* materialFactory, glm::ivec2 gridSize);
    ~DisplayPainter();

    /// Sets the camera and the state for the panels that follow.
    void BeginPanels(const ZR::Camera& camera);
    void DrawPanel(const CurvedPanel& panel, const ZR::FrameBuffer& content, float brightness, float opacity) const;
    void DrawOverWindow(const ZR::FrameBuffer& content, float brightness, float opacity) const;
    /// With the scene's camera. The last thing before the handle.
    void DrawMarkers(const std::vector<RadialMenuPose::Marker>& markers);
    void DrawHandle(const ZR::Camera& camera, const glm::mat4& transform);
    /// Leaves the state for opaque drawing.
    static void End();

    /// Into the bound view, at a position from -1 to 1.
    void DrawCursor(glm::vec2 position, glm::ivec2 viewSize);

private:
    void BuildGrid(glm::ivec2 size);
    void DrawGrid(const ZR::Program& program, const ZR::FrameBuffer& content, float brightness, float opacity) const;

    ZR::GLBuffer m_vertices, m_indices;
    int m_indexCount = 0;
    const ZR::Program* m_curvedProgram;
    const ZR::Program* m_screenSpaceProgram;
    const ZR::Program* m_spriteProgram;
    glm::mat4 m_viewProjection{1};

    ZR::Mesh2D m_cursorQuad;
    ZR::TexturePtr m_cursorTexture;
    PrimativeMeshRenderer m_spheres; ///< Not the frame's, which would collect the markers once for each eye.
    ZR::SceneRenderer m_sceneRenderer;
    std::unique_ptr<ZR::SceneNode> m_handleModel;
    ZR::SceneNode* m_handleGlow;
};
