#pragma once

#include "projectfileio/dbaccessor.h"

class BaseProject;
class Core;
class GeometryRenderer;
class LabelTextureFactory;
class NarrationStatus;
class MultiplayerClient;
class ObjectScene;
class ProjectHost;
class RoomManager;
class ScreenText;

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class Camera;
class EventManager;
class VRWorldTransform;
} // namespace ZR

/// What the application lends a project's features, for as long as the project lives. A feature keeps what it uses and
/// asks for no more; `core` is there for the features that still reach further.
struct ProjectServices
{
    BaseProject& project;
    Core* core;
    /// The session: the client that publishes, and the state that its peers share.
    MultiplayerClient* session;
    StateSync::WorldState* world;
    /// The scene around the project.
    RoomManager* room;
    /// The room's screens, where a feature reports what it has measured.
    ScreenText* screenText;
    ObjectScene* scene;
    LabelTextureFactory* labels;
    ZR::EventManager* events;
    /// The room's place in the tracking space, and the head's in it.
    ZR::VRWorldTransform* transform;
    /// Whether a narration records or plays.
    const NarrationStatus* narration;
    /// What only the application around the project can do.
    ProjectHost* host;
};

/// What a feature learns of the frame it updates in.
struct FeatureFrame
{
    float seconds = 0;
    /// This frame's geometry, in the project's local coordinates; drawn after the updates.
    GeometryRenderer* geometry = nullptr;
};

/// One thing that a project holds: its annotations of one kind, or a helper of the volume. The project owns one of each
/// registered feature (see `ProjectFeatureRegistry`) and calls them in the registry's order. Frame thread only, except
/// `DrawInBackground`. Each step does nothing unless the feature overrides it.
class ProjectFeature
{
public:
    virtual ~ProjectFeature() = default;

    /// Once, after the project has made all of its features, and before anything else.
    virtual void Attach(const ProjectServices& services);
    virtual void Update(const FeatureFrame& frame);
    /// On a worker, one call at a time, into geometry that the front takes over at a later frame. It may overlap the
    /// frame thread's calls, so it reads only what the feature guards for it.
    virtual void DrawInBackground(GeometryRenderer& geometry);
    /// In the scene pass, after the project's geometry and before its volume.
    virtual void Draw(const ZR::Camera& camera);

    /// Reads what the project's database holds of the feature. A damaged record throws, and the project opens
    /// without it.
    virtual void Load(const ProjectIO::DBAccessor& database);
    /// Writes what the feature does not store as it is edited.
    virtual void Save(ProjectIO::DBAccessor database) const;
    /// Forgets the file that was open, before another opens in the same project.
    virtual void Unload();
};
