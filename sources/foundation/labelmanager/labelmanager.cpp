/*
 * Keeps a project's labels in step between memory, database, session and movie key frame, and
 * draws them as billboards. Memory holds positions in local coordinates while records hold voxels,
 * so loading multiplies by the voxel size and storing divides by it. Attach has to run before
 * Load, which already renders textures with the attached factory. An edit changes the list, writes
 * a batch if storing is allowed, and ends in Publish; Update may in turn replace the whole list
 * with the one from the world state.
 */
#include "foundation/labelmanager/labelmanager.h"

#include "configsettings/configmanager.h"
#include "foundation/annotationfiles/coordinatetable.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "projects/editpolicy.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/projecthost.h"
#include "statesync/worldstate.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <algorithm>

using CoordinateTable::GetVoxelSize;
using ProjectIO::DBAccessor;
using ProjectIO::DBBatch;
using Records::PlacedLabelInfo;

namespace
{
const std::string k_cataloguePrefix = "labels::";
const std::string k_placedPrefix = "labelInstancesScaled::";
// Not a prefix of the scaled one, so a search for old records does not find the new ones.
const std::string k_legacyPrefix = "labelInstances::";
// Given to old records, which carry no scale of their own.
constexpr float k_legacyScale = 0.0005f;
constexpr float k_reach = 0.04f;
constexpr glm::ivec4 k_white{255};

struct LegacyLabel
{
    glm::vec3 position{0};
    std::string text;

    // Has to keep matching the records already stored, or they can no longer be migrated.
    void Serialise(ZRSerialisation::Serialiser& s) { s(position, text); }
};

/// With complete keys.
template <class T>
std::vector<std::pair<std::string, T>> List(const DBAccessor& database, const std::string& prefix)
{
    std::vector<std::pair<std::string, T>> records;
    database.GetRecordsWithPrefix(database.ScopedKey(prefix), records);
    return records;
}

/// Of a label whose position is in voxels.
std::string KeyOf(const DBAccessor& database, const PlacedLabelInfo& stored)
{
    // Text, position and scale make up the key, so storing an identical label again replaces its
    // record. "Axon" at (1, 2, 3) with scale 0.0005 ends in
    // "Axon1.000000_2.000000_3.000000_scale:0.000500".
    const glm::vec3& at = stored.position;
    return database.ScopedKey(k_placedPrefix + stored.text +
                              ZR::Format("%f_%f_%f_scale:%f", at.x, at.y, at.z, stored.scale));
}

// "a\r\nb" becomes "a<n>b". Text already converted passes through unchanged, so it does no harm to
// apply this twice.
std::string WithMarkupLineBreaks(const std::string& text)
{
    std::string result;
    for (const char character : text)
    {
        if (character == '\n')
            result += "<n>";
        else if (character != '\r')
            result += character;
    }
    return result;
}

LabelManager::LabelTexture Render(const std::string& text, LabelTextureFactory& factory)
{
    constexpr int k_maxWidth = 400;
    constexpr glm::vec4 k_background{0.01f};

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex("Large");
    // Wrapping comes before measuring, since the texture is made from the wrapped text and needs
    // that text's size.
    const std::string wrapped = engine.GetWordWrappedString(text, k_maxWidth, style);
    const glm::ivec2 size = engine.GetTextSize(wrapped, k_white, style);
    return {factory.GetTexture(wrapped, k_white, k_background, style, size, true), size};
}

const bool k_registered = ProjectFeatureRegistry::Register<LabelManager>("labels");
} // namespace

void LabelManager::Attach(const ProjectServices& services)
{
    m_project = &services.project;
    m_textFactory = services.labels;
    m_session = {services.session, services.world};
    m_host = services.host;
}

void LabelManager::Update(const FeatureFrame& frame) { Update(m_project, frame.geometry, m_textFactory); }

void LabelManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

void LabelManager::InjectDB(DBAccessor database)
{
    m_database = database;
    m_labels.clear();
    m_labelTextures.clear();
    m_placedLabels.clear();

    // The catalogue has to be complete before the placed labels load, because those without a
    // catalogue text are deleted. Migration comes between, so that old labels are loaded in the
    // same pass.
    for (const auto& [key, text] : List<std::string>(m_database, k_cataloguePrefix))
        AddToCatalogue(WithMarkupLineBreaks(text), *m_textFactory);
    MigrateLegacyLabels();
    LoadPlacedLabels();
}

void LabelManager::AddToCatalogue(const std::string& text, LabelTextureFactory& factory)
{
    // The list gives a text its index and the map its picture. Both are filled together, which is
    // what lets GetLabelTexture use `at`.
    m_labels.push_back(text);
    m_labelTextures[text] = Render(text, factory);
}

void LabelManager::MigrateLegacyLabels()
{
    const auto legacy = List<LegacyLabel>(m_database, k_legacyPrefix);
    DBBatch batch;
    for (const auto& [key, label] : legacy)
    {
        // The position is taken over as it is, in voxels, which is what KeyOf and LoadPlacedLabels
        // expect.
        const PlacedLabelInfo stored{label.position, label.text, k_legacyScale};
        batch.PutRecord(KeyOf(m_database, stored), stored);
        batch.DeleteKey(key);
    }
    if (!legacy.empty())
        m_database.Write(batch);
}

void LabelManager::LoadPlacedLabels()
{
    const glm::vec3 voxelSize = GetVoxelSize(m_database);
    // The records are a copy, so keys can be deleted while walking through them.
    for (const auto& [key, stored] : List<PlacedLabelInfo>(m_database, k_placedPrefix))
    {
        if (m_labelTextures.contains(stored.text))
            m_placedLabels.push_back({stored.position * voxelSize, stored.text, stored.scale});
        else
            m_database.DeleteKey(key);
    }
}

// Takes the label in local coordinates, by value, so the conversion leaves the caller's alone: at
// a voxel size of 0.5, local 3 is stored as 6.
void LabelManager::Put(DBBatch& batch, PlacedLabelInfo label) const
{
    label.position /= GetVoxelSize(m_database);
    batch.PutRecord(KeyOf(m_database, label), label);
}

/// Looks for the record: multiplying by the voxel size and dividing again does not always give its key back.
void LabelManager::Delete(DBBatch& batch, const PlacedLabelInfo& label) const
{
    const glm::vec3 voxelSize = GetVoxelSize(m_database);
    // The prefix also finds longer texts, such as "Axon 2" for "Axon", so the text is compared
    // again below.
    for (const auto& [key, stored] : List<PlacedLabelInfo>(m_database, k_placedPrefix + label.text))
    {
        // Either side may carry the rounding. A label loaded from its record matches exactly by
        // the multiplication, one placed since then by the division that Put made.
        const bool isThere =
            stored.position * voxelSize == label.position || stored.position == label.position / voxelSize;
        if (isThere && stored.text == label.text && stored.scale == label.scale)
            batch.DeleteKey(key);
    }
}

void LabelManager::Publish()
{
    // Sends the whole list, not the change, so it has to follow the edit.
    m_session.client->UpdateLabels(m_placedLabels);
    UpdateKeyFrame();
}

void LabelManager::UpdateKeyFrame() { m_host->UpdateWorldStateKeyFrame(); }

void LabelManager::Update(BaseProject* project, GeometryRenderer* renderer, LabelTextureFactory* factory)
{
    // Reading in place keeps a label that is being dragged where it is in memory.
    if (const StateSync::WorldState& world = *m_session.world;
        world.m_isDirty && !world.m_buffer.ReadSlot(StateSync::Sections::Labels, m_placedLabels))
        m_placedLabels.clear();
    // Comes after the world state has been read, so that hidden labels stay current and are right
    // when shown again.
    if (!ConfigManager::GetBoolVariable("showLabels"))
        return;

    const ITransformation& placement = *project->GetTransformation();
    // Labels grow with the project: at twice its fitting scale, a label of scale 0.0005 is drawn
    // at 0.001.
    const float zoom = placement.GetScale() / placement.GetFitScale();
    for (PlacedLabelInfo& label : m_placedLabels)
    {
        // A label from the world state may have raw line breaks or a text that the catalogue
        // lacks. It is converted first and added only if still unknown, so the lookup below finds
        // a picture. The addition is in memory only.
        if (!m_labelTextures.contains(label.text))
            label.text = WithMarkupLineBreaks(label.text);
        if (!m_labelTextures.contains(label.text))
            AddToCatalogue(label.text, *factory);

        const LabelTexture& picture = m_labelTextures.at(label.text);
        renderer->SetTexture(picture.texture, picture.size, picture.size / 2);
        renderer->AddVertex(label.position, zoom * label.scale, k_white);
        renderer->CommitBillboards();
    }
}

void LabelManager::PushLabel(int index, glm::vec3 position, float scale)
{
    // A negative index turns into a huge unsigned one, so this single test refuses both ends.
    if (size_t(index) >= m_labels.size())
        return;

    m_placedLabels.push_back({position, m_labels[index], scale});
    if (DBBatch batch; MayStoreEdits(m_session.client))
    {
        Put(batch, m_placedLabels.back());
        m_database.Write(batch);
    }
    Publish();
}

void LabelManager::EraseLabel(PlacedLabelInfo label)
{
    const auto found = std::ranges::find(m_placedLabels, label.position, &PlacedLabelInfo::position);
    if (found == m_placedLabels.end())
        return;

    if (DBBatch batch; MayStoreEdits(m_session.client))
    {
        // Uses the label found, as only the position of the argument was compared, and does so
        // before `erase` invalidates it.
        Delete(batch, *found);
        m_database.Write(batch);
    }
    m_placedLabels.erase(found);
    Publish();
}

void LabelManager::EraseAllLabels()
{
    m_placedLabels.clear();
    if (MayStoreEdits(m_session.client))
        m_database.DeleteWithPrefix(k_placedPrefix);
    Publish();
}

// Distances are taken in the room, after the transformation, so the reach does not change with the
// project's zoom. With no labels the search returns the end, which is tested before it is
// dereferenced.
PlacedLabelInfo* LabelManager::GetClosestLabel(glm::vec3 worldPoint, const ITransformation* transformation)
{
    const auto distance = [&](const PlacedLabelInfo& label) {
        return glm::distance(transformation->LocalToWorld(label.position), worldPoint);
    };
    const auto closest = std::ranges::min_element(m_placedLabels, {}, distance);
    return closest != m_placedLabels.end() && distance(*closest) < k_reach ? &*closest : nullptr;
}

bool LabelManager::Holds(const PlacedLabelInfo* label) const
{
    // Compares addresses alone and does not follow `label`, which may be null or dangling.
    return std::ranges::any_of(m_placedLabels, [&](const PlacedLabelInfo& held) { return &held == label; });
}

void LabelManager::MoveLabel(PlacedLabelInfo* label, glm::vec3 position)
{
    if (!Holds(label))
        return;
    // The record keeps the position from before the drag until SaveMovedLabel replaces it.
    label->position = position;
    Publish();
}

void LabelManager::SaveMovedLabel(PlacedLabelInfo* label, glm::vec3 oldPosition)
{
    if (!Holds(label) || !MayStoreEdits(m_session.client))
        return;

    DBBatch batch;
    // Looks up the record by the position before the drag, which the caller must have kept.
    // Deleting comes before storing, because a label dropped where it began may have the same key.
    Delete(batch, {oldPosition, label->text, label->scale});
    Put(batch, *label);
    m_database.Write(batch);
    Publish();
}

LabelManager::LabelTexture LabelManager::GetLabelTexture(int index) const
{
    return size_t(index) < m_labels.size() ? m_labelTextures.at(m_labels[index]) : LabelTexture{};
}

int LabelManager::GetNextLabelIndex(int index) const
{
    // Wraps round: of 3 labels, 2 leads to 0.
    return m_labels.empty() ? 0 : (index + 1) % int(m_labels.size());
}

int LabelManager::GetPreviousLabelIndex(int index) const
{
    // Adding the count keeps the remainder from going negative: of 3 labels, 0 leads to (0 + 3 -
    // 1) % 3 = 2.
    return m_labels.empty() ? 0 : (index + int(m_labels.size()) - 1) % int(m_labels.size());
}
