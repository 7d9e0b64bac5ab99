/*
 * Serves positioned reads by calling seek and read on a Python object. ReadAt takes reading_ and
 * then the GIL, and ReadHoldingTheGil makes the Python calls. Trouble met there goes through
 * Remember into failure_ and raised_, and the reader sees only a smaller count. RaiseIfFailed
 * later takes the stored failure out and raises it in Python. The size is measured once, at
 * construction, and later reads are judged against it.
 */
#include "file_object_source.h"

#include <cstring>

namespace py = pybind11;

namespace quarrow::python {

FileObjectSource::FileObjectSource(py::object file) : file_(std::move(file)) {
    if (py::isinstance(file_, py::module_::import("io").attr("TextIOBase")))
        throw py::type_error("an archive's file object must be binary: open(path, 'rb'), not a text-mode file");
    for (const char* method : {"seek", "tell", "read"}) {
        if (!py::hasattr(file_, method))
            throw py::type_error(std::string("an archive's file object needs a ") + method + "() method");
    }
    // seekable() is optional: an object without it passes on having seek alone.
    if (py::hasattr(file_, "seekable") && !file_.attr("seekable")().cast<bool>())
        throw py::type_error("an archive's file object must be seekable");
    // Whence 2 counts from the end, so tell() then gives the size. The position is not put back,
    // as each read seeks first.
    file_.attr("seek")(0, 2);
    size_ = file_.attr("tell")().cast<std::uint64_t>();
}

FileObjectSource::~FileObjectSource() {
    // The object may go with the last reference, which needs the GIL.
    try {
        py::gil_scoped_acquire gil;
        // Cleared inside this block, while the GIL is held; the members' own destructors run after
        // it has been given up.
        file_ = py::object();
        raised_ = py::object();
    } catch (...) {
        // release() forgets the pointer without dropping the reference, so the member destructors
        // have nothing left to do.
        file_.release();  // the interpreter is going: leave the objects to it
        raised_.release();
    }
}

std::size_t FileObjectSource::ReadHoldingTheGil(std::uint64_t offset, void* destination, std::size_t n) const {
    try {
        file_.attr("seek")(offset);
        py::object data = file_.attr("read")(n);
        if (!py::isinstance<py::bytes>(data)) {
            Remember("the archive's file object returned no bytes from read()");
            return 0;
        }
        const std::string_view bytes = data.cast<std::string_view>();
        // read() may return more than was asked for; the cap keeps the copy within destination.
        const std::size_t got = std::min(bytes.size(), n);
        std::memcpy(destination, bytes.data(), got);
        // A short read at the end of the file is normal. With size 100, offset 90 and n 25, 10
        // bytes are expected, so 10 pass and 9 are remembered as a failure; from offset 100 on, 0
        // are expected.
        const std::uint64_t expected = offset >= size_ ? 0 : std::min<std::uint64_t>(n, size_ - offset);
        if (got < expected)
            Remember("the archive's file object returned " + std::to_string(got) + " bytes at offset " +
                     std::to_string(offset) + " where it holds " + std::to_string(expected));
        return got;
    } catch (py::error_already_set& raised) {
        Remember(std::string("reading the archive's file object: ") + raised.what(),
                 py::reinterpret_borrow<py::object>(raised.value()));
        return 0;
    }
}

std::size_t FileObjectSource::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const noexcept {
    if (n == 0) return 0;
    try {
        // Whoever holds the lock may need the GIL: never wait for it while holding the GIL.
        std::unique_lock<std::mutex> hold(reading_, std::defer_lock);
        // The GIL is let go only while waiting for reading_, and `unlocked` takes it back at the
        // end of its block. The order is thus reading_ first, GIL second, on both branches.
        if (PyGILState_Check()) {
            py::gil_scoped_release unlocked;
            hold.lock();
        } else {
            hold.lock();
        }
        py::gil_scoped_acquire gil;
        return ReadHoldingTheGil(offset, destination, n);
    } catch (...) {
        return 0;
    }
}

void FileObjectSource::Remember(std::string failure, py::object raised) const {
    std::lock_guard<std::mutex> hold(failureLock_);
    // The first failure is kept until RaiseIfFailed takes it; later ones are often only its
    // consequences.
    if (!failure_.empty()) return;
    failure_ = std::move(failure);
    raised_ = std::move(raised);
}

bool FileObjectSource::Failed() const {
    std::lock_guard<std::mutex> hold(failureLock_);
    return !failure_.empty();
}

void FileObjectSource::RaiseIfFailed() const {
    std::string failure;
    py::object raised;
    {
        // Both fields are emptied together under the lock, so a failure is raised once and the
        // next read can record a new one. Raising waits until the lock is released.
        std::lock_guard<std::mutex> hold(failureLock_);
        failure.swap(failure_);
        raised = std::move(raised_);
    }
    if (failure.empty()) return;
    // The file object's own exception goes on as it was raised, its kind and text intact.
    if (raised) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
    else PyErr_SetString(PyExc_OSError, failure.c_str());
    throw py::error_already_set();
}

}  // namespace quarrow::python
