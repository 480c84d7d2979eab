#pragma once

#include "zrframework/zrmaterials/zrimaterialfactory.h"
#include "zrframework/zrscene/zrscenenode.h"

#include <map>

namespace pugi
{
class xml_node;
}

namespace ZR
{
class Mesh;

struct MeshEntry
{
    std::shared_ptr<Mesh> mesh;
    std::string materialSymbol;
};

/// Reads ".bdae" models (docs/asset-formats.md). What one file defines, later files of the same loader may refer to.
/// Frame thread only.
class SceneLoader
{
public:
    /// The factory is borrowed.
    void SetMaterialFactory(IMaterialFactory* factory) { m_materialFactory = factory; }

    /// A tree under a node named "root", whose meshes are yet to be uploaded. A missing file is logged and gives the
    /// root alone; a damaged one throws `std::runtime_error`.
    std::unique_ptr<SceneNode> Load(const std::string& path, bool instanced = false);

private:
    void ReadTables(FileHandle& file);
    void ReadScene(const pugi::xml_node& collada, SceneNode& root);
    void ReadNode(const pugi::xml_node& element, SceneNode& parent);
    void ReadGeometry(const pugi::xml_node& instance, SceneNode& node);
    MaterialDescription DescribeMaterial(const std::string& materialId) const;

    std::map<std::string, std::vector<MeshEntry>> m_geometries;
    std::map<std::string, MaterialDescription> m_effects;
    std::map<std::string, std::string> m_names;
    std::map<std::string, std::string> m_materials; ///< Material id to effect id.
    IMaterialFactory* m_materialFactory = nullptr;
};
} // namespace ZR
