#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Pytevoran
{
/// Holds the interpreter lock on this thread, starting the interpreter if the process has none. Locks may nest.
class InterpreterLock
{
public:
    InterpreterLock();
    ~InterpreterLock();
    InterpreterLock(const InterpreterLock&) = delete;
    InterpreterLock& operator=(const InterpreterLock&) = delete;

private:
    PyGILState_STATE m_before;
};

// What follows needs the lock.

struct ReleaseReference
{
    void operator()(PyObject* object) const { Py_DECREF(object); }
};
using Reference = std::unique_ptr<PyObject, ReleaseReference>;

/// Throws std::runtime_error with the text of the pending Python error, which stays set.
[[noreturn]] void ThrowPythonError();
/// The same for a new error of that class.
[[noreturn]] void ThrowPythonError(PyObject* errorClass, const std::string& message);

/// Takes over the new reference that a call of the interpreter returned, or throws its error.
Reference Adopt(PyObject* result);

/// A module that the interpreter cannot import. Scripts meet it as ImportError.
class ModuleMissing : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Imports the module `name`, which `purpose` needs, or throws ModuleMissing saying so.
Reference ImportModule(const char* name, const std::string& purpose);
} // namespace Pytevoran

/// The module `logger`. Importing it sends the interpreter's standard output and error to the log.
PyMODINIT_FUNC PyInit_logger();
