/*
 * Registers the handler by name during static initialisation and loads its menu from a layout
 * file, passing ownership of the widget tree to the caller.
 */
#include "toolchain/tools/coordinates/coordinatetoolmenuhandler.h"

#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrgui/zrguiactor.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<CoordinateToolMenuHandler>("CoordinateToolMenuHandler");
} // namespace

std::unique_ptr<GUIActor> CoordinateToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("CoordinateToolMenu.xml");
    return root;
}
