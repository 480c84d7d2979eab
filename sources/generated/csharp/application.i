// The frame loop, the application and its managers.

%header_file("aboutjsonparser.h")

%ignore Core::GetHWND;
%ignore Core::InjectHWND;
%adopted(BaseProject* project, VoxelProject* project)
%header_file("core.h")

%ignore ::GetBuildNumber;
%ignore qzApplication::k_profilerHotKey;
%ignore qzApplication::SetVoiceWanted;
%header_file("qzapplication.h")

%header_file("executiondriver.h")

// The tracks cross as opaque shared handles.
%ignore KeyFrameManager::GetWorldStateTrack;
%ignore KeyFrameManager::k_defaultTotalTime;
%header_file("keyframes/keyframemanager.h")
