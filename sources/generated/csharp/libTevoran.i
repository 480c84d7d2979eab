// The library as C# hosts see it: one exported CSharp_<Class>_<member> function for each member, and the classes of
// Tevoran.dll that call them. Hosts depend on the names, overload numbers included; exports.txt holds them all.
%module(directors="1") libTevoran

// Renamed keywords, overloads that C# cannot tell apart, and bases and operators that hosts do not see.
#pragma SWIG nowarn=314,362,401,402,503,516,833

%include "generated/common/undefined.i"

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
%include "presentations.i"
%include "sessions.i"
%include "online.i"
%include "application.i"
%header_file("generated/csharp/hostutilities.h")
%include "containers.i"
%include "callback.i"
