/*
 * Assigns the two hand roles, filling an empty one from the device list.
 */
#include "toolchain/components/defaulttooldevices.h"

void DefaultToolDevices::SetControllers(const std::vector<ControllerPtr>& devices, ControllerPtr left,
                                        ControllerPtr right)
{
    m_primary = std::move(right);
    m_secondary = std::move(left);
    for (const ControllerPtr& device : devices)
    {
        if (!device || device->GetType() != ZR::VR::DeviceType::Controller)
            continue;
        // With no right hand, left A and devices A, B: A is passed over as already secondary, and
        // B becomes primary.
        if (!m_primary && device != m_secondary)
            m_primary = device;
        else if (!m_secondary && device != m_primary)
            m_secondary = device;
    }
}
