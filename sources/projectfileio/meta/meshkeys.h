#pragma once

/// The entries that an experiment has for its meshes; see docs/mesh-records.md.
namespace MeshKeys
{
// Each is followed by a mesh's name.
constexpr const char* k_geometry = "meshes::";
constexpr const char* k_box = "meshBoundingBoxes::";
constexpr const char* k_sizes = "meshMeta::";
constexpr const char* k_colors = "meshColors::";
constexpr const char* k_tagsOfMesh = "meshSpecificTags::";
constexpr const char* k_materials = "meshMaterials::";
constexpr const char* k_transform = "meshTransform::";
constexpr const char* k_meshEntries[] = {k_geometry, k_box, k_sizes, k_colors, k_tagsOfMesh, k_materials, k_transform};

/// Followed by a tag.
constexpr const char* k_tagOpacity = "tagOpacities::";

constexpr const char* k_setTransform = "meshTransform";
constexpr const char* k_tags = "meshTags";
constexpr const char* k_review = "meshReview";
} // namespace MeshKeys
