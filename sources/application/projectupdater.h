#pragma once

#include "projects/arcballcontroller.h"

#include <string>

class Core;
class qzApplication;

/// The open projects' share of a frame's update. Borrows all it is given.
class ProjectUpdater
{
public:
    ProjectUpdater(qzApplication& app, Core& core) : m_app(app), m_core(core), m_arcball(&core) {}

    /// Opens and closes projects as the session does.
    void FollowSession();
    /// The mouse handles the current volume only while `isMouseFree`.
    void Update(float seconds, bool isMouseFree);
    /// Sends the placements that the user has changed, and takes the session's for the others.
    void ExchangeTransforms();

private:
    struct Names
    {
        std::string loaded;
        std::string attached;

        bool operator==(const Names&) const = default;
    };

    void Open(const Names& names);
    /// A playing presentation names its projects as its author's library did; this one's may call them otherwise.
    Names ToLocalNames(Names names) const;

    qzApplication& m_app;
    Core& m_core;
    ArcballController m_arcball;
    Names m_requested; ///< The session's projects, until they are seen to be open.
};
