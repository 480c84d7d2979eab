#pragma once

/// Whether the podium stands in the room. The podium implements it for those that only show or hide it. Frame thread
/// only.
class PodiumVisibility
{
public:
    virtual ~PodiumVisibility() = default;

    virtual bool GetIsVisible() const = 0;
    virtual void SetIsVisible(bool visible) = 0;
};
