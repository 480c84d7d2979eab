// The library as C# hosts see it: one exported CSharp_<Class>_<member> function for each member, and the classes of
// Tevoran.dll that call them. Hosts depend on the names, overload numbers included; exports.txt holds them all.
%module(directors="1") libTevoran

// Renamed keywords, overloads that C# cannot tell apart, and bases and operators that hosts do not see.
#pragma SWIG nowarn=314,362,401,402,503,516,833

// Declared members whose subsystems are not built yet; each line goes when its definition lands.
%ignore AvatarManager;
%ignore LiveProjectBuilder;
%ignore ServerSecretaryRelay;
%ignore Core::GetAvatarManager;
%ignore Core::GetConfirmationPrompt;
%ignore Core::GetFlipMenu;
%ignore Core::GetNNGListener;
%ignore Core::GetServerSecretaryRelay;
%ignore Core::GetTablet;
%ignore Core::GetVoiceCommandManager;
%ignore Core::GetWristwatch;
%ignore ProjectIO::Project::ExportAdjacencyListCSV;
%ignore ProjectIO::Project::ExportSkeletonCSV;
%ignore ProjectIO::Project::ExportSkeletonHOC;
%ignore ProjectIO::Project::ExportSkeletonSWC;
%ignore ProjectIO::Project::ImportSWCGraph;
%ignore ProjectIO::Project::ImportSkeletonHOC;
%ignore ProjectIO::Project::ImportSkeletonSWC;
%ignore ProjectIO::Project::ImportSkeletonSWCFromVaa3D;
%ignore ProjectMeta::ExportAdjacencyListCSV;
%ignore ProjectMeta::ExportSkeletonCSV;
%ignore ProjectMeta::ExportSkeletonHOC;
%ignore ProjectMeta::ExportSkeletonSWC;
%ignore ProjectMeta::ImportSWCGraph;
%ignore ProjectMeta::ImportSkeletonHOC;
%ignore ProjectMeta::ImportSkeletonSWC;
%ignore ProjectMeta::ImportSkeletonSWCFromVaa3D;
%ignore VoxelProject::CreateMesh;
%ignore VoxelProject::CreateMeshByIntensity;
%ignore VoxelProject::MakeLiveProject;

%include "marshalling.i"
%include "generated/common/standard.i"
%include <std_shared_ptr.i>

%include "framework.i"
%include "files.i"
%include "volumes.i"
%include "readers.i"
%include "projects.i"
%include "rendering.i"
%include "annotations.i"
%include "libraries.i"
%include "sessions.i"
%include "application.i"
%header_file("generated/csharp/hostutilities.h")
%include "containers.i"
%include "callback.i"
