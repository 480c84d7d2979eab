/*
 * Builds a Python module that installs itself as both standard streams when imported, so that its
 * module-level functions serve as the stream's methods and printed text ends up in the log.
 */
#include "generated/python/bridge/interpreter.h"
#include "zrframework/zrlog.h"

namespace
{
PyObject* Write(PyObject* /*module*/, PyObject* text)
{
    // Lone surrogates have no UTF-8 form, so they are written as escapes instead of making the
    // print fail.
    const Pytevoran::Reference bytes(PyUnicode_AsEncodedString(text, "utf-8", "backslashreplace"));
    if (!bytes)
        return nullptr;
    PrintFunc("%s", PyBytes_AsString(bytes.get()));
    // A text stream reports characters written, not the encoded bytes.
    return PyLong_FromSsize_t(PyUnicode_GetLength(text));
}

PyObject* Flush(PyObject* /*module*/, PyObject* /*nothing*/) { Py_RETURN_NONE; }

PyMethodDef s_methods[] = {{"write", Write, METH_O, "Appends text to the log."},
                           {"flush", Flush, METH_NOARGS, "Does nothing: the log is not buffered."},
                           {}};

PyModuleDef s_module = {.m_base = PyModuleDef_HEAD_INIT,
                        .m_name = "logger",
                        .m_doc = "Stands in for sys.stdout and sys.stderr, and writes to Tevoran's log.",
                        .m_size = -1,
                        .m_methods = s_methods};
} // namespace

PyMODINIT_FUNC PyInit_logger()
{
    Pytevoran::Reference module(PyModule_Create(&s_module));
    if (!module || PySys_SetObject("stdout", module.get()) != 0 || PySys_SetObject("stderr", module.get()) != 0)
        return nullptr;
    return module.release();
}
