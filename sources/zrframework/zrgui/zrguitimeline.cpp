/*
 * Spaces labelled ticks along a bar by its duration and zoomed width. Each setter stores its value
 * and then calls RebuildTickMarks, which plans an interval and replaces the tick children only if
 * that interval has changed or the caller forces it. Ticks sit at relative positions, so a zoom
 * that keeps the interval needs no new ones.
 */
#include "zrframework/zrgui/zrguitimeline.h"

#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int k_tickFontStyle = 4;
constexpr glm::vec4 k_tickColor(49 / 255.0f, 100 / 255.0f, 121 / 255.0f, 1.0f);

struct TickPlan
{
    int first, interval, end;
};

/// About 30 seconds apart when cramped, closing in on one second as there is more room. Seconds that are left over are
/// shared between the two ends.
TickPlan PlanTicks(int durationMs, float width)
{
    const int seconds = durationMs / 1000;
    // An end of 0 yields no ticks below one second, and returning here keeps a zero duration out
    // of the division below.
    if (seconds == 0)
        return {1, 1, 0};

    const float widthPerSecond = std::trunc(width / (durationMs * 0.001f));
    const int wanted = std::max(1, int(std::ceil(30 * std::pow(0.95f, widthPerSecond))));
    const int steps = std::max(1, seconds / wanted);
    const int interval = seconds / steps;
    const int leftOver = seconds % steps;
    // 103 s over a width of 1080 gives 10 per second, 18 wanted, 5 steps, interval 20 and 3 left
    // over: ticks at 12, 32, 52, 72 and 92, with 12 s free before them and 11 s after. With
    // nothing left over, the first tick is one interval in, and none stands at either end.
    return {leftOver == 0 ? interval : (interval + leftOver + 1) / 2, interval, seconds};
}
} // namespace

void Timeline::SetDuration(int milliseconds)
{
    // The new duration is stored before the rebuild reads it. A change forces the rebuild, since
    // tick positions depend on the duration even where the interval stays the same.
    RebuildTickMarks(std::exchange(m_durationMs, milliseconds) != milliseconds);
}

void Timeline::SetBaseWidth(float width)
{
    m_baseWidth = width;
    RebuildTickMarks(false);
}

void Timeline::SetScale(float scale)
{
    m_scale = scale;
    RebuildTickMarks(false);
    if (const GUIAnchor* width = FindParameter(GUIAnchorKind::Width))
        SetParameter(GUIAnchorKind::Width, width->unit, m_scale * m_baseWidth);
}

void Timeline::RebuildTickMarks(bool force)
{
    // Written as a negation so that a NaN width or scale is refused too.
    if (!(m_baseWidth >= 0 && m_durationMs >= 0 && m_scale >= 0))
        return;
    const TickPlan plan = PlanTicks(m_durationMs, m_baseWidth * m_scale);
    if (plan.interval == m_tickInterval && !force)
        return;

    m_ticksRebuilt = true;
    m_tickInterval = plan.interval;
    ForEachChild([this](GUIActor* child) {
        if (child->GetName().find("tickMark") != std::string::npos)
            DetachChild(child);
    });
    for (int second = plan.first; second < plan.end; second += plan.interval)
        AddChild(CreateTickMark(second));
}

std::unique_ptr<GUIActor> Timeline::CreateTickMark(int second) const
{
    using enum GUIAnchorKind;
    using enum GUIAnchorUnit;
    const std::string name = GetName() + "_tickMark_" + std::to_string(second);

    auto label = std::make_unique<Label>();
    label->Setup(name + "_label");
    label->SetText(" " + std::to_string(second) + " ", k_tickFontStyle, true);
    label->alignment = TEXT_ALIGN_BOTTOM;
    label->AddParameter(Left, Points, -20);
    label->AddParameter(Top, Points, -15);
    label->AddParameter(Width, Absolute, 0);
    label->AddParameter(Height, Absolute, 0);

    auto tick = std::make_unique<GUIActor>();
    tick->Setup(name);
    tick->SetMaterial(GUILoader::GetInstance().CreateQuad(name + "_material", "Sprite"));
    tick->SetColor(k_tickColor);
    tick->AddParameter(Width, Points, 5);
    tick->AddParameter(Height, Points, 80);
    tick->AddParameter(Top, Points, -35);
    // Hundredths of the duration: second 20 of 100000 ms gives 20. PlanTicks yields no tick for a
    // zero duration, so the division never meets one.
    tick->AddParameter(Left, Relative, 100000.0f / m_durationMs * second);
    tick->AddChild(std::move(label));
    return tick;
}
