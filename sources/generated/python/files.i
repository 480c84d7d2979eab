// Files, their handles and the known locations.

%{
#include <cstdint>
%}

// A str crosses as a temporary copy of its bytes and a terminator, which a count may not reach beyond. A pointer
// object's buffer is the caller's to size.
%define %sized_buffer(TYPE)
%typemap(arginit, noblock=1) TYPE buffer
{
    size_t buffer_capacity = SIZE_MAX;
}
%typemap(in, noblock=1, fragment="SWIG_AsCharPtrAndSize") TYPE buffer (char* text = nullptr, int alloc = 0)
{
    {
        size_t size = 0;
        int result = SWIG_AsCharPtrAndSize($input, &text, &size, &alloc);
        if (!SWIG_IsOK(result))
        {
            %argument_fail(result, "$type", $symname, $argnum);
        }
        if (PyUnicode_Check($input))
        {
            buffer_capacity = size;
        }
        $1 = text;
    }
}
%typemap(freearg, noblock=1) TYPE buffer
{
    if (alloc$argnum == SWIG_NEWOBJ)
    {
        delete[] text$argnum;
    }
}
%typemap(check, noblock=1) (TYPE buffer, size_t size)
{
    if ($2 > buffer_capacity)
    {
        SWIG_exception_fail(SWIG_ValueError, "in method '$symname', the count exceeds the buffer of argument 2");
    }
}
%enddef

%sized_buffer(char*)
%sized_buffer(const char*)

%header_file("zrframework/zrfilesystem/zrifile.h")
%header_file("zrframework/zrfilesystem/zrfilehandle.h")

%ignore ZR::FileSystem::AddArchive;
%ignore ZR::FileSystem::AddResourcesSearchPath;
%header_file("zrframework/zrfilesystem/zrfilesystem.h")
