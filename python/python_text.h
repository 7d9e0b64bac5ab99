// The one rule by which the library's text (names, messages, notes) becomes Python
// text: UTF-8, with every byte that is no UTF-8 kept as a surrogate, as os.fsdecode
// keeps it (os.fsencode gives the bytes back). Nothing is dropped or replaced, and
// no text turns into another exception on its way.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace quarrow::python {

inline pybind11::str PythonText(const std::string& bytes) {
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (!text) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(text);
}

}  // namespace quarrow::python
