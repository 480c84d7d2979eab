// The components that any tool may list. Those of a single tool register themselves, in its folder.

#include "toolchain/components/controllerexercisecomponent.h"
#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/components/defaulttoolmenuaction.h"
#include "toolchain/components/defaulttoolobjectmover.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/movementcomponent.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/components/teleportcomponent.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/toolscene.h"

namespace
{
// Enters each shared component in the registry under a name, which here equals its class name, as
// a side effect of initialising a static array. No function has to be called for this, and the
// entries are made in the order of the list. Nothing refers to the array afterwards, so a linker
// that takes this object from a static library may drop it, and the registrations with it. A new
// shared component needs its header and a line here.
const bool k_registered[] = {
    ToolchainRegistry::Register<DefaultToolScene>("DefaultToolScene"),
    ToolchainRegistry::Register<DefaultToolDevices>("DefaultToolDevices"),
    ToolchainRegistry::Register<DefaultToolMenuAction>("DefaultToolMenuAction"),
    ToolchainRegistry::Register<DefaultToolObjectMover>("DefaultToolObjectMover"),
    ToolchainRegistry::Register<TeleportComponent>("TeleportComponent"),
    ToolchainRegistry::Register<LinePointerComponent>("LinePointerComponent"),
    ToolchainRegistry::Register<RadialMenuComponent>("RadialMenuComponent"),
    ToolchainRegistry::Register<SwipeControlComponent>("SwipeControlComponent"),
    ToolchainRegistry::Register<MovementComponent>("MovementComponent"),
    ToolchainRegistry::Register<ControllerExerciseComponent>("ControllerExerciseComponent"),
};
}
