/*
 * Loads scene models and hands matrices and colours for each instance to the graphics card.
 */
#include "application/models.h"

#include "zrframework/zrscene/zrmesh.h"
#include "zrframework/zrscene/zrsceneloader.h"
#include "zrframework/zrscene/zrscenenode.h"

std::unique_ptr<ZR::SceneNode> LoadModel(ZR::IMaterialFactory& materials, const std::string& path, bool instanced)
{
    ZR::SceneLoader loader;
    loader.SetMaterialFactory(&materials);
    std::unique_ptr<ZR::SceneNode> model = loader.Load(path, instanced);
    model->UploadMeshes(true);
    return model;
}

void SetInstances(ZR::RenderProxy& proxy, std::span<const glm::mat4> matrices)
{
    proxy.m_worldMatrix.assign(matrices.begin(), matrices.end());
    // Existing colours are kept: 2 colours and 5 matrices give 3 new white ones.
    proxy.m_colors.resize(matrices.size(), glm::vec4(1));

    ZR::IMesh& mesh = *proxy.GetMesh();
    mesh.SetInstanceCount(int(matrices.size()));
    // Both vectors have their final size by now; a later resize could move the storage behind
    // these pointers.
    mesh.SetInstanceMatrices(proxy.m_worldMatrix.data());
    mesh.SetInstanceColors(proxy.m_colors.data());
    mesh.UploadInstanceMatrices();
    mesh.UploadInstanceColors();
}
