#pragma once

#include "zrframework/zrmaterials/zrimaterialfactory.h"

#include <map>

namespace ZR
{
class Material;
}

/// Dresses the surfaces of model files in the materials of "Materials.xml". Frame thread only.
class MaterialFactory : public ZR::IMaterialFactory
{
public:
    void LoadMaterialList();

    std::shared_ptr<ZR::MaterialInstance> CreateMaterial(const ZR::MaterialDescription& description,
                                                         const std::string& name) override;

private:
    std::map<std::string, std::shared_ptr<ZR::Material>> m_materials;
};
