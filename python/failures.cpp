/*
 * Makes the Python exception classes when the module loads and keeps them in one map by name, from
 * which failures are later turned into exceptions. A failure's kind is looked up to get a class
 * name, and the name to get the class. The translator raises the result for failures that cross
 * into Python, while ErrorOf returns it unraised. RegisterFailures must run before the rest,
 * because the fallback class is fetched from that map. All of this handles Python objects and so
 * needs the GIL.
 */
#include "failures.h"

#include "python_text.h"

#include <map>
#include <string>

#include "quarrow/extract.h"
#include "quarrow/failure.h"
#include "quarrow/pack.h"

namespace py = pybind11;

namespace quarrow::python {
namespace {

struct ErrorClass {
    const char* name;
    const char* extraBase;  // a built-in exception it also is, or null
    const char* doc;
};

// The classes below Error; BadArchive's own subclass comes after it.
constexpr ErrorClass kClasses[] = {
    {"BadArchive", nullptr, "The archive cannot be read as the format reads it."},
    {"UnknownLayout", nullptr, "A Mac retail archive: recognised, but its layout is not known."},
    {"OpenError", "OSError", "A file could not be opened."},
    {"CreateError", "OSError", "A file or folder could not be created."},
    {"WriteError", "OSError", "A file could not be written."},
    {"DiskFull", "OSError", "No room left for an output file (or the file size limit reached)."},
    {"SystemFailure", "OSError", "The system refused an operation."},
    {"UnsafePath", nullptr, "A name list line that would leave the output folder or names a device."},
    {"NoEntry", "LookupError", "An entry that holds no data was asked for."},
    {"NameListError", "IndexError", "A name list index out of bounds."},
    {"OutOfMemory", "MemoryError", "Memory ran out."},
    {"PackError", nullptr, "An archive the format cannot hold, or input that cannot be packed."},
    {"InvalidArgument", "ValueError", "A selection, character set or option that cannot be taken."},
    {"PathsCollide", "FileExistsError", "Entries that would meet at one path, where that is refused."},
};

// The library's kinds and the class each becomes: the library's own list.
const std::map<std::string, std::string>& ClassOfKind() {
// Turns each pair of the library's list into two strings, kind and class name. EInOutError is
// added by hand after the list and shares WriteError.
#define QUARROW_KIND_CLASS(Kind, PythonClass) {#Kind, #PythonClass},
    static const std::map<std::string, std::string> classes = {
        QUARROW_FAILURE_KINDS(QUARROW_KIND_CLASS){"EInOutError", "WriteError"},
    };
#undef QUARROW_KIND_CLASS
    return classes;
}

std::map<std::string, py::object>& Classes() {
    // Never deleted on purpose: a static destructor would release Python references at process
    // exit, when the interpreter may already be gone.
    static auto* classes = new std::map<std::string, py::object>();  // lives as long as the interpreter
    return *classes;
}

// Builds the exception without raising it. A class name that is not registered gives a plain
// Error, which at() can find only after RegisterFailures has run.
py::object Made(const std::string& className, const std::string& kind, const std::string& message, int systemCode = 0,
                const std::string& systemPath = {}) {
    auto found = Classes().find(className);
    py::object type = found == Classes().end() ? Classes().at("Error") : found->second;
    // A message may quote a name whose bytes are no UTF-8: they cross as surrogates,
    // as os.fsdecode gives them, never as another exception.
    py::object error = type(PythonText(message));
    error.attr("kind") = kind;
    // Code 0 means that the system gave no reason, so the object is finished. Otherwise the
    // helper's return value is the result, and its class may differ from the one looked up here.
    if (systemCode == 0) return error;
    // Also the built-in class of the system's reason (FileNotFoundError, ...).
    return py::module_::import("quarrow._errors")
        .attr("with_system_code")(error, systemCode, py::module_::import("os").attr("fsdecode")(py::bytes(systemPath)));
}

std::string ClassNameOf(const std::string& kind) {
    auto found = ClassOfKind().find(kind);
    return found == ClassOfKind().end() ? "Error" : found->second;
}

void SetError(const std::string& className, const std::string& kind, const std::string& message, int systemCode = 0,
              const std::string& systemPath = {}) {
    py::object error = Made(className, kind, message, systemCode, systemPath);
    // The type is taken from the object itself, since Made may return another class than
    // className. PyErr_SetObject takes its own references, so the local may go.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

// A PackError with what the library found first, as `notes`.
void SetRefusal(const PackRefusal& refusal) {
    py::object error = Made(ClassNameOf(refusal.KindName()), refusal.KindName(), refusal.Message());
    py::list notes;
    for (const std::string& note : refusal.Notes()) notes.append(PythonText(note));
    error.attr("notes") = notes;
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

}  // namespace

py::object ErrorOf(const ExtractFailure& failure) {
    return Made(ClassNameOf(failure.Kind), failure.Kind, failure.Message, failure.SystemCode, failure.SystemPath);
}

void RaisePython(const char* className, const std::string& message) {
    // The class name doubles as the kind, so `kind` here is "InvalidArgument" and the like, not a
    // library kind. The error must be set before the throw, because error_already_set picks up the
    // pending one.
    SetError(className, className, message);
    throw py::error_already_set();
}

void RegisterFailures(py::module_& module) {
    auto make = [&](const char* name, py::handle bases, const char* doc) {
        // The "quarrow." prefix becomes the class's __module__, so tracebacks show the public
        // package and not the native module. The call returns a new reference or null, hence the
        // steal and the check.
        py::object type = py::reinterpret_steal<py::object>(
            PyErr_NewExceptionWithDoc((std::string("quarrow.") + name).c_str(), doc, bases.ptr(), nullptr));
        if (!type) throw py::error_already_set();
        module.attr(name) = type;
        Classes()[name] = type;
        return type;
    };
    py::object error =
        make("Error", PyExc_Exception, "The base of quarrow's failures; `kind` names the library's failure kind.");
    py::module_ builtins = py::module_::import("builtins");
    for (const ErrorClass& item : kClasses) {
        // UnknownLayout derives from BadArchive, so catching BadArchive catches both. The lookup
        // works only while BadArchive stands earlier in kClasses.
        py::object first = std::string(item.name) == "UnknownLayout" ? Classes().at("BadArchive") : error;
        // OpenError, for example, gets the bases (Error, OSError), so code that expects the
        // built-in exception catches it too; UnsafePath gets (Error,) alone.
        py::tuple bases = item.extraBase ? py::make_tuple(first, builtins.attr(item.extraBase)) : py::make_tuple(first);
        make(item.name, bases, item.doc);
    }
    // pybind11 takes a translator by value.
    py::register_exception_translator([](std::exception_ptr raised) {  // NOLINT(performance-unnecessary-value-param)
        // An exception of any other type leaves this function again, and pybind11 then offers it
        // to the next translator.
        try {
            if (raised) std::rethrow_exception(raised);
        } catch (const PackRefusal& refusal) {
            SetRefusal(refusal);
        } catch (const Failure& failure) {
            SetError(ClassNameOf(failure.KindName()), failure.KindName(), failure.Message(), failure.SystemCode(),
                     failure.SystemPath());
        }
    });
}

}  // namespace quarrow::python
