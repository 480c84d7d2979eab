// How values and errors cross between C# and the library, where that differs from SWIG's stock rules.

%{
#include "generated/csharp/hosttext.h"

#include <climits>
#include <cstdarg>
%}

// Errors

%{
static void ReportNullArgument(const char* message)
{
    SWIG_CSharpSetPendingExceptionArgument(SWIG_CSharpArgumentNullException, CSharp::WithHostNames(message).c_str(),
                                           nullptr);
}

static void ReportCurrentException()
{
    SWIG_CSharpSetPendingException(SWIG_CSharpApplicationException, CSharp::DescribeCurrentException().c_str());
}

static constexpr bool AcceptsNullObject(std::string_view entryPoint)
{
    return entryPoint.starts_with("delete_") || entryPoint.ends_with("_set");
}
%}

// A native exception that unwinds into the runtime ends the process.
%define %native_call(ACTION)
try
{
    ACTION
}
catch (...)
{
    ReportCurrentException();
    return $null;
}
%enddef

%feature("except", canthrow=1)
{
    %native_call($action)
}

%define %refuse_null(CONDITION, MESSAGE)
if (CONDITION)
{
    ReportNullArgument(MESSAGE);
    return $null;
}
%enddef

%typemap(in, canthrow=1, noblock=1) SWIGTYPE &
{
    $1 = ($1_ltype)$input;
    %refuse_null(!$1, "$1_type type is null")
}

// A proxy that has been disposed of passes a null handle.
%typemap(check, canthrow=1, noblock=1) SWIGTYPE* self
{
    %refuse_null(!$1 && !AcceptsNullObject("$symname"), "Attempt to dereference null $*1_ltype")
}

%typemap(check, canthrow=1, noblock=1) const char*
{
    %refuse_null(!$1, "null string")
}

// Fields of class type are set from a reference, so that a null value is refused and not read.
%naturalvar;

// The stock lists add these two before they compare them with the size.
%typemap(check, canthrow=1, noblock=1) (int index, int count)
{
    if ($1 >= 0 && $2 > INT_MAX - $1)
    {
        SWIG_CSharpSetPendingExceptionArgument(SWIG_CSharpArgumentException, "invalid range", "");
        return $null;
    }
}

// Numbers and addresses

// Hosts declare size_t as 32 bits wide.
%apply unsigned int { size_t };
%apply const unsigned int& { const size_t& };

// Changes what the proxy takes for TYPE. The entry point stays as it is.
%define %proxy_parameter(TYPE, CSTYPE, PASSING...)
%typemap(imtype, out="global::System.IntPtr") TYPE CSTYPE
%typemap(cstype, out="global::System.IntPtr") TYPE CSTYPE
%typemap(csin) TYPE PASSING
%enddef

%define %address(TYPE...)
%typemap(imtype) TYPE "global::System.IntPtr"
%typemap(cstype) TYPE "global::System.IntPtr"
%typemap(csin) TYPE "$csinput"
%typemap(csout, excode=SWIGEXCODE) TYPE
{
    global::System.IntPtr ret = $imcall;$excode
    return ret;
  }
%typemap(csvarout, excode=SWIGEXCODE2) TYPE
%{
    get {
      global::System.IntPtr ret = $imcall;$excode
      return ret;
    } %}
%enddef

%address(void*, unsigned char*, short*, bool*, size_t*, wchar_t*)
%address(unsigned short*, unsigned int*, unsigned long long*)
%address(void (*)(), void (*)(const char*, va_list))

%proxy_parameter(signed char&, "out sbyte", "out $csinput")
%proxy_parameter(short&, "out short", "out $csinput")
%proxy_parameter(unsigned short&, "out ushort", "out $csinput")
%proxy_parameter(int32_t&, "out int", "out $csinput")
%proxy_parameter(uint32_t&, "out uint", "out $csinput")
%proxy_parameter(long long&, "out long", "out $csinput")
%proxy_parameter(unsigned long long&, "out ulong", "out $csinput")
%proxy_parameter(time_t&, "out long", "out $csinput")
%proxy_parameter(float&, "out float", "out $csinput")
%proxy_parameter(double&, "out double", "out $csinput")
%proxy_parameter(bool&, "out bool", "out $csinput")
%typemap(imtype, inattributes="[global::System.Runtime.InteropServices.MarshalAs("
                              "global::System.Runtime.InteropServices.UnmanagedType.U1)]") bool& "out bool"

// Bytes, not text.
%proxy_parameter(char* buffer, "byte[]", "$csinput")
%proxy_parameter(const char* buffer, "byte[]", "$csinput")

// The callee owns the object from now on, so the proxy lets go of it.
%define %adopted(PARAMETER...)
%typemap(csin) PARAMETER "$csclassname.swigRelease($csinput)"
%enddef

// Texts

%insert("runtime")
%{
using SWIG_CSharpStringHelperCallback = char* (*)(const char*);
static SWIG_CSharpStringHelperCallback SWIG_csharp_string_callback;

extern "C" SWIGEXPORT void SWIGRegisterStringCallback_libTevoran(SWIG_CSharpStringHelperCallback callback)
{
    SWIG_csharp_string_callback = callback;
}
%}

// The stock callback throws on bytes that are not UTF-8, which image files are full of.
%pragma(csharp) imclasscode=%{
  static readonly NativeText.Callback textCallback = NativeText.Register();
%}

// A host cannot pass variable arguments, so a conversion in its text would read what is not there.
%typemap(check, canthrow=1, noblock=1) const char* format (std::string literal)
{
    %refuse_null(!$1, "null string")
    literal = CSharp::EscapeConversions($1);
    $1 = literal.data();
}

// A va_list is an array here: it can be neither assigned nor passed on by value.
%address(va_list)
%typemap(in, canthrow=1, noblock=1) va_list
{
    %refuse_null(!$input, "Attempt to dereference null va_list")
    va_copy($1, *static_cast<va_list*>($input));
}
%typemap(freearg) va_list "va_end($1);"
%typemap(check, canthrow=1, noblock=1) (const char* format, va_list arguments)
{
    %refuse_null(!$1, "null string")
}
