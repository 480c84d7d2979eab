#pragma once

#include "foundation/records/decorations.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <vector>

class BaseProject;
class ServiceLender;
class GeometryRenderer;
class MultiplayerClient;

namespace StateSync
{
class WorldState;
}

/// The arrows and boxes with which a user points things out in a project.
///
/// An edit changes memory, is stored if `MayStoreEdits`, and is told to the session. Positions are in the project's
/// local coordinates. Frame thread only.
class DecoratorToolManager : public ProjectFeature
{
public:
    using Arrow = Records::Arrow;
    using Box = Records::Box;

    /// Shares the decorations in the session that `core` lends; without one they stay local.
    void InjectCore(const ServiceLender* core);
    /// Loads the decorations. Throws if one is damaged.
    void InjectDB(ProjectIO::DBAccessor db);
    /// Draws, and then unselects everything: a tool selects anew in each frame.
    void Update(GeometryRenderer* renderer, BaseProject* project, float seconds);

    /// From the tail `b` to the tip `a`.
    void PushArrow(glm::vec4 a, glm::vec4 b, float radius, glm::ivec4 color);
    /// Between any two opposite corners.
    void PushBox(glm::vec4 a, glm::vec4 b, float edgeRadius, glm::ivec4 color);

    /// These add whatever holds the point to the selection.
    void SelectArrow(glm::vec4 point);
    void SelectBox(glm::vec4 point);
    void UnselectAll();
    void DeleteSelectedArrows();
    void DeleteSelectedBoxes();
    /// False if the database could not be written.
    bool ClearArrows();
    bool ClearBoxes();

    std::vector<Arrow> GetArrowContainer() const { return m_arrows.items; }
    std::vector<Box> GetBoxContainer() const { return m_boxes.items; }
    bool GetIsShowingDecorations() const { return m_isShowingDecorations; }
    void SetIsShowingDecorations(bool show) { m_isShowingDecorations = show; }

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    template <class T>
    struct List
    {
        std::vector<T> items;
        int nextId = 0;
    };

    template <class T>
    void Load(List<T>& list);
    template <class T>
    void Push(List<T>& list, T item);
    template <class T>
    void DeleteSelected(List<T>& list);
    template <class T>
    bool Clear(List<T>& list);
    template <class T>
    bool Publish(const List<T>& list, ProjectIO::DBBatch changes);
    template <class T>
    void TakeShared(List<T>& list);

    BaseProject* m_project = nullptr;
    MultiplayerClient* m_session = nullptr;
    StateSync::WorldState* m_world = nullptr;
    ProjectIO::DBAccessor m_db;
    List<Arrow> m_arrows;
    List<Box> m_boxes;
    bool m_isShowingDecorations = true;
};
