// How values and errors cross between Python and the library, where that differs from SWIG's stock rules.

%include <exception.i>

%{
#include "generated/python/bridge/interpreter.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

static constexpr bool AcceptsNullObject(std::string_view function)
{
    return function.starts_with("delete_") || function.ends_with("_set");
}

/// Each notice as a UserWarning, which a script may filter or turn into an error. False where one became an error.
static bool WarnOfEach(const std::vector<std::string>& notices)
{
    for (const std::string& notice : notices)
        if (PyErr_WarnEx(PyExc_UserWarning, notice.c_str(), 2) != 0)
            return false;
    return true;
}
%}

// A native exception that unwinds into the interpreter ends the process.
%define %native_call(ACTION)
try
{
    ACTION
}
catch (const Pytevoran::ModuleMissing& error)
{
    PyErr_SetString(PyExc_ImportError, error.what());
    SWIG_fail;
}
catch (const std::exception& error)
{
    SWIG_exception(SWIG_RuntimeError, error.what());
}
catch (...)
{
    SWIG_exception(SWIG_RuntimeError, "unknown native exception");
}
%enddef

%exception
{
    %native_call($action)
}

// Classes of a namespace or of another class are known by their own names.
%feature("flatnested");

// None, or an object whose native side is gone, is no object to call a member of.
%typemap(check, noblock=1) SWIGTYPE* self
{
    if (!$1 && !AcceptsNullObject("$symname"))
    {
        SWIG_exception_fail(SWIG_ValueError,
                            "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
    }
}
