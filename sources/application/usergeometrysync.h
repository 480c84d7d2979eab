#pragma once

#include "application/sceneservices.h"
#include "geometryrenderer/geometryrenderer.h"

#include <string>

class NarrationStatus;

/// Shows the other users of a session what this user's tools draw, and this user theirs. Frame thread only.
///
/// A tool records the vertices it has added to the scene's geometry renderer just before it commits them. They travel
/// as text: groups of "x,y,z,size,r,g,b,a;" records, each group ended by a letter for its primitive and a colon.
class UserGeometrySync : public ILineRecorder
{
public:
    /// For a tool whose geometry stays local.
    UserGeometrySync() = default;
    /// Shares what is drawn into `geometry` with the session, and draws the session's there; a narration replayed
    /// draws its narrator's.
    UserGeometrySync(GeometryRenderer& geometry, const SessionServices& session, const NarrationStatus& narration)
        : m_geometry(&geometry), m_session(session), m_narration(&narration)
    {
    }

    void RecordLines() override { Record('l'); }
    void RecordPoints() { Record('p'); }
    void RecordCylinders() { Record('c'); }
    void RecordSpheres() { Record('s'); }

    /// Once a frame: publishes what has been recorded, and forgets it.
    void Send();
    /// Once a frame: adds the other users' geometry to the renderer.
    void Replay();
    /// A bad record is logged and drops the rest of its group.
    void Apply(const std::string& geometry);

private:
    void Record(char keyword);

    GeometryRenderer* m_geometry = nullptr;
    SessionServices m_session;
    const NarrationStatus* m_narration = nullptr;
    std::string m_pending;
};
