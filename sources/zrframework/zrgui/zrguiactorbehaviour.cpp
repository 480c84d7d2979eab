/*
 * Supplies two adjustments of an actor's rectangle and, while statics are initialised, hands the
 * loader prototypes of them under the names that layouts use. Each actor then gets a clone, so
 * disabling one leaves the others alone.
 */
#include "zrframework/zrgui/zrguiactorbehaviour.h"

#include "zrframework/zrgui/zrguiloader.h"

void GUIActorBehaviour::Update(float, ZR::RenderProxy&, glm::vec2&, glm::vec2&, bool, bool) {}

std::unique_ptr<GUIActorBehaviour> GUIActorBehaviour::Clone() const { return std::make_unique<GUIActorBehaviour>(); }

namespace
{
class SlidingButton : public GUIActorBehaviour
{
    void Update(float, ZR::RenderProxy&, glm::vec2& halfSize, glm::vec2& centre, bool focused, bool) override
    {
        // A button 2 units wide has a half size of 1 and so moves 0.3 to the right.
        if (focused && IsEnabled())
            centre.x += halfSize.x * 0.3f;
    }

    std::unique_ptr<GUIActorBehaviour> Clone() const override { return std::make_unique<SlidingButton>(); }
};

class HighlightGrowButton : public GUIActorBehaviour
{
    void Update(float, ZR::RenderProxy&, glm::vec2& halfSize, glm::vec2&, bool focused, bool) override
    {
        if (focused && IsEnabled())
            halfSize *= 1.03f;
    }

    std::unique_ptr<GUIActorBehaviour> Clone() const override { return std::make_unique<HighlightGrowButton>(); }
};

[[maybe_unused]] const bool s_registered = [] {
    // GetInstance builds the loader on first use, so this works in whatever order translation
    // units are initialised.
    GUILoader& loader = GUILoader::GetInstance();
    loader.RegisterBehaviour("SlidingButton", std::make_unique<SlidingButton>());
    loader.RegisterBehaviour("HighlightGrowButton", std::make_unique<HighlightGrowButton>());
    loader.RegisterBehaviour("VRSelectorButtom", std::make_unique<HighlightGrowButton>());
    return true;
}();
} // namespace
