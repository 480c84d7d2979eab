// Declared members whose definitions are not written yet. Both modules include this list, so each line goes once,
// when its definition lands.

%ignore AvatarManager;
%ignore Core::GetAvatarManager;
%ignore Core::GetConfirmationPrompt;
%ignore Core::GetFlipMenu;
%ignore Core::GetTablet;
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
