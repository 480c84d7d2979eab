#include "foundation/decoratortoolmanager/decoratortoolmanager.h"

#include "application/sceneservices.h"
#include "foundation/annotationfiles/coordinatetable.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/meta/entrykeys.h"
#include "projects/baseproject.h"
#include "projects/editpolicy.h"
#include "projects/features/projectfeatureregistry.h"
#include "statesync/worldstate.h"

#include <climits>

using CoordinateTable::GetVoxelSize;
using ProjectIO::DBBatch;
using Records::Arrow;
using Records::Box;

namespace
{
/// All that arrows and boxes do differently when they are stored and shared.
template <class T>
struct Kind;

template <>
struct Kind<Arrow>
{
    static constexpr const char* prefix = "arrowDecorations::";
    static constexpr const char* legacyPrefix = "arrows::"; ///< With physical positions.
    static constexpr const char* count = "m_arrow_count";
    static constexpr const char* nextId = "m_next_arrow_id";
    static constexpr auto section = StateSync::Sections::ArrowDecorations;
    static constexpr auto share = &MultiplayerClient::UpdateArrowDecorations;
    static constexpr glm::vec4 Arrow::*points[] = {&Arrow::a, &Arrow::b};

    static void Measure(Arrow& arrow) { arrow.length = glm::distance(glm::vec3(arrow.a), glm::vec3(arrow.b)); }
};

template <>
struct Kind<Box>
{
    static constexpr const char* prefix = "boxDecorations::";
    static constexpr const char* legacyPrefix = "boxes::";
    static constexpr const char* count = "m_box_count";
    static constexpr const char* nextId = "m_next_box_id";
    static constexpr auto section = StateSync::Sections::BoxDecorations;
    static constexpr auto share = &MultiplayerClient::UpdateBoxDecorations;
    static constexpr glm::vec4 Box::*points[] = {&Box::min, &Box::max};

    static void Measure(Box&) {}
};

/// Multiplies or divides the positions by the voxel size.
template <class T, class Operation>
T Rescaled(T item, Operation operation, const glm::vec3& voxelSize)
{
    for (const auto point : Kind<T>::points)
        item.*point = glm::vec4(operation(glm::vec3(item.*point), voxelSize), 1);
    Kind<T>::Measure(item);
    return item;
}

template <class T>
std::string KeyOf(const ProjectIO::DBAccessor& db, const T& item)
{
    return db.ScopedKey(Kind<T>::prefix + std::to_string(item.id));
}

template <class T>
void Put(DBBatch& batch, const ProjectIO::DBAccessor& db, const T& item)
{
    batch.PutRecord(KeyOf(db, item), Rescaled(item, std::divides(), GetVoxelSize(db)));
}

template <class T>
void MigrateLegacyRecords(ProjectIO::DBAccessor& db)
{
    const auto put = [&db](DBBatch& batch, const std::string&, const T& item) { Put(batch, db, item); };
    if (const auto batch = ProjectIO::MoveLegacyEntries<T>(db, Kind<T>::legacyPrefix, put))
        db.Write(*batch);
}

template <class T>
int NextIdAfter(const std::vector<T>& items, int least)
{
    for (const T& item : items)
        least = std::max(least, std::min(item.id, INT_MAX - 1) + 1);
    return least;
}

template <class T>
bool EndAlike(const std::vector<T>& a, const std::vector<T>& b)
{
    const auto [first, second] = Kind<T>::points;
    return a.size() == b.size() &&
           (a.empty() || (a.back().*first == b.back().*first && a.back().*second == b.back().*second &&
                          a.back().color == b.back().color));
}

template <class T>
glm::ivec4 ColorOf(const T& item)
{
    return item.isSelected ? item.alternativeColor : item.color;
}

/// A cone, a flat step and the shaft.
void DrawDecoration(GeometryRenderer& renderer, const Arrow& arrow, float scale)
{
    constexpr float k_headLength = 0.33f;
    constexpr float k_headWidth = 1.75f;

    const glm::vec3 neck = glm::mix(arrow.a, arrow.b, k_headLength);
    renderer.AddVertex(arrow.a, scale * arrow.aRadius, ColorOf(arrow));
    renderer.AddVertex(neck, scale * arrow.bRadius * k_headWidth, ColorOf(arrow));
    renderer.AddVertex(neck, scale * arrow.bRadius, ColorOf(arrow));
    renderer.AddVertex(arrow.b, scale * arrow.bRadius, ColorOf(arrow));
    renderer.CommitCylinders();
}

void DrawDecoration(GeometryRenderer& renderer, const Box& box, float scale)
{
    constexpr float k_solid = -1;
    renderer.DrawBox(nullptr, box.min, box.max, glm::mat4(1), k_solid, scale * box.edgeRadius / 2, ColorOf(box));
}

const bool k_registered = ProjectFeatureRegistry::Register<DecoratorToolManager>("decorations");
} // namespace

void DecoratorToolManager::Attach(const ProjectServices& services)
{
    m_session = services.session;
    m_world = services.world;
    m_project = &services.project;
}

void DecoratorToolManager::InjectCore(const ServiceLender* core)
{
    const SessionServices session = core ? core->GetSessionServices() : SessionServices();
    m_session = session.client;
    m_world = session.world;
}

void DecoratorToolManager::Update(const FeatureFrame& frame) { Update(frame.geometry, m_project, frame.seconds); }

void DecoratorToolManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

template <class T>
void DecoratorToolManager::Load(List<T>& list)
{
    MigrateLegacyRecords<T>(m_db);
    const glm::vec3 voxelSize = GetVoxelSize(m_db);
    for (const auto& [name, item] : ProjectIO::ListEntries<T>(m_db, m_db.ScopedKey(Kind<T>::prefix)))
        list.items.push_back(Rescaled(item, std::multiplies(), voxelSize));
    list.nextId = NextIdAfter(list.items, list.nextId);
}

/// Stores the changes with the list's counters, and tells the session.
template <class T>
bool DecoratorToolManager::Publish(const List<T>& list, DBBatch changes)
{
    if (m_session)
        (m_session->*Kind<T>::share)(list.items);

    changes.PutRecord(m_db.ScopedKey(Kind<T>::count), int(list.items.size()));
    changes.PutRecord(m_db.ScopedKey(Kind<T>::nextId), list.nextId);
    return !MayStoreEdits(m_session) || m_db.Write(changes);
}

template <class T>
void DecoratorToolManager::Push(List<T>& list, T item)
{
    item.id = list.nextId++;
    Kind<T>::Measure(item);
    list.items.push_back(item);

    DBBatch changes;
    Put(changes, m_db, item);
    Publish(list, std::move(changes));
}

template <class T>
void DecoratorToolManager::DeleteSelected(List<T>& list)
{
    DBBatch changes;
    for (const T& item : list.items)
    {
        if (item.isSelected)
            changes.DeleteKey(KeyOf(m_db, item));
    }
    std::erase_if(list.items, [](const T& item) { return item.isSelected; });
    Publish(list, std::move(changes));
}

template <class T>
bool DecoratorToolManager::Clear(List<T>& list)
{
    list.items.clear();
    // Records that stay in the database keep their ids.
    if (MayStoreEdits(m_session))
        list.nextId = 0;

    DBBatch changes;
    changes.DeleteKeysWithPrefix(m_db.ScopedKey(Kind<T>::prefix));
    return Publish(list, std::move(changes));
}

/// A list that looks unchanged stays, and with it this frame's selection.
template <class T>
void DecoratorToolManager::TakeShared(List<T>& list)
{
    std::vector<T> shared = m_world->m_buffer.GetSlot(Kind<T>::section);
    if (EndAlike(list.items, shared))
        return;
    list.items = std::move(shared);
    list.nextId = NextIdAfter(list.items, list.nextId);
}

void DecoratorToolManager::InjectDB(ProjectIO::DBAccessor db)
{
    m_db = db;
    m_arrows = {{}, m_db.GetInt(Kind<Arrow>::nextId, 0)};
    m_boxes = {{}, m_db.GetInt(Kind<Box>::nextId, 0)};
    Load(m_arrows);
    Load(m_boxes);
}

void DecoratorToolManager::Update(GeometryRenderer* renderer, BaseProject* project, float)
{
    if (m_world && m_world->m_isDirty)
    {
        TakeShared(m_arrows);
        TakeShared(m_boxes);
    }
    if (m_isShowingDecorations && renderer && project)
    {
        const float scale = project->GetTransformation()->GetScale();
        for (const Arrow& arrow : m_arrows.items)
            DrawDecoration(*renderer, arrow, scale);
        for (const Box& box : m_boxes.items)
            DrawDecoration(*renderer, box, scale);
    }
    UnselectAll();
}

void DecoratorToolManager::PushArrow(glm::vec4 a, glm::vec4 b, float radius, glm::ivec4 color)
{
    Push(m_arrows, {.a = a, .b = b, .color = color, .bRadius = radius});
}

void DecoratorToolManager::PushBox(glm::vec4 a, glm::vec4 b, float edgeRadius, glm::ivec4 color)
{
    Push(m_boxes, {.min = {glm::vec3(glm::min(a, b)), 1},
                   .max = {glm::vec3(glm::max(a, b)), 1},
                   .color = color,
                   .edgeRadius = edgeRadius});
}

void DecoratorToolManager::SelectArrow(glm::vec4 point)
{
    for (Arrow& arrow : m_arrows.items)
    {
        if (arrow.length == 0)
            continue;

        const glm::vec3 shaft(arrow.b - arrow.a);
        const glm::vec3 fromTip(point - arrow.a);
        const float along = glm::dot(shaft, fromTip) / (arrow.length * arrow.length);
        const float aside = glm::length(glm::cross(shaft, fromTip)) / arrow.length;
        arrow.isSelected |=
            along >= arrow.threshold_along.x && along <= arrow.threshold_along.y && aside <= arrow.bRadius;
    }
}

void DecoratorToolManager::SelectBox(glm::vec4 point)
{
    for (Box& box : m_boxes.items)
        box.isSelected |= glm::vec3(glm::clamp(point, box.min, box.max)) == glm::vec3(point);
}

void DecoratorToolManager::UnselectAll()
{
    for (Arrow& arrow : m_arrows.items)
        arrow.isSelected = false;
    for (Box& box : m_boxes.items)
        box.isSelected = false;
}

void DecoratorToolManager::DeleteSelectedArrows() { DeleteSelected(m_arrows); }

void DecoratorToolManager::DeleteSelectedBoxes() { DeleteSelected(m_boxes); }

bool DecoratorToolManager::ClearArrows() { return Clear(m_arrows); }

bool DecoratorToolManager::ClearBoxes() { return Clear(m_boxes); }
