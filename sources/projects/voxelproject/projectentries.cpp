/*
 * Gives a project access to its own part of the shared session state, so that callers need not
 * know whether it is the loaded or the attached one. Getters read the world state, from its plain
 * values or, for texts and rasters, from buffer slots. Setters hand the value to the session
 * client and do not write to the world state themselves, so a getter should not be relied on to
 * return a value just set.
 */
#include "projects/voxelproject/projectentries.h"

#include "foundation/voxels/rasterserialisation.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "statesync/worldstate.h"

namespace Sections = StateSync::Sections;
using Client = MultiplayerClient;
using Entry = IStateProcessor;
using StateSync::ProjectSlot;

// The slot is chosen once, from the project's state at this moment. Its services must exist, as
// they are used unchecked.
ProjectEntries::ProjectEntries(const BaseProject& project)
    : m_client(project.GetServices()->session),
      m_world(project.GetServices()->world),
      m_project(project.GetIsAttached() ? ProjectSlot::Attached : ProjectSlot::Loaded)
{
}

glm::mat4 ProjectEntries::GetTransform() const
{
    // In these pairs the loaded project's value comes first and the attached one's second;
    // swapping them would mix up the two projects.
    return Own(m_world->Values().projectTransformation, m_world->Values().attachedProjectTransformation);
}

glm::mat4 ProjectEntries::GetMeshTransform() const
{
    return Own(m_world->Values().meshTransformation, m_world->Values().attachedMeshTransformation);
}

int ProjectEntries::GetRenderID() const
{
    return Own(m_world->Values().shaderRenderID, m_world->Values().attachedShaderRenderID);
}

int ProjectEntries::GetVariant() const
{
    return Own(m_world->Values().shaderVariant, m_world->Values().attachedShaderVariant);
}

std::string ProjectEntries::GetUniforms() const
{
    // The same text that SetUniforms publishes, such as the serialised parameters sent by the
    // octree host.
    return m_world->m_buffer.GetSlot(Own(Sections::ShaderUniforms, Sections::AttachedShaderUniforms));
}

glm::ivec4 ProjectEntries::GetColorIds() const
{
    // Despite the field's name, these are four colour ids, one per channel, and not a matrix.
    return Own(m_world->Values().colorMatrix, m_world->Values().attachedColorMatrix);
}

int ProjectEntries::GetPaletteNumber() const
{
    return Own(m_world->Values().colorPalette, m_world->Values().attachedColorPalette);
}

std::string ProjectEntries::GetPaletteID() const
{
    return m_world->m_buffer.GetSlot(Own(Sections::PaletteHash, Sections::AttachedPaletteHash));
}

Raster ProjectEntries::GetPaletteRaster() const
{
    return m_world->m_buffer.GetSlot(Own(Sections::PaletteRaster, Sections::AttachedPaletteRaster));
}

int ProjectEntries::GetFrame() const
{
    return int(Own(m_world->Values().timepointID, m_world->Values().attachedTimepointID));
}

bool ProjectEntries::IsPlaying() const
{
    return Own(m_world->Values().isMoviePlaying, m_world->Values().isAttachedMoviePlaying);
}

int ProjectEntries::GetRateIndex() const { return Own(m_world->Values().frameHz, m_world->Values().attachedFrameHz); }

// The transform has a client method of its own for each kind of project, so Own selects a member
// function here instead of a slot being passed to Publish.
void ProjectEntries::SetTransform(const glm::mat4& transform)
{
    (m_client->*Own(&Client::UpdateProjectTransform, &Client::UpdateAttachedProjectTransform))(transform);
}

void ProjectEntries::SetMeshTransform(const glm::mat4& transform)
{
    m_client->Publish(m_project, Entry::MeshTransformation, transform);
}

void ProjectEntries::SetRenderID(int id) { m_client->Publish(m_project, Entry::ShaderRenderID, id); }

void ProjectEntries::SetVariant(int variant) { m_client->Publish(m_project, Entry::ShaderVariant, variant); }

void ProjectEntries::SetUniforms(const std::string& uniforms)
{
    m_client->Publish(m_project, Entry::ShaderUniforms, uniforms);
}

void ProjectEntries::SetColorIds(const glm::ivec4& ids) { m_client->Publish(m_project, Entry::ColorMatrix, ids); }

// Id and raster are separate entries, published one after the other with the id first, and they
// are read separately too.
void ProjectEntries::SetPalette(std::string id, const Raster& raster)
{
    m_client->Publish(m_project, Entry::PaletteHash, id);
    m_client->Publish(m_project, Entry::PaletteRaster, raster);
}

// Published as unsigned: a frame of -1 goes out as 4294967295, and the cast to int in GetFrame
// makes that -1 again.
void ProjectEntries::SetFrame(int frame) { m_client->Publish(m_project, Entry::TimepointID, uint32_t(frame)); }

void ProjectEntries::SetPlaying(bool playing) { m_client->Publish(m_project, Entry::IsMoviePlaying, playing); }

// Sent as one byte, which is ample for the nine entries of the rate table; an index of 256 would
// arrive as 0.
void ProjectEntries::SetRateIndex(int index) { m_client->Publish(m_project, Entry::FrameHz, uint8_t(index)); }
