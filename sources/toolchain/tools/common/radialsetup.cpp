/*
 * Registers one start and two stop callbacks on a radial section; stop is copied into both, so its
 * captures must allow that.
 */
#include "toolchain/tools/common/radialsetup.h"

#include "toolchain/components/radialmenucomponent.h"

void SetWhileSelected(RadialMenuComponent& radial, int section, int startKind, std::function<void()> start,
                      const std::function<void()>& stop)
{
    radial.SetCallback(section, startKind, std::move(start));
    radial.SetCallback(section, RadialMenuComponent::Exited, stop);
    radial.SetCallback(section, RadialMenuComponent::Activated, stop);
}
