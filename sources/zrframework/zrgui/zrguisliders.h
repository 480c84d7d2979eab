#pragma once

#include "zrframework/zrgui/zrguiwidget.h"

#include <optional>

/// Picks one value for each handle. Child i is handle i; the slider places it by its Left anchor.
///
/// Each move of a drag posts a GUIAction with `isClick` set and the first two values; a release or a step of the wheel
/// posts one with it clear. In the scrubbing variants a handle follows more slowly, and narrows, the further the
/// pointer is above or below the slider.
class SliderBase : public GUIWidget
{
public:
    /// As a step: one percent of the range.
    static constexpr float k_noStep = -1.0f;

    void Layout(const GUIViewport& viewport, float dt, bool recurse = true) override;
    void Unsubscribe() override;

    void SetRange(float min, float max);
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    bool IsDragging() const;

protected:
    struct Handle
    {
        float value = 0.0f;
        std::optional<int> dragPointer = {};
    };

    struct Pointer
    {
        bool hovers = false;
        float position = 0.0f; ///< From the left edge.
        float height = 0.0f;   ///< Above the centre line.
        float scrubPosition = 0.0f;
    };

    SliderBase(size_t handleCount, bool scrubs);

    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;
    void UpdateMaterial(ZR::MaterialInstance& material) override;

    /// Of two handles that are equally near the pointer, whether the later one is taken.
    virtual bool PrefersLaterHandle() const { return false; }
    virtual ZR::BasicEvents::GUIAction Report(size_t handle, int pointer) const;

    void SetHandleValue(size_t handle, float value);
    /// Whether the wheel event is for this slider; if so, a press in progress ends.
    bool AcceptScroll(const Scroll& event);
    float ResolveStep(float step) const;

    std::vector<Handle> m_handles;
    std::array<Pointer, k_pointerCount> m_pointers{};

private:
    float GetHandleHalfWidth(size_t handle) const;
    float GetHandlePosition(size_t handle) const;
    void PlaceHandle(size_t handle);
    void SetHandleAspect(size_t handle, float aspect);
    std::optional<size_t> FindNearestHandle(int pointer) const;
    std::optional<size_t> FindDraggedHandle(int pointer) const;
    void DragTo(size_t handle, int pointer, float movement);
    void Grab(int pointer);
    void Release(int pointer);

    float m_min = 0.0f, m_max = 0.0f;
    bool m_scrubs;
};

class Slider : public Cloneable<Slider, SliderBase>
{
public:
    Slider() : Slider(false) {}

    void SetValue(float value) { SetHandleValue(0, value); }
    float GetValue() const { return m_handles[0].value; }
    /// The step of the wheel.
    void SetIncrement(float increment) { m_increment = increment; }

protected:
    explicit Slider(bool scrubs) : Cloneable(1, scrubs) {}
    void OnScroll(const Scroll& event) override;

private:
    float m_increment = k_noStep;
};

class ScrubbingSlider : public Cloneable<ScrubbingSlider, Slider>
{
public:
    ScrubbingSlider() : Cloneable(true) {}
};

/// The wheel moves the lower value over the slider's left half and the upper one over its right half.
class DoubleSlider : public Cloneable<DoubleSlider, SliderBase>
{
public:
    DoubleSlider() : DoubleSlider(false) {}

    void SetLower(float value) { SetHandleValue(0, value); }
    void SetUpper(float value) { SetHandleValue(1, value); }
    float GetLower() const { return m_handles[0].value; }
    float GetUpper() const { return m_handles[1].value; }

    /// Steps that are not set are the lower handle's increment.
    void SetMinIncrement(float step) { m_minIncrement = step; }
    void SetMinDecrement(float step) { m_minDecrement = step; }
    void SetMaxIncrement(float step) { m_maxIncrement = step; }
    void SetMaxDecrement(float step) { m_maxDecrement = step; }

protected:
    explicit DoubleSlider(bool scrubs) : Cloneable(2, scrubs) {}
    void OnScroll(const Scroll& event) override;
    bool PrefersLaterHandle() const override { return true; }

private:
    float GetScrollChange(float delta, float increment, float decrement) const;

    float m_minIncrement = k_noStep, m_minDecrement = k_noStep, m_maxIncrement = k_noStep, m_maxDecrement = k_noStep;
};

class DoubleScrubbingSlider : public Cloneable<DoubleScrubbingSlider, DoubleSlider>
{
public:
    DoubleScrubbingSlider() : Cloneable(true) {}
};

/// Any number of handles; deaf to the wheel.
class MultiSlider : public Cloneable<MultiSlider, SliderBase>
{
public:
    MultiSlider() : MultiSlider(false) {}

    GUIActor* AddHandle(std::unique_ptr<GUIActor> handle, float value);
    /// The handle's actor stays a child until the caller detaches it.
    void RemoveHandle(int index);
    int GetHandleCount() const { return static_cast<int>(m_handles.size()); }
    float GetValue(int index) const { return m_handles.at(index).value; }

protected:
    explicit MultiSlider(bool scrubs) : Cloneable(0, scrubs) {}
};

/// Its actions carry the index of the dragged handle as their argument, and that handle's value.
class MultiScrubbingSlider : public Cloneable<MultiScrubbingSlider, MultiSlider>
{
public:
    MultiScrubbingSlider() : Cloneable(true) {}

protected:
    ZR::BasicEvents::GUIAction Report(size_t handle, int pointer) const override;
};
