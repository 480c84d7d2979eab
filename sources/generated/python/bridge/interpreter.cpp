#include "generated/python/bridge/interpreter.h"

#include "platform/sharedlibrary.h"

#include <mutex>
#include <stdexcept>

namespace Pytevoran
{
namespace
{
/// The interpreter is never finalised: that would end the arrays handed out, and NumPy cannot be imported twice.
void StartInterpreter()
{
    if (Py_IsInitialized())
        return;

    // Extension modules such as NumPy's expect to find the interpreter's symbols in the process.
    Platform::ShareSymbolsOfLibrary(reinterpret_cast<const void*>(&Py_IsInitialized));
    PyImport_AppendInittab("logger", &PyInit_logger);

    // The locale and the signals are the host's.
    PyPreConfig preConfig;
    PyPreConfig_InitPythonConfig(&preConfig);
    preConfig.configure_locale = 0;
    preConfig.utf8_mode = 1;
    PyStatus status = Py_PreInitialize(&preConfig);

    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.install_signal_handlers = 0;
    config.configure_c_stdio = 0;
    // Otherwise the standard library is looked for beside whichever python3 comes first on the search path.
    if (!PyStatus_Exception(status))
        status = PyConfig_SetBytesString(&config, &config.program_name, TEVORAN_PYTHON);
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
        throw std::runtime_error(std::string("Python cannot be started: ") + (status.err_msg ? status.err_msg : ""));

    if (!Reference(PyImport_ImportModule("logger")))
        PyErr_Print();
    PyEval_SaveThread();
}

PyGILState_STATE StartAndLock()
{
    static std::once_flag started;
    std::call_once(started, StartInterpreter);
    return PyGILState_Ensure();
}
} // namespace

InterpreterLock::InterpreterLock() : m_before(StartAndLock()) {}

InterpreterLock::~InterpreterLock()
{
    // With no Python code above this call, nobody would ever take the error.
    if (m_before == PyGILState_UNLOCKED)
        PyErr_Clear();
    PyGILState_Release(m_before);
}

namespace
{
/// The text of the pending Python error, which stays set; empty when it has none.
std::string DescribePendingError()
{
    PyObject* errorClass = nullptr;
    PyObject* error = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&errorClass, &error, &traceback);
    PyErr_NormalizeException(&errorClass, &error, &traceback);

    const Reference description(error ? PyObject_Str(error) : nullptr);
    const char* text = description ? PyUnicode_AsUTF8(description.get()) : nullptr;
    std::string result = text ? text : "";

    PyErr_Restore(errorClass, error, traceback);
    return result;
}
} // namespace

void ThrowPythonError()
{
    const std::string text = DescribePendingError();
    throw std::runtime_error(text.empty() ? "The Python interpreter reported an error." : text);
}

void ThrowPythonError(PyObject* errorClass, const std::string& message)
{
    PyErr_SetString(errorClass, message.c_str());
    ThrowPythonError();
}

Reference Adopt(PyObject* result)
{
    if (!result)
        ThrowPythonError();
    return Reference(result);
}

Reference ImportModule(const char* name, const std::string& purpose)
{
    Reference module(PyImport_ImportModule(name));
    if (module)
        return module;
    if (!PyErr_ExceptionMatches(PyExc_ImportError))
        ThrowPythonError();

    const std::string cause = DescribePendingError();
    PyErr_Clear();
    throw ModuleMissing(purpose + " needs the Python module " + name + ", which cannot be imported" +
                        (cause.empty() ? "." : ": " + cause));
}
} // namespace Pytevoran
