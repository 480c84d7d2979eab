#pragma once

#include "foundation/voxels/raster.h"
#include "statesync/publishing.h"

#include <glm/glm.hpp>

#include <string>

class BaseProject;
class MultiplayerClient;

namespace StateSync
{
class WorldState;
}

/// The session has most entries twice, for the loaded and for the attached project. This reads and writes one
/// project's own. Numbers that the session has not set are -1, texts empty and matrices zero.
class ProjectEntries
{
public:
    explicit ProjectEntries(const BaseProject& project);

    glm::mat4 GetTransform() const;
    glm::mat4 GetMeshTransform() const;
    int GetRenderID() const;
    int GetVariant() const;
    std::string GetUniforms() const;
    glm::ivec4 GetColorIds() const;
    int GetPaletteNumber() const;
    std::string GetPaletteID() const;
    Raster GetPaletteRaster() const;
    int GetFrame() const;
    bool IsPlaying() const;
    int GetRateIndex() const;

    void SetTransform(const glm::mat4& transform);
    void SetMeshTransform(const glm::mat4& transform);
    void SetRenderID(int id);
    void SetVariant(int variant);
    void SetUniforms(const std::string& uniforms);
    void SetColorIds(const glm::ivec4& ids);
    void SetPalette(std::string id, const Raster& raster);
    void SetFrame(int frame);
    void SetPlaying(bool playing);
    void SetRateIndex(int index);

private:
    /// By value, since the session's fields are not aligned.
    template <class T>
    T Own(T loaded, T attached) const
    {
        return m_project == StateSync::ProjectSlot::Attached ? attached : loaded;
    }

    MultiplayerClient* m_client;
    const StateSync::WorldState* m_world;
    StateSync::ProjectSlot m_project;
};
