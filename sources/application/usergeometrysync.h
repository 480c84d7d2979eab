#pragma once

#include "geometryrenderer/geometryrenderer.h"

#include <string>

class Core;

/// Shows the other users of a session what this user's tools draw, and this user theirs. Frame thread only.
///
/// A tool records the vertices it has added to `Core`'s geometry renderer just before it commits them. They travel as
/// text: groups of "x,y,z,size,r,g,b,a;" records, each group ended by a letter for its primitive and a colon.
class UserGeometrySync : public ILineRecorder
{
public:
    /// For a tool whose geometry stays local.
    UserGeometrySync() = default;
    explicit UserGeometrySync(Core* core) : m_core(core) {}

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

    Core* m_core = nullptr;
    std::string m_pending;
};
