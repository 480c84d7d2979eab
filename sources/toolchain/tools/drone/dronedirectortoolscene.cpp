/*
 * Registers the scene under its class name during static initialisation.
 */
#include "toolchain/tools/drone/dronedirectortoolscene.h"

#include "toolchain/toolfactory/toolchainregistry.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<DroneDirectorToolScene>("DroneDirectorToolScene");
}
