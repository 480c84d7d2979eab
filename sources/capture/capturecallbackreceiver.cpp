/*
 * Hands one off-screen picture to a callback, drawn at higher volume quality if the setting asks
 * for it. PreRender raises the quality of the open volumes and stores in m_restoreQuality how to
 * undo each change; PostRender runs these steps once the picture is drawn. PushFrame then marks
 * the receiver done and passes the picture on.
 */
#include "capture/capturecallbackreceiver.h"

#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"

CaptureCallbackReceiver::CaptureCallbackReceiver(glm::ivec2 size, bool alpha, std::function<void(Raster)> callback)
    : m_size(size), m_alpha(alpha), m_callback(std::move(callback))
{
}

void CaptureCallbackReceiver::PushFrame(Raster frame)
{
    // Comes first, so that IsDone already holds while the callback runs.
    m_done = true;
    m_callback(std::move(frame));
}

void CaptureCallbackReceiver::PreRender(Core* core)
{
    if (!ConfigManager::GetBoolVariable("highResCameraCapture") || core->GetCaptureManager()->GetIsThumbnailCapture())
        return;

    for (VoxelProject* volume : GetOpenVolumes(*core->GetProjectHost()))
    {
        OctreeDriver* octree = volume->GetOctree();
        const auto forceHighRes = [octree](bool force) {
            octree->SetForceHighRes(force);
            octree->Update();
        };
        forceHighRes(true);
        m_restoreQuality.push_back([=] { forceHighRes(false); });

        // The exchange runs as the lambda is built, so the stride drops to its minimum here.
        if (auto* stride = volume->GetRenderSchemes()->GetCurrentRender()->FindFloat("Performance"))
            m_restoreQuality.push_back(
                [stride, usual = std::exchange(stride->value, stride->min)] { stride->value = usual; });
    }
}

void CaptureCallbackReceiver::PostRender(Core*)
{
    // The list is emptied first, so each undo step runs once.
    for (const auto& restore : std::exchange(m_restoreQuality, {}))
        restore();
}
