// The library as Python scripts see it: the extension module _pytevoran, whose flat functions <Class>_<member> the
// generated proxy module pytevoran presents as classes. Scripts depend on the names; exports.txt holds them all.
%module pytevoran

// Renamed keywords, overloads that Python cannot tell apart, and bases and operators that scripts do not see.
#pragma SWIG nowarn=314,362,389,401,402,503,509,516

%include "generated/common/undefined.i"

%include "pointerobjects.i"
%include "marshalling.i"
%include "generated/common/standard.i"
%include "vectors.i"

%include "files.i"
%include "volumes.i"
%include "readers.i"
%include "projects.i"
%include "libraries.i"
%include "online.i"
%include "scripting.i"
%include "containers.i"
