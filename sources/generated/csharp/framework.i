// Logging, message boxes, settings, memory budgets and small utilities.

%header_file("zrframework/zrlog.h")
%header_file("zrframework/zrassert.h")
%header_file("zrframework/zrwildcard.h")
%header_file("zrframework/zrscreenbuffersizes.h")

%ignore CheckGLError;
%ignore ZR::HasGLContext;
%ignore ZR::ForgetGLContext;
%ignore ZR::GetGLContextGeneration;
%ignore ZR::GetFreeVideoMemory;
%ignore ZR::SetVideoMemoryAllowance;
%header_file("zrframework/zrgl/zrglcontext.h")

%ignore ConfigManager::GetBoolVariable;
%ignore ConfigManager::SetBoolVariable;
%ignore ConfigManager::GetVec2Variable;
%ignore ConfigManager::SetVec2Variable;
%ignore ConfigManager::GetVec3Variable;
%ignore ConfigManager::SetVec3Variable;
%ignore ConfigManager::m_variables;
%ignore ConfigManager::m_constants;
%ignore ConfigManager::m_variableChangedCallback;
%header_file("configsettings/configmanager.h")

%ignore MemoryReserver;
%ignore MemoryReservation::MemoryReservation(const MemoryReservation&);
%ignore MemoryReservation::GetSize;
%header_file("foundation/memorymanagement/memoryreserver.h")
