// The pointer objects that carry native objects into Python, and the chains of them that proxy instances hold. The stock
// runtime trusts a script to keep these well formed; here no misuse of them can end or stall the interpreter:
// - a chain never holds a pointer object twice, so that walking it ends;
// - a chain is freed and represented link by link, not by recursion, whatever its length;
// - "this" is followed a bounded number of times, and only through objects that something else keeps alive;
// - only objects laid out as pointer objects are read as such;
// - `delete_<Class>` deletes only what its pointer object owns, and leaves that pointer object null;
// - a pointer object that is a view of an object owned elsewhere cannot take ownership of it.

%begin
%{
// The stock resolution of "this" recurses without bound. The runtime keeps it under this name for its own use, and the
// module's code uses the one below.
#define SWIG_Python_GetSwigThis StockGetSwigThis
%}

%header
%{
#include "generated/python/bridge/interpreter.h"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#undef SWIG_Python_GetSwigThis

namespace
{
using Pytevoran::Reference;

/// How many "this" attributes are followed from an object to its pointer object; a proxy instance needs one.
constexpr int k_maxThisDepth = 16;

/// Whether `object` is laid out as a pointer object: one of this module's, or one of another module built on the same
/// conventions. Those types cannot be subclassed, which tells them from a Python class that takes their name.
bool IsPointerObject(PyObject* object)
{
    PyTypeObject* type = Py_TYPE(object);
    if (type == SwigPyObject_type())
        return true;
    return SwigPyObject_Check(object) && !PyType_HasFeature(type, Py_TPFLAGS_BASETYPE) &&
           type->tp_basicsize >= Py_ssize_t(sizeof(SwigPyObject));
}

SwigPyObject* AsPointerObject(PyObject* object) { return reinterpret_cast<SwigPyObject*>(object); }

PyObject* NextLink(PyObject* link) { return AsPointerObject(link)->next; }

/// Detaches the rest of the chain from `link` and hands over its reference.
PyObject* TakeNextLink(PyObject* link) { return std::exchange(AsPointerObject(link)->next, nullptr); }

/// The pointer objects of this module that are views of an object that something else owns: borrowed results, and
/// those whose object a call took over. Taking ownership through one of them would delete its object twice, and one
/// put on another instance would outlive the owner that its own instance keeps alive. Each is forgotten as it is
/// freed; another module's pointer object is freed by that module, unseen, so none is kept.
std::unordered_set<PyObject*>& Views()
{
    static std::unordered_set<PyObject*> views;
    return views;
}

void KeepAsView(PyObject* pointer)
{
    if (Py_TYPE(pointer) == SwigPyObject_type())
        Views().insert(pointer);
}

/// Whether `pointer` may join a chain or become an instance's "this"; sets the error if not.
bool MayBeMoved(PyObject* pointer)
{
    if (Views().count(pointer))
    {
        PyErr_SetString(PyExc_ValueError, "The pointer object is a view of an object that another one owns, and stays "
                                          "with the instance that it came with");
        return false;
    }
    return true;
}

bool IsOnChain(PyObject* chain, PyObject* wanted)
{
    for (PyObject* link = chain; link; link = NextLink(link))
    {
        if (link == wanted)
            return true;
    }
    return false;
}

/// The pointer-object method `append`, and the second call of `<Class>_swiginit` on one instance: `next` becomes the
/// link after `pointer`, in place of the one that was there.
PyObject* AppendPointerObject(PyObject* pointer, PyObject* next)
{
    if (!IsPointerObject(next))
    {
        PyErr_SetString(PyExc_TypeError, "Attempt to append a non SwigPyObject");
        return nullptr;
    }
    // With `pointer` after `next`, the chain would be a ring.
    if (IsOnChain(next, pointer))
    {
        PyErr_SetString(PyExc_TypeError, "Attempt to append a SwigPyObject that is already on the chain");
        return nullptr;
    }
    if (!MayBeMoved(next))
        return nullptr;
    Py_INCREF(next);
    Py_XSETREF(AsPointerObject(pointer)->next, next);
    Py_RETURN_NONE;
}
} // namespace

/// The pointer object that `object` stands for: itself, or what its attribute "this" resolves to. An attribute that only
/// the lookup holds would be gone once it returns, so it resolves to nothing, as does a missing attribute.
static SwigPyObject* SWIG_Python_GetSwigThis(PyObject* object)
{
    Reference held;
    for (int depth = 0; depth <= k_maxThisDepth; ++depth)
    {
        if (IsPointerObject(object))
            return AsPointerObject(object);
        held.reset(PyObject_GetAttr(object, SWIG_This()));
        if (!held)
        {
            PyErr_Clear();
            return nullptr;
        }
        if (Py_REFCNT(held.get()) == 1)
            return nullptr;
        object = held.get();
    }
    return nullptr;
}

/// Every conversion of an argument to a native pointer resolves it here first, so that the stock conversion only ever
/// meets a pointer object or None.
static int ConvertToPointer(PyObject* object, void** pointer, swig_type_info* type, int flags, int* own)
{
    if (object && object != Py_None)
    {
        object = reinterpret_cast<PyObject*>(SWIG_Python_GetSwigThis(object));
        if (!object)
        {
            if (own)
                *own = 0;
            return SWIG_ERROR;
        }
    }
    return SWIG_Python_ConvertPtrAndOwn(object, pointer, type, flags, own);
}

#undef SWIG_Python_ConvertPtr
#undef SWIG_ConvertPtrAndOwn
#define SWIG_Python_ConvertPtr(object, pointer, type, flags) ConvertToPointer(object, pointer, type, flags, 0)
#define SWIG_ConvertPtrAndOwn(object, pointer, type, flags, own) ConvertToPointer(object, pointer, type, flags, own)

namespace
{
/// The link of `chain` that a conversion to `type` takes, as the stock conversion chooses it.
PyObject* MatchingLink(PyObject* chain, swig_type_info* type)
{
    for (PyObject* link = chain; link; link = NextLink(link))
    {
        swig_type_info* linkType = AsPointerObject(link)->ty;
        if (linkType == type || (linkType && SWIG_TypeCheck(linkType->name, type)))
            return link;
    }
    return nullptr;
}
} // namespace

/// A result's pointer object, or its proxy instance. One that does not own its object is a view.
static PyObject* NewPointerObject(void* native, swig_type_info* type, int flags)
{
    PyObject* result = SWIG_Python_NewPointerObj(nullptr, native, type, flags);
    if (result && !(flags & SWIG_POINTER_OWN))
    {
        if (SwigPyObject* pointer = SWIG_Python_GetSwigThis(result))
            KeepAsView(reinterpret_cast<PyObject*>(pointer));
    }
    return result;
}

#undef SWIG_NewPointerObj
#define SWIG_NewPointerObj(native, type, flags) NewPointerObject(native, type, flags)

/// The argument of a call that takes over its object, such as an in-place iterator step, stays a view of it.
static int ConvertAndTakeOver(PyObject* object, void** pointer, swig_type_info* type, int flags)
{
    const int result = ConvertToPointer(object, pointer, type, flags, nullptr);
    if (SWIG_IsOK(result) && object != Py_None)
    {
        if (PyObject* link = MatchingLink(reinterpret_cast<PyObject*>(SWIG_Python_GetSwigThis(object)), type))
            KeepAsView(link);
    }
    return result;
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
    if (!IsPointerObject(pointer))
    {
        PyErr_SetString(PyExc_TypeError, "The 'this' of an instance must be a SwigPyObject");
        return nullptr;
    }
    if (!MayBeMoved(pointer))
        return nullptr;
    if (SWIG_Python_SetSwigThis(instance, pointer) != 0)
        return nullptr;
    Py_RETURN_NONE;
}

// Every generated `<Class>_swiginit` calls the stock function by this name.
#define SWIG_Python_InitShadowInstance InitProxyInstance

/// The object of a member. A destructor releases it: it refuses a pointer object that does not own its object, such as
/// one whose object it deleted before, and leaves the pointer object null.
static int ConvertSelf(std::string_view function, PyObject* object, void** pointer, swig_type_info* type, int flags)
{
    if (function.starts_with("delete_"))
        return ConvertToPointer(object, pointer, type, flags | SWIG_POINTER_RELEASE, nullptr);
    if (flags & SWIG_POINTER_DISOWN)
        return ConvertAndTakeOver(object, pointer, type, flags);
    return ConvertToPointer(object, pointer, type, flags, nullptr);
}

namespace
{
/// The pointer object's type slot `tp_dealloc`. Frees the pointer object, then each further link of its chain that
/// nothing else holds, one after another.
void FreePointerObject(PyObject* object)
{
    PyObject* rest = TakeNextLink(object);
    Views().erase(object);
    SwigPyObject_dealloc(object);
    while (rest)
    {
        PyObject* link = rest;
        rest = Py_REFCNT(link) == 1 && IsPointerObject(link) ? TakeNextLink(link) : nullptr;
        Py_DECREF(link);
    }
}

/// Sets the ownership flag of `pointer`, unless it is a view.
bool TakeOwnership(PyObject* pointer)
{
    if (Views().count(pointer))
    {
        PyErr_SetString(PyExc_ValueError, "The pointer object is a view of an object that another one owns, and "
                                          "cannot take ownership of it");
        return false;
    }
    AsPointerObject(pointer)->own = SWIG_POINTER_OWN;
    return true;
}

/// The pointer-object method `acquire`.
PyObject* AcquireObject(PyObject* pointer, PyObject*)
{
    if (!TakeOwnership(pointer))
        return nullptr;
    Py_RETURN_NONE;
}

/// The pointer-object method `own`: the ownership flag before the call, which the argument, if given, sets.
PyObject* Ownership(PyObject* pointer, PyObject* arguments)
{
    PyObject* value = nullptr;
    if (!PyArg_UnpackTuple(arguments, "own", 0, 1, &value))
        return nullptr;
    const bool wasOwner = AsPointerObject(pointer)->own;
    if (value)
    {
        const int isOwner = PyObject_IsTrue(value);
        if (isOwner < 0 || (isOwner && !TakeOwnership(pointer)))
            return nullptr;
        if (!isOwner)
            AsPointerObject(pointer)->own = 0;
    }
    return PyBool_FromLong(wasOwner);
}

/// `tp_repr`: each link's own text, in chain order.
PyObject* RepresentChain(PyObject* object)
{
    const Reference links(PyList_New(0));
    if (!links)
        return nullptr;
    for (PyObject* link = object; link; link = NextLink(link))
    {
        const char* name = SWIG_TypePrettyName(AsPointerObject(link)->ty);
        const Reference text(
            PyUnicode_FromFormat("<Swig Object of type '%s' at %p>", name ? name : "unknown", static_cast<void*>(link)));
        if (!text || PyList_Append(links.get(), text.get()) != 0)
            return nullptr;
    }
    const Reference separator(PyUnicode_FromString(""));
    return separator ? PyUnicode_Join(separator.get(), links.get()) : nullptr;
}

/// `tp_richcompare`: pointer objects are equal when they hold one address; nothing else compares with them.
PyObject* ComparePointerObjects(PyObject* left, PyObject* right, int operation)
{
    if ((operation != Py_EQ && operation != Py_NE) || !IsPointerObject(left) || !IsPointerObject(right))
        Py_RETURN_NOTIMPLEMENTED;
    const bool isSame = AsPointerObject(left)->ptr == AsPointerObject(right)->ptr;
    return PyBool_FromLong(isSame == (operation == Py_EQ));
}

/// Points the type's dunder methods that wrap `stock` (`__repr__`, `__eq__`, ...) at `replacement`.
bool RewrapSlot(PyTypeObject* type, void* stock, void* replacement)
{
    PyObject* name;
    PyObject* value;
    Py_ssize_t position = 0;
    std::vector<std::pair<PyObject*, Reference>> rewrapped;
    while (PyDict_Next(type->tp_dict, &position, &name, &value))
    {
        if (!Py_IS_TYPE(value, &PyWrapperDescr_Type))
            continue;
        const auto* wrapper = reinterpret_cast<PyWrapperDescrObject*>(value);
        if (wrapper->d_wrapped != stock)
            continue;
        Reference descriptor(PyDescr_NewWrapper(type, wrapper->d_base, replacement));
        if (!descriptor)
            return false;
        rewrapped.emplace_back(name, std::move(descriptor));
    }
    for (const auto& [slotName, descriptor] : rewrapped)
    {
        if (PyDict_SetItem(type->tp_dict, slotName, descriptor.get()) != 0)
            return false;
    }
    return true;
}

/// Gives the ready pointer-object type the slots above, in the type and in its dictionary.
bool ReplacePointerObjectSlots(PyTypeObject* type)
{
    type->tp_dealloc = FreePointerObject;
    if (!RewrapSlot(type, reinterpret_cast<void*>(type->tp_repr), reinterpret_cast<void*>(RepresentChain)) ||
        !RewrapSlot(type, reinterpret_cast<void*>(type->tp_richcompare),
                    reinterpret_cast<void*>(ComparePointerObjects)))
        return false;
    type->tp_repr = RepresentChain;
    type->tp_richcompare = ComparePointerObjects;
    PyType_Modified(type);
    return true;
}

// The pointer-object type is made from this table when the module is imported, which is after the library is loaded.
const bool k_areMethodsReplaced = [] {
    const std::pair<std::string_view, PyCFunction> replacements[] = {
        {"append", AppendPointerObject}, {"acquire", AcquireObject}, {"own", Ownership}};
    for (PyMethodDef* method = swigobject_methods; method->ml_name; ++method)
    {
        for (const auto& [name, function] : replacements)
        {
            if (name == method->ml_name)
                method->ml_meth = function;
        }
    }
    return true;
}();
} // namespace
%}

%init
%{
    if (!ReplacePointerObjectSlots(SwigPyObject_type()))
        return nullptr;
%}

// The object of a member, converted by ConvertSelf.
%typemap(in, noblock=1) SWIGTYPE* self (void* argp = 0, int res = 0)
{
    res = ConvertSelf("$symname", $input, &argp, $descriptor, $disown | %convertptr_flags);
    if (res == SWIG_ERROR_RELEASE_NOT_OWNED)
    {
        SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum of type '$1_type' does not own "
                                             "its object: it was deleted already, or it belongs to another object");
    }
    if (!SWIG_IsOK(res))
    {
        %argument_fail(res, "$type", $symname, $argnum);
    }
    $1 = %reinterpret_cast(argp, $ltype);
}
