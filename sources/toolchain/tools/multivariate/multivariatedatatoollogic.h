#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>

namespace ZR
{
class Texture;
}

/// The multivariate data tool's hand: its radial menu shows or hides the scatter plot of the session's source. The
/// menu chooses the source and the columns of the axes.
class MultivariateDataToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~MultivariateDataToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    /// A pad press sets the radial item to what the plot now needs, and goes on to the radial menu.
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    /// Without a loaded volume, or with no plot that holds a value.
    bool IsDisabled() const override;

private:
    void RefreshPlotItem();

    std::shared_ptr<ZR::Texture> m_showIcon;
    std::shared_ptr<ZR::Texture> m_hideIcon;
};
