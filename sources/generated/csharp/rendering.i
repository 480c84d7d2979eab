// The open project as a scene object, its renderer, the room and the displays.

%{
#include <json/value.h>

#include "foundation/voxels/renderschemes/renderschemes.h"

// SWIG does not see where these are declared, and writes them unqualified.
using FloatParameter = RenderSchemes::Render::FloatParameter;
using Vect2Parameter = RenderSchemes::Render::Vect2Parameter;
using Vect3Parameter = RenderSchemes::Render::Vect3Parameter;
using Vect4Parameter = RenderSchemes::Render::Vect4Parameter;
%}

%ignore GetRenderList;
%ignore RenderSchemes::k_transferFunctionPaletteID;
%ignore RenderSchemes::Render::FindFloat;
%ignore RenderSchemes::Render::FindVect2;
%ignore RenderSchemes::Render::FindVect3;
%ignore RenderSchemes::Render::FindVect4;
%header_file("foundation/voxels/renderschemes/renderschemes.h")

%ignore OctreeDriver::UploadCutPlanes;
%header_file("foundation/voxels/octree/octreedriver.h")

%header_file("projects/baseproject.h")
// The bindings make a volume with the Core, and never see the lender that it converts to.
%ignore VoxelProject::VoxelProject(const ServiceLender*, bool);
%header_file("projects/voxelproject/voxelproject.h")
// The host hands the room and the display its Core; the call passes on the services that the Core lends.
%ignore RoomServices;
%feature("action") RoomManager::Init(Core*)
%{
    if (!arg2)
    {
        ReportNullArgument("Attempt to dereference null Core");
        return;
    }
    arg1->Init(arg2->GetRoomServices());
%}
%header_file("room/roommanager.h")
// The host's toolchain reaches the managers as the controls they use of it: the wrappers convert the one to the other,
// which they can do with the toolchain's header and a shared pointer that SWIG knows to be default-constructible.
%{
#include "toolchain/toolchain.h"
%}
%template() std::shared_ptr<Toolchain>;
%header_file("vrselector/screensaver.h")
// A host's text arrives as a copy no longer than itself, which the reason written back would overrun, and which the host
// never reads again. The reason goes to a buffer of its own.
%typemap(in, noblock=1) char* errorText (char reason[VRSelector::k_errorTextCapacity])
{
    reason[0] = 0;
    $1 = reason;
}
%ignore VRSelector::Init(ZR::EventManager*, MenuStateMachine*, std::shared_ptr<ToolchainControls>);
%ignore VRSelector::k_errorTextCapacity;
%ignore VRSelector::SetRuntimes;
%ignore VRSelector::GetPanel;
%extend VRSelector {
    void Init(ZR::EventManager* events, MenuStateMachine* menus, std::shared_ptr<Toolchain> toolchain)
    {
        $self->Init(events, menus, toolchain);
    }
}
%header_file("vrselector/vrselector.h")

%ignore MenuViewIntersection::k_miss;
%header_file("virtualdisplay/displayviews.h")

// Hosts give the panel's half angle in whole radians.
%apply int { float panelAngle };
%feature("action") VirtualDisplay::Init(Core*, ZR::IMaterialFactory*, int, int, glm::vec2, float, glm::ivec2)
%{
    if (!arg2)
    {
        ReportNullArgument("Attempt to dereference null Core");
        return;
    }
    arg1->Init(arg2->GetSceneServices(), arg2->GetEventManager(), arg3, arg4, arg5, arg6, arg7, arg8);
%}
%header_file("virtualdisplay/virtualdisplay.h")

%shared_ptr(CaptureReciever)
%header_file("capture/capturereciever.h")

%header_file("capture/capturemanager.h")

%ignore DroneCamera::FocusOnHead;
%ignore DroneCamera::FocusOnProject;
%header_file("stage/dronecamera.h")
