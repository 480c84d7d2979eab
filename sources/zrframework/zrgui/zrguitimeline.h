#pragma once

#include "zrframework/zrgui/zrguiactor.h"

/// A bar that stands for a span of time, with labelled ticks at whole seconds. The ticks are children whose names
/// contain "tickMark"; they are rebuilt when the room for a second calls for another interval.
class Timeline : public Cloneable<Timeline, GUIActor>
{
public:
    void SetDuration(int milliseconds);
    /// The width at scale 1, in the unit of the Width anchor.
    void SetBaseWidth(float width);
    /// Zooms by changing the Width anchor.
    void SetScale(float scale);

    int GetDurationMs() const { return m_durationMs; }
    float GetBaseWidth() const { return m_baseWidth; }
    float GetScale() const { return m_scale; }

    /// Set by each rebuild, for the owner to clear.
    bool GetTicksRebuilt() const { return m_ticksRebuilt; }
    void SetTicksRebuilt(bool rebuilt) { m_ticksRebuilt = rebuilt; }

    void RebuildTickMarks(bool force);

protected:
private:
    std::unique_ptr<GUIActor> CreateTickMark(int second) const;

    int m_durationMs = 0;
    int m_tickInterval = 0;
    float m_baseWidth = 0.0f;
    float m_scale = 1.0f;
    bool m_ticksRebuilt = false;
};
