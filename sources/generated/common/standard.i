// What both languages need before the first header. A module declares its %exception before it includes this.

%include <stdint.i>
%include <std_string.i>
%include <std_vector.i>
%include <std_map.i>
%include <std_pair.i>

// Wraps a header of the library: the compiler and SWIG both read it.
%define %header_file(PATH)
%insert("header") {
%#include PATH
}
%include PATH
%enddef

%include "generated/common/glm.i"
%include "generated/common/path.i"
