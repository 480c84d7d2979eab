#pragma once

class GeometryRenderer;
class LabelTextureFactory;
class MultiplayerClient;
class NarrationStatus;
class ObjectScene;
class PrimativeMeshRenderer;
class ProjectHost;

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class Camera;
class EventManager;
class IMaterialFactory;
class VRWorldTransform;
} // namespace ZR

/// What the room's props, hand-held widgets and plots draw with. `Core` owns each and lends them for as long as it
/// lives; without a window all are null. Frame thread only.
struct SceneServices
{
    ZR::Camera* camera = nullptr;
    /// The room's place in the tracking space.
    ZR::VRWorldTransform* world = nullptr;
    /// This frame's lines, billboards and quads.
    GeometryRenderer* geometry = nullptr;
    /// This frame's sphere handles, drawn in one call.
    PrimativeMeshRenderer* spheres = nullptr;
    /// What the hands can touch.
    ObjectScene* objects = nullptr;
    ZR::IMaterialFactory* materials = nullptr;
    LabelTextureFactory* labels = nullptr;
};

/// The session with other users: the client that publishes this user's changes, and the state that all of them share.
/// `Core` owns both; without a window both are null.
struct SessionServices
{
    MultiplayerClient* client = nullptr;
    StateSync::WorldState* world = nullptr;
};

/// What the application lends a manager that it makes outside a project, for a signature that the bindings fix with the
/// `Core`: `Core` implements it, so that the `Core` that a host hands over converts to it in the generated wrapper's
/// call. Frame thread only.
class ServiceLender
{
public:
    virtual SceneServices GetSceneServices() const = 0;
    virtual SessionServices GetSessionServices() const = 0;
    /// These two are null without a window.
    virtual ZR::EventManager* GetEventManager() const = 0;
    virtual const NarrationStatus* GetNarrationStatus() const = 0;
    /// What the open projects ask of the application, and which they are.
    virtual ProjectHost* GetProjectHost() const = 0;

protected:
    ~ServiceLender() = default;
};
