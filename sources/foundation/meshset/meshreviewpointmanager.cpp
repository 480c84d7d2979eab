/*
 * Keeps a reviewer's coloured markers for each tag, draws those of the current tag and stores them
 * along with the tags' grades. A new point goes both into its tag's list and into one open stroke;
 * a commit files that stroke under the id of the tag's last point, which is where an undo looks it
 * up. Changes raise a flag, and the per-frame update writes the whole review as one JSON document
 * when it finds the flag set. Drawing and that frame-by-frame saving wait for review mode, while
 * loading first writes whatever is still pending. Setting a database empties the markers, so it
 * has to come before loading.
 */
#include "foundation/meshset/meshreviewpointmanager.h"

#include "configsettings/configmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projectfileio/meta/meshkeys.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <algorithm>

using MeshKeys::k_review;

namespace
{
using ReviewPoint = MeshReviewPointManager::ReviewPoint;

constexpr int k_toggleVoiceCommand = 4;

// An entry's position in the table below is the colour index that points carry and the JSON
// stores, so reordering the table would recolour saved reviews.
struct MarkerColor
{
    std::string_view word;
    glm::ivec3 value;
};

// One entry for each of the eight bits of `m_visibleColors`, which is indexed by the same
// position. A ninth colour would need a wider bitset.
constexpr MarkerColor k_markerColors[] = {
    {"red", {240, 0, 15}},   {"orange", {255, 127, 0}}, {"yellow", {255, 240, 15}}, {"green", {0, 240, 15}},
    {"cyan", {0, 255, 255}}, {"blue", {0, 0, 255}},     {"violet", {139, 0, 139}},  {"eraser", {250, 250, 250}}};

// Indices 0 to 7 pass. `k_noColor`, which is 9, does not.
bool IsKnownColor(int color) { return color >= 0 && color < std::ssize(k_markerColors); }

std::shared_ptr<MeshSet> GetMeshSet(BaseProject* project) { return project ? project->GetMeshSetPtr() : nullptr; }

// Null without a project, a mesh set or a current tag, so callers need only one check.
std::shared_ptr<MeshTag> GetCurrentTag(BaseProject* project)
{
    const auto meshSet = GetMeshSet(project);
    return meshSet ? meshSet->GetCurrentMesh() : nullptr;
}

// These words are what the project stores. `ToGrade` takes any word but "Good" and "Bad" as
// unreviewed, so rewording one here would lose the grades saved under it.
const char* ToText(MeshTag::Grade grade)
{
    return grade == MeshTag::Good ? "Good" : grade == MeshTag::Bad ? "Bad" : "Unreviewed";
}

MeshTag::Grade ToGrade(const std::string& text)
{
    return text == "Good" ? MeshTag::Good : text == "Bad" ? MeshTag::Bad : MeshTag::Unreviewed;
}

glm::vec3 ReadVector(const Json::Value& marker, const std::string& prefix)
{
    // JsonCpp reads a missing member as 0. A marker that `ToJson` wrote without its direction
    // therefore comes back with a zero one.
    return {marker[prefix + 'x'].asFloat(), marker[prefix + 'y'].asFloat(), marker[prefix + 'z'].asFloat()};
}

void WriteVector(Json::Value& marker, const std::string& prefix, const glm::vec3& vector)
{
    // A key is the prefix and the axis letter: "direction_" and axis 1 give "direction_y".
    for (int axis = 0; axis < 3; ++axis)
        marker[prefix + "xyz"[axis]] = vector[axis];
}

Json::Value ToJson(const ReviewPoint& point)
{
    Json::Value marker;
    marker["color"] = point.color;
    WriteVector(marker, "", point.position);
    if (point.direction != glm::vec3(0))
        WriteVector(marker, "direction_", point.direction);
    return marker;
}

const bool k_registered = ProjectFeatureRegistry::Register<MeshReviewPointManager>("mesh review points");
} // namespace

void MeshReviewPointManager::Attach(const ProjectServices& services)
{
    // Only the address is kept, so the project must outlive the updates.
    m_project = &services.project;
    services.events->Subscribe<VoiceCmd::VoiceCommandEvent>(this);
}

void MeshReviewPointManager::Update(const FeatureFrame& frame) { Update(frame.geometry, m_project); }

void MeshReviewPointManager::Load(const ProjectIO::DBAccessor& database) { SetDBAccessor(database); }

void MeshReviewPointManager::SetDBAccessor(const ProjectIO::DBAccessor& database)
{
    m_database = database;
    Clear();
}

void MeshReviewPointManager::Clear()
{
    m_points.clear();
    m_strokes.clear();
    m_openStroke.clear();
    // Ids can start again at 0 because no point or stroke with an old one is left. The choice of
    // visible colours survives.
    m_nextPointId = 0;
    m_isModified = false;
}

void MeshReviewPointManager::Update(GeometryRenderer* renderer, BaseProject* project)
{
    const auto meshSet = GetMeshSet(project);
    if (!meshSet || !meshSet->IsReviewMode())
        return;

    // From its first frame as the current one, a tag is part of the review.
    if (const TagPtr tag = meshSet->GetCurrentMesh(); tag && !m_points[tag].empty())
    {
        // Applied only while drawing, so the markers move with the set and their stored positions
        // stay as they are.
        const glm::mat4 toProject = meshSet->GetModelMatrix();
        const float size = ConfigManager::GetFloatVariable("radiusMultiplier") * GetPointSize();
        for (const ReviewPoint& point : m_points[tag])
        {
            if (IsKnownColor(point.color) && m_visibleColors[point.color])
                renderer->AddVertex(toProject * glm::vec4(point.position, 1), size, {GetColor(point.color), 255});
        }
        renderer->CommitPoints();
    }
    SaveChanges();
}

void MeshReviewPointManager::SaveChanges()
{
    // The flag falls before the write, so a failure is logged once and not repeated every frame;
    // the next change brings the next attempt.
    if (std::exchange(m_isModified, false) && !m_database.PutJson(m_database.ScopedKey(k_review), WriteReviewJson()))
        QZERROR("Could not save the mesh review.");
}

void MeshReviewPointManager::AddPoint(const glm::vec3& position, const glm::vec3& direction, int color,
                                      const TagPtr& tag)
{
    m_openStroke.push_back({position, direction, color, m_nextPointId++});
    m_points[tag].push_back(m_openStroke.back());
    m_isModified = true;
}

void MeshReviewPointManager::AddPoint(const glm::vec3& position, int color, const TagPtr& tag)
{
    AddPoint(position, glm::vec3(0), color, tag);
}

void MeshReviewPointManager::CommitStroke(const TagPtr& tag)
{
    // A stroke of points 5, 6 and 7 is filed under 7. Undoing it makes the tag's previous point
    // the last one again, and its id leads to the stroke before.
    if (!m_openStroke.empty() && !m_points[tag].empty())
        m_strokes[m_points[tag].back().id] = m_openStroke;
    m_openStroke.clear();
}

void MeshReviewPointManager::UndoStroke(const TagPtr& tag, BaseProject* project)
{
    if (m_points[tag].empty())
        return;

    m_isModified = true;
    // Extracting takes the stroke out of the map, so it cannot be undone twice. There is none if
    // the last point was loaded, for example, and then no point is removed.
    const auto stroke = m_strokes.extract(m_points[tag].back().id);
    if (!stroke)
        return;
    for (const ReviewPoint& point : stroke.mapped())
    {
        // This one acts on the project's current tag, which need not be `tag`. Ids are unique
        // across tags, so when both are the same the second removal finds nothing.
        RemovePoint(point, project);
        RemovePointFromTag(point, tag);
    }
}

ReviewPoint MeshReviewPointManager::FindNearestPoint(const glm::vec3& position, BaseProject* project)
{
    const std::vector<ReviewPoint>& points = m_points[GetCurrentTag(project)];
    const auto nearest = std::ranges::min_element(
        points, {}, [&](const ReviewPoint& point) { return glm::distance(point.position, position); });
    // The default point has the colour `k_noColor`, which `RemovePoint` ignores, so the result can
    // be passed on without a check.
    if (nearest == points.end())
        return {};
    return {.position = nearest->position, .color = nearest->color, .id = nearest->id};
}

void MeshReviewPointManager::RemovePoint(const ReviewPoint& point, BaseProject* project)
{
    if (point.color < 0 || point.color >= k_noColor)
        return;

    const TagPtr tag = GetCurrentTag(project);
    const size_t count = m_points[tag].size();
    RemovePointFromTag(point, tag);
    // Or-ed in, so that a removal that finds nothing does not cancel a change still waiting to be
    // saved.
    m_isModified |= m_points[tag].size() != count;
}

void MeshReviewPointManager::RemovePointFromTag(const ReviewPoint& point, const TagPtr& tag)
{
    std::erase_if(m_points[tag], [id = point.id](const ReviewPoint& other) { return other.id == id; });
}

glm::ivec3 MeshReviewPointManager::GetColor(int color)
{
    return IsKnownColor(color) ? k_markerColors[color].value : glm::ivec3(0);
}

bool MeshReviewPointManager::LoadFromDB(BaseProject* project)
{
    // Otherwise the older stored review would replace a change that has not been written yet.
    SaveChanges();
    const Json::Value document = m_database.GetJson(m_database.ScopedKey(k_review), {});
    if (!document.isObject() || !document.isMember(k_review))
        return false;

    ReadReviewJson(document, project);
    // Reading raises the flag, but this review has just come from the database and need not go
    // back.
    m_isModified = false;
    return true;
}

bool MeshReviewPointManager::ReadReviewJson(const Json::Value& document, BaseProject* project)
{
    const auto& tags = project->GetMeshManager()->GetTags();
    // The conversions below can throw, so everything is collected here first and the members
    // change only after the last entry has been read.
    std::map<TagPtr, MeshTag> verdicts;
    std::map<TagPtr, std::vector<ReviewPoint>> points;
    // The JSON holds no ids. One counter runs through all tags, which keeps them unique, and new
    // points continue from it.
    int id = 0;
    for (const Json::Value& entry : document[k_review])
    {
        const auto found = tags.find(entry["label"].asString());
        if (found == tags.end())
            continue;

        const auto& [name, tag] = *found;
        verdicts[tag] = {name, ToGrade(entry["grade"].asString()), entry["reviewTime"].asFloat()};
        // Also without markers, or the next save would drop its grade.
        std::vector<ReviewPoint>& markers = points[tag];
        for (const Json::Value& marker : entry["pointMarkers"])
            markers.push_back(
                {ReadVector(marker, ""), ReadVector(marker, "direction_"), marker["color"].asInt(), id++});
    }

    Clear();
    // Written into the existing tag, so that everyone who shares it sees the grade.
    for (const auto& [tag, verdict] : verdicts)
        *tag = verdict;
    m_points = std::move(points);
    m_nextPointId = id;
    m_isModified = true;
    return true;
}

Json::Value MeshReviewPointManager::WriteReviewJson() const
{
    Json::Value document;
    Json::Value& entries = document[k_review];
    for (const auto& [tag, points] : m_points)
    {
        // Looking up the points while no tag is current leaves an entry under null.
        if (!tag)
            continue;
        Json::Value entry;
        entry["label"] = tag->name;
        entry["grade"] = ToText(tag->grade);
        entry["reviewTime"] = tag->reviewTime;
        Json::Value& markers = entry["pointMarkers"];
        for (const ReviewPoint& point : points)
            markers.append(ToJson(point));
        entries.append(std::move(entry));
    }
    return document;
}

void MeshReviewPointManager::EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event)
{
    if (event.commandId != k_toggleVoiceCommand || event.words.size() < 2)
        return;
    const auto color = std::ranges::find(k_markerColors, event.words[1], &MarkerColor::word);
    // The position in the table is the bit: "red" flips bit 0. An unknown word changes nothing.
    if (color != std::end(k_markerColors))
        m_visibleColors.flip(color - k_markerColors);
}
