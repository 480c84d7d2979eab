#pragma once

#include <string>

/// A listener that the host derives from and hands to a manager. The host owns it and keeps it alive while it is
/// installed; it is called on whichever thread the manager is running on.
class CSharpCallback
{
public:
    virtual ~CSharpCallback() = default;

    virtual void PerformVoidCallback() {}
    virtual void PerformVoidCallbackStringArg(std::string const& /*value*/) {}
    virtual void PerformVoidCallbackIntArg(int const& /*value*/) {}
    virtual void PerformVoidCallbackFloatArg(float /*value*/) {}
    virtual void CancelCallback() {}
};
