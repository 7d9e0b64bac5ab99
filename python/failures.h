// The library's failure kinds as Python exceptions: quarrow.Error and a subclass
// for each kind (those the system raises are OSErrors too), each carrying the
// library's message and, as `kind`, the kind's name.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "quarrow/extract.h"

namespace quarrow::python {

// Makes the exception classes in `module` and turns every Failure that crosses into
// Python into its class.
void RegisterFailures(pybind11::module_& module);

// The exception a failure of that kind becomes, with its message, not raised (for
// failures that are reported rather than raised).
pybind11::object ErrorOf(const ExtractFailure& failure);

// Raises the class of that name (see failures.cpp) with the message.
[[noreturn]] void RaisePython(const char* className, const std::string& message);

}  // namespace quarrow::python
