// _quarrow: the library as the Python package sees it. The package (quarrow/)
// gives it the shape of zipfile; this part opens archives, names and reads entries,
// and turns the library's failures into Python exceptions. The GIL is released
// while bytes are decoded.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "quarrow/quarrow.h"

namespace py = pybind11;

namespace quarrow::python {
namespace {

// Decoded bytes gathered in memory.
class BytesSink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        data.append(reinterpret_cast<const char*>(bytes), n);
    }
    void WriteZeros(std::uint64_t n) override { data.append(n, '\0'); }

    std::string data;
};

std::string_view MethodName(EntryMethod method) {
    switch (method) {
    case EntryMethod::Absent: return "absent";
    case EntryMethod::Stored: return "stored";
    case EntryMethod::Lz: return "lz";
    case EntryMethod::Raw: return "stored";  // Mac entries are raw bytes
    }
    return "";
}

// An open archive. Reading carries state from entry to entry in damaged archives,
// so one reader serves one call at a time.
class NativeArchive {
public:
    explicit NativeArchive(const std::string& path) : archive_(Archive::Open(path)), reader_(archive_) {}

    std::string Edition() const { return std::string(EditionKey(archive_.Edition())); }
    std::uint32_t EntryCount() const { return archive_.EntryCount(); }
    bool LayoutKnown() const { return archive_.LayoutKnown(); }

    py::dict Entry(std::uint32_t entry) const {
        if (entry >= archive_.EntryCount()) throw py::index_error("no entry " + std::to_string(entry));
        const EntryInfo info = archive_.Entry(entry);
        py::dict facts;
        facts["number"] = info.Number;
        facts["method"] = MethodName(info.Method);
        facts["offset"] = info.Offset;
        facts["file_size"] = info.Size;
        facts["truncated"] = info.Truncated;
        facts["negative_length"] = info.NegativeLength;
        return facts;
    }

    // The path a full run writes the entry to: (display bytes, safe).
    py::tuple PathOf(std::uint32_t entry, const std::optional<py::bytes>& names) {
        std::optional<NameList> list;
        if (names) list = NameList::FromText(std::string(*names));
        std::lock_guard<std::mutex> hold(lock_);
        const EntryPath path = reader_.PathOf(entry, list ? &*list : nullptr);
        return py::make_tuple(py::bytes(path.Display), path.Safety == PathSafety::Safe);
    }

    py::bytes Read(std::uint32_t entry) {
        if (entry >= archive_.EntryCount() || !archive_.IsPresent(entry))
            throw ENoEntry("entry " + std::to_string(entry) + " holds no data");
        BytesSink sink;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> hold(lock_);
            reader_.Read(entry, sink);
        }
        return py::bytes(sink.data);
    }

private:
    Archive archive_;
    EntryReader reader_;
    std::mutex lock_;
};

}  // namespace
}  // namespace quarrow::python

PYBIND11_MODULE(_quarrow, module) {
    using namespace quarrow;
    using namespace quarrow::python;
    module.doc() = "The native part of the quarrow package: archives opened, entries named and read.";

    // quarrow.Error and a subclass for each of the library's failure kinds.
    static py::exception<Failure> error(module, "Error");
    static std::map<std::string, py::object> kinds;
    for (const char* kind :
         {"EFOpenError", "EFCreateError", "EWriteError", "EStringListError", "ERangeError", "EOutOfMemory", "EOSError",
          "EWin32Error", "EUnsafePath", "ENoEntry", "EPackError", "EDiskFull"}) {
        py::object type = py::reinterpret_steal<py::object>(
            PyErr_NewException((std::string("_quarrow.") + kind).c_str(), error.ptr(), nullptr));
        module.attr(kind) = type;
        kinds[kind] = type;
    }
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) std::rethrow_exception(raised);
        } catch (const Failure& failure) {
            auto kind = kinds.find(failure.KindName());
            PyErr_SetString(kind == kinds.end() ? error.ptr() : kind->second.ptr(), failure.Message().c_str());
        }
    });

    py::class_<NativeArchive>(module, "Archive")
        .def(py::init<const std::string&>(), py::arg("path"))
        .def_property_readonly("edition", &NativeArchive::Edition)
        .def_property_readonly("entry_count", &NativeArchive::EntryCount)
        .def_property_readonly("layout_known", &NativeArchive::LayoutKnown)
        .def("entry", &NativeArchive::Entry, py::arg("number"))
        .def("path_of", &NativeArchive::PathOf, py::arg("number"), py::arg("names") = py::none())
        .def("read", &NativeArchive::Read, py::arg("number"));
}
