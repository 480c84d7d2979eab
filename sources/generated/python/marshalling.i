// How values and errors cross between Python and the library, where that differs from SWIG's stock rules.

%include <exception.i>

%{
#include <stdexcept>
#include <string_view>

static constexpr bool AcceptsNullObject(std::string_view function)
{
    return function.starts_with("delete_") || function.ends_with("_set");
}
%}

// A native exception that unwinds into the interpreter ends the process.
%define %native_call(ACTION)
try
{
    ACTION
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

// A proxy instance carries a chain of pointer objects, one per native view of it. Its `append` and the
// `<Class>_swiginit` functions put a pointer object after another; both refuse anything else with a TypeError, and the
// one put there replaces the one that was.
%header
%{
static PyObject* AppendPointerObject(PyObject* pointer, PyObject* next)
{
    if (!SwigPyObject_Check(next))
    {
        PyErr_SetString(PyExc_TypeError, "Attempt to append a non SwigPyObject");
        return nullptr;
    }
    Py_INCREF(next);
    Py_XSETREF(reinterpret_cast<SwigPyObject*>(pointer)->next, next);
    Py_RETURN_NONE;
}

/// `<Class>_swiginit`: gives a new proxy instance its pointer object, or chains another one onto the one it has.
static PyObject* InitProxyInstance(PyObject* arguments)
{
    PyObject* unpacked[2];
    if (!SWIG_Python_UnpackTuple(arguments, "swiginit", 2, 2, unpacked))
        return nullptr;

    const auto [instance, pointer] = unpacked;
    if (SwigPyObject* current = SWIG_Python_GetSwigThis(instance))
        return AppendPointerObject(reinterpret_cast<PyObject*>(current), pointer);
    if (SWIG_Python_SetSwigThis(instance, pointer) != 0)
        return nullptr;
    Py_RETURN_NONE;
}

// The pointer-object type is made from this table when the module is imported, which is after the library is loaded.
static const bool k_isAppendReplaced = [] {
    for (PyMethodDef* method = swigobject_methods; method->ml_name; ++method)
    {
        if (std::string_view(method->ml_name) == "append")
            method->ml_meth = AppendPointerObject;
    }
    return true;
}();
%}

// Every generated `<Class>_swiginit` calls the stock function by this name.
%header %{ #define SWIG_Python_InitShadowInstance InitProxyInstance %}
