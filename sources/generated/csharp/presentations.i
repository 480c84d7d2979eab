// Learning modules, presentations and narration records.

%header_file("datalibraries/formats/narrationfile.h")

// An exercise crosses as the interface, its shared owners as opaque handles. Of the kinds, only the multiple-choice
// one is built by hosts.
%ignore IExercise::Serialise;

// Presses cross with the controllers' own types: shared controller pointers and a button, each by handle. The headers
// keep their own forms, which take the button's number, from SWIG.
%{
#include "zrframework/zrvr/icontroller.h"
%}
%define %controller_presses(CLASS)
%extend CLASS {
    bool OnPress(ZR::VR::IControllerPtr controller, ZR::VR::IControllerPtr secondController,
                 ZR::VR::IController::Button button)
    {
        return $self->OnPress(controller, secondController, button);
    }
    bool OnUnpress(ZR::VR::IControllerPtr controller, ZR::VR::IControllerPtr secondController,
                   ZR::VR::IController::Button button)
    {
        return $self->OnUnpress(controller, secondController, button);
    }
}
%enddef
%controller_presses(IExercise)
%controller_presses(LearningModuleState)
%header_file("foundation/learningmodules/iexercise.h")
%header_file("foundation/learningmodules/learningmodule.h")

%ignore MenuExercise;
%ignore ControllerExercise;
%ignore PromptExercise;
%ignore MeshSelectionExercise;
%ignore ToolSelectionExercise;
%ignore MultipleChoiceExercise::OnAnswer;
%header_file("foundation/learningmodules/exercises.h")

%header_file("foundation/learningmodules/learningmoduleloader.h")

%header_file("datalibraries/formats/presentationfile.h")
%header_file("datalibraries/presentationlibrary.h")

%ignore PresentationManager::WriteNewPresentationFile;
%header_file("presentations/presentationmanager.h")

%ignore LearningModuleState::LearningModuleState(const LearningModuleState&);
// The host hands the state its Core, which lends the room to the exercises, the headset's status and the HUD. A null
// Core, as before, makes a state without a room.
%{
#include "core.h"
#include "hud/hud.h"
#include "presentations/roomexercisestage.h"
#include "vrselector/vrselector.h"
%}
%feature("action") LearningModuleState::LearningModuleState(Core*)
%{
    result = new LearningModuleState(arg1, std::make_unique<RoomExerciseStage>(arg1),
                                     arg1 ? arg1->GetVRSelector() : nullptr, arg1 ? arg1->GetHUD() : nullptr);
%}
%header_file("presentations/learningmodulestate.h")
