// _quarrow: the library as the Python package sees it. The package (quarrow/)
// gives it the shape of zipfile; this part opens archives, lists, reads, streams,
// checks and extracts entries, writes archives, and turns the library's failures
// into Python exceptions. The GIL is released whenever the library works.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "entry_stream.h"
#include "extraction.h"
#include "failures.h"
#include "file_object_source.h"
#include "fixed_sink.h"
#include "open_archive.h"
#include "packing.h"
#include "python_text.h"
#include "quarrow/quarrow.h"

namespace py = pybind11;

namespace quarrow::python {
namespace {

py::str Text(const std::string& bytes) { return PythonText(bytes); }

py::str FileSystemText(const std::string& bytes) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// The bytes are uninitialised, so a caller must fill them, or cut off what it did not fill with
// Shrunk, before Python sees them. A size past PY_SSIZE_T_MAX would turn negative in the cast
// below, so it raises MemoryError first.
py::bytes NewBytes(std::uint64_t size) {
    if (size > static_cast<std::uint64_t>(PY_SSIZE_T_MAX)) {
        PyErr_NoMemory();
        throw py::error_already_set();
    }
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (!bytes) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(bytes);
}

// Cuts a bytes object made too large down to what was written into it.
py::bytes Shrunk(py::bytes bytes, std::size_t used) {
    if (static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())) == used) return bytes;
    // _PyBytes_Resize may move the object, and on failure it frees it and sets raw to null.
    // Ownership is therefore given up first, or the old pointer would be released twice. It also
    // needs the only reference to the object. Made for 100 bytes with 60 written, the result has
    // length 60.
    PyObject* raw = bytes.release().ptr();
    if (_PyBytes_Resize(&raw, static_cast<Py_ssize_t>(used)) != 0) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(raw);
}

// An archive opened by the package.
class NativeArchive {
public:
    // Only str and bytes count as paths. Anything else, a pathlib.Path included, is taken as a
    // file object and has to satisfy FileObjectSource.
    NativeArchive(const py::object& file, std::optional<py::bytes> names, const std::string& encoding) {
        ArchiveOptions options;
        // Any bytes given, even none at all in them, select NamesFrom::Text; None leaves the
        // option at its default.
        if (names) {
            options.Names = NamesFrom::Text;
            options.NameListText = std::string(*names);
        }
        options.NameEncoding = encoding;
        if (py::isinstance<py::str>(file) || py::isinstance<py::bytes>(file)) {
            // Everything that needs Python is done before the GIL is released: from here on the
            // path is a plain string of file system bytes.
            const std::string path = py::module_::import("os").attr("fsencode")(file).cast<std::string>();
            py::gil_scoped_release unlocked;
            archive_ = std::make_shared<OpenArchive>(path, options);
        } else {
            // The source and the repr need the GIL. Opening must then run without it, because the
            // source's reads take it themselves, possibly on other threads, and would wait forever
            // for a holder that waits for them.
            auto source = std::make_unique<FileObjectSource>(file);
            const std::string name = py::repr(file).cast<std::string>();
            {
                py::gil_scoped_release unlocked;
                // A file object has no folder: its list is looked for in the current one.
                archive_ = std::make_shared<OpenArchive>(std::move(source), name, options);
            }
            // A read that failed while opening was only remembered. It is raised here, after the
            // inner scope has ended, because raising needs the GIL back.
            archive_->RaiseIfSourceFailed();
        }
    }

    std::string Edition() const { return std::string(EditionKey(Open().Archive().Edition())); }
    std::uint32_t EntryCount() const { return Open().Archive().EntryCount(); }
    std::uint64_t Size() const { return Open().Archive().Size(); }
    std::size_t NameListLines() const { return Open().Opened().NameListLines(); }

    // Every present entry, in table order, as an object of `infoType` (the package's
    // VdkInfo) with its fields set by name: no tuple to unpack by position.
    py::list Entries(const py::type& infoType) const {
        // The attribute names are made once and kept across calls, so a large table does not build
        // eight strings for each entry.
        static const py::str number("number"), filename("filename"), filenameBytes("_filename_bytes"),
            fileSize("file_size"), compressSize("compress_size"), method("method"), offset("offset"), flags("_flags");
        // Values most entries share are one object each.
        const py::str stored("stored"), lz("lz");
        const py::tuple noFlags;
        // Objects are made by __new__ alone, so infoType's __init__ does not run. A field that it
        // would set and this loop does not is absent from the object.
        const py::object make = infoType.attr("__new__");
        py::list infos;
        for (const ListedEntry& entry : Open().Entries()) {
            py::object info = make(infoType);
            py::setattr(info, number, py::int_(entry.Info.Number));
            py::setattr(info, filename, Text(entry.Name));
            // Unconverted, the name's own bytes are os.fsencode(filename): not held twice.
            py::setattr(info, filenameBytes, entry.Converted ? py::object(py::bytes(entry.NameBytes())) : py::none());
            py::setattr(info, fileSize, py::int_(entry.Info.Size));
            py::setattr(info, compressSize, py::int_(entry.Info.Packed));  // bounded by its room, as vdk lists it
            py::setattr(info, method, entry.Info.Method == EntryMethod::Lz ? lz : stored);
            py::setattr(info, offset, py::int_(entry.Info.Offset));
            const std::vector<std::string> found = entry.Flags();
            py::setattr(info, flags, found.empty() ? noFlags : py::tuple(py::cast(found)));
            infos.append(std::move(info));
        }
        return infos;
    }

    // The numbers of the present entries that the select arguments take, in table
    // order, and the notes for the patterns that matched nothing.
    py::tuple Select(const std::vector<std::string>& patterns, const std::vector<std::string>& excludes,
                     bool caseSensitive) const {
        // The notes are asked for after the loop, once every present entry has been offered to the
        // selection; earlier, a pattern could be reported as unmatched although a later entry
        // matches it.
        OpenArchive& archive = Open();
        Selection selection(patterns, excludes, caseSensitive);
        std::vector<std::uint32_t> numbers;
        for (const ListedEntry& entry : archive.Entries())
            if (selection.Selects(entry.Info.Number, entry.Name)) numbers.push_back(entry.Info.Number);
        py::list notes;
        for (const std::string& note : selection.UnmatchedNotes(archive.Archive().EntryCount()))
            notes.append(Text(note));
        return py::make_tuple(numbers, notes);
    }

    // A number the table cannot have (below 0, past 32 bits) is no entry, said as
    // the library says it of any other.
    std::uint32_t EntryNumber(std::int64_t number) {
        // -1 and 4294967296 are refused here, where the cast would have turned them into
        // 4294967295 and 0. A number that fits 32 bits but is not in the table is left to Find.
        if (number < 0 || number > std::int64_t{0xFFFFFFFF})
            Raise<ENoEntry>(NoEntryMessage(number, Open().Archive().EntryCount()));
        return static_cast<std::uint32_t>(number);
    }

    // Decodes straight into the memory of the bytes object that is returned, without a second
    // copy. Writing to it with the GIL released is allowed because no other code has a reference
    // to it yet.
    py::bytes Read(std::int64_t asked) {
        const std::uint32_t number = EntryNumber(asked);
        // This share keeps the archive, and the entry reference taken from it, alive if another
        // thread calls close() while the GIL is released.
        std::shared_ptr<OpenArchive> archive = Shared();
        const ListedEntry& entry = archive->Find(number);
        py::bytes data = NewBytes(entry.Info.Size);
        // The sink is as large as the listed size: an entry that decodes to more throws instead of
        // writing past the buffer, and one that decodes to less is cut by Shrunk below.
        FixedSink sink(PyBytes_AS_STRING(data.ptr()), static_cast<std::size_t>(entry.Info.Size));
        {
            py::gil_scoped_release unlocked;
            // Declared after the GIL release, so it is destroyed first, while the GIL is still
            // free for other threads.
            ReaderPool::Borrowed reader = archive->Reader();
            reader->Read(number, sink);
        }
        // Must come before the return: a failed read of a file object raises nothing by itself,
        // and the incomplete bytes would pass for the entry.
        archive->RaiseIfSourceFailed();
        return Shrunk(std::move(data), sink.Used());
    }

    std::unique_ptr<EntryStream> OpenEntry(std::int64_t asked) {
        const std::uint32_t number = EntryNumber(asked);
        std::shared_ptr<OpenArchive> archive = Shared();
        // The pointer is copied and not moved, because Find is called through it in the same
        // argument list, whose order of evaluation is not fixed.
        return std::make_unique<EntryStream>(archive, archive->Find(number).Info);
    }

    // (number, kind, detail) for each problem of the entries, in their order, as vdk test finds them.
    py::list Test(const std::vector<std::uint32_t>& numbers, unsigned threads) {
        // The numbers go to the check in the caller's order with repeats kept, unlike Extract,
        // whose numbers are sorted and made unique.
        std::shared_ptr<OpenArchive> archive = Shared();
        std::vector<ListedEntry> entries;
        entries.reserve(numbers.size());
        for (std::uint32_t number : numbers) entries.push_back(archive->Find(number));
        // Plain C++ values, because the callback runs without the GIL and may not make Python
        // objects; the tuples are built after it is back. The callback takes no lock, so it relies
        // on being called by one thread at a time.
        std::vector<std::tuple<std::uint32_t, std::string, std::string>> found;
        {
            py::gil_scoped_release unlocked;
            CheckEntries(archive->Opened(), entries, ThreadCount(threads), CheckNaming::Include,
                         [&](std::size_t k, std::vector<EntryProblem>& problems) {
                             // k is the position in `entries`, not an entry number, hence the
                             // lookup: for numbers 5 and 9, k = 1 reports entry 9.
                             for (EntryProblem& problem : problems)
                                 found.emplace_back(entries[k].Info.Number, std::move(problem.Kind),
                                                    std::move(problem.Detail));
                         });
        }
        archive->RaiseIfSourceFailed();
        py::list problems;
        for (auto& [number, kind, detail] : found) problems.append(py::make_tuple(number, kind, Text(detail)));
        return problems;
    }

    // (number, path written or None, the exception it was not written for or None)
    // per entry, and the plan's notes (collisions renamed or written over).
    py::tuple Extract(const ExtractRequest& request) {
        std::shared_ptr<OpenArchive> archive = Shared();
        ExtractReport report;
        {
            py::gil_scoped_release unlocked;
            report = ExtractEntries(*archive, request);
        }
        // A failed file object outranks the report: its exception is raised and the results
        // gathered so far are dropped, even with keep_going. Files already written stay on the
        // disk.
        archive->RaiseIfSourceFailed();
        py::list out;
        for (const ExtractResult& result : report.results) {
            // Path and exception can both be None: an entry whose outcome is Kept has neither a
            // written path nor a failure.
            out.append(py::make_tuple(result.number,
                                      result.path.empty() ? py::object(py::none()) : FileSystemText(result.path),
                                      result.failure ? ErrorOf(*result.failure) : py::object(py::none())));
        }
        py::list notes;
        for (const ExtractMessage& message : report.planned)
            if (!message.Error) notes.append(Text(message.Text));
        return py::make_tuple(out, notes);
    }

    // The name list found beside the archive (or in the current folder), or given by path.
    const std::string& NameListPath() const { return Open().Opened().NameListPath(); }

    // Gives up this object's share only. A read, test or extraction under way in another thread
    // holds its own and finishes. Closing twice does no harm.
    void Close() { archive_.reset(); }
    bool Closed() const { return !archive_; }

    // Gives ValueError after Close. The reference does not keep the archive alive, which is why
    // Read, Test and Extract, which release the GIL, take Shared() instead.
    OpenArchive& Open() const {
        if (!archive_) throw py::value_error("the archive is closed");
        return *archive_;
    }

private:
    std::shared_ptr<OpenArchive> Shared() const {
        // Called for its check alone, so that a closed archive raises here and no null pointer is
        // handed out.
        Open();
        return archive_;
    }

    std::shared_ptr<OpenArchive> archive_;
};

py::bytes StreamRead(EntryStream& stream, std::int64_t n) {
    // Guards the unsigned subtraction: at position 120 of a 100 byte stream nothing is left, where
    // 100 - 120 would wrap to a huge size.
    const std::uint64_t left = stream.Size() > stream.Tell() ? stream.Size() - stream.Tell() : 0;
    // A negative n asks for the rest. With 10 bytes left, read(50) allocates 10 and not 50, so a
    // large n costs no memory.
    const std::uint64_t want = n < 0 ? left : std::min<std::uint64_t>(left, static_cast<std::uint64_t>(n));
    py::bytes data = NewBytes(want);
    std::size_t got = 0;
    {
        py::gil_scoped_release unlocked;
        got = stream.ReadInto(PyBytes_AS_STRING(data.ptr()), static_cast<std::size_t>(want));
    }
    stream.Owner().RaiseIfSourceFailed();
    return Shrunk(std::move(data), got);
}

std::size_t StreamReadInto(EntryStream& stream, const py::buffer& into) {
    // Asks for a writable buffer, so a bytes object is refused. The view is held until the
    // function returns, which stops a bytearray from being resized while the read fills it without
    // the GIL.
    py::buffer_info buffer = into.request(true);
    // With one dimension and items of one byte, buffer.size is the number of bytes to read; an
    // array of wider integers gets the TypeError.
    if (buffer.ndim != 1 || buffer.itemsize != 1) throw py::type_error("readinto() needs a contiguous byte buffer");
    std::size_t got = 0;
    {
        py::gil_scoped_release unlocked;
        got = stream.ReadInto(static_cast<char*>(buffer.ptr), static_cast<std::size_t>(buffer.size));
    }
    stream.Owner().RaiseIfSourceFailed();
    return got;
}

// The one form in which pack, write_files and update report to Python. It builds Python objects,
// so callers leave their unlocked scope before calling it.
py::dict SummaryOf(const PackSummary& summary) {
    py::dict facts;
    facts["entries"] = summary.Entries;
    facts["present"] = summary.Present;
    facts["unpacked_bytes"] = summary.UnpackedBytes;
    facts["archive_bytes"] = summary.ArchiveBytes;
    facts["copied"] = summary.Copied;
    py::list notes;
    for (const std::string& note : summary.Notes) notes.append(Text(note));
    facts["notes"] = notes;
    return facts;
}

// Holds what pack and write_files have in common. UpdateArchive does not use it, because its
// options start from the existing archive.
PackOptions Options(const std::string& archive, const std::string& edition, const std::string& level,
                    unsigned threads) {
    PackOptions options;
    options.OutputPath = archive;
    options.Edition = WritableEdition(edition);
    SetLevel(options, level);
    options.Threads = threads;
    return options;
}

// A changed archive written where the old one was (see quarrow/update.h): every
// entry with a file packed from it (or copied, where unchanged), the removed ones
// absent, the rest copied as they lie.
py::dict UpdateArchive(OpenArchive& archive, const std::string& path, const UpdateChanges& changes,
                       const std::string& level, unsigned threads, bool force) {
    UpdateCheck check;
    check.Threads = threads;
    check.Force = force;
    // The option as a Python caller writes it, the same wording that ExtractEntries uses when
    // space runs short.
    check.ForceOption = "force=True";
    PackSummary summary;
    std::vector<std::string> problems;
    {
        py::gil_scoped_release unlocked;
        UpdatePlan update = PlanUpdate(archive.Opened(), path, changes, check);
        PackOptions options = UpdatePackOptions(archive.Opened(), path);
        // Output path, level and threads are set after UpdatePackOptions, so the caller's values
        // replace whatever it filled in.
        options.OutputPath = path;
        SetLevel(options, level);
        options.Threads = threads;
        summary = WriteArchive(options, update.Plan);
        // Moved out because the plan ends with this scope, while the notes are put together after
        // it.
        problems = std::move(update.Problems);
    }
    // What a damaged archive lost comes first, as vdk update says it first.
    summary.Notes.insert(summary.Notes.begin(), problems.begin(), problems.end());
    return SummaryOf(summary);
}

}  // namespace
}  // namespace quarrow::python

// The name must match the file name of the built extension, since Python derives the init function
// it looks for from it.
PYBIND11_MODULE(_quarrow, module) {
    using namespace quarrow;
    using namespace quarrow::python;
    module.doc() = "The native part of the quarrow package.";
    // Comes first so that the exception classes and the translator exist before anything bound
    // below can fail.
    RegisterFailures(module);

    // numbers is converted on each access, so Python gets a copy: request.numbers.append(5)
    // changes nothing here, and a whole list has to be assigned.
    py::class_<ExtractRequest>(module, "ExtractRequest", "What extract() is asked to write, and how.")
        .def(py::init<>())
        .def_readwrite("folder", &ExtractRequest::folder)
        .def_readwrite("numbers", &ExtractRequest::numbers)
        .def_readwrite("follow_links", &ExtractRequest::followLinks)
        .def_readwrite("keep_going", &ExtractRequest::keepGoing)
        .def_readwrite("force", &ExtractRequest::force)
        .def_readwrite("collisions", &ExtractRequest::collisions);

    py::class_<NativeArchive>(module, "Archive", "An archive opened with its name list, as vdk opens it.")
        .def(py::init<const py::object&, std::optional<py::bytes>, const std::string&>(), py::arg("file"),
             py::arg("names") = py::none(), py::arg("encoding") = "")
        .def_property_readonly("edition", &NativeArchive::Edition)
        .def_property_readonly("entry_count", &NativeArchive::EntryCount)
        .def_property_readonly("size", &NativeArchive::Size)
        .def_property_readonly("name_list_lines", &NativeArchive::NameListLines)
        .def_property_readonly("closed", &NativeArchive::Closed)
        .def_property_readonly("name_list_path",
                               [](const NativeArchive& archive) -> py::object {
                                   // On a closed archive this raises ValueError, since
                                   // NameListPath goes through Open; `closed` is the property that
                                   // can still be asked.
                                   if (archive.NameListPath().empty()) return py::none();
                                   return FileSystemText(archive.NameListPath());
                               })
        .def("entries", &NativeArchive::Entries, py::arg("info_type"),
             "Every present entry, in table order, as an object of info_type with its fields set.")
        .def("select", &NativeArchive::Select, py::arg("patterns"), py::arg("excludes"), py::arg("case_sensitive"),
             "(numbers, notes): the entries that vdk's select arguments take, and a note for each pattern that "
             "took none.")
        .def("read", &NativeArchive::Read, py::arg("number"), "The entry's bytes, as quarrow writes them.")
        .def("open", &NativeArchive::OpenEntry, py::arg("number"), "A stream of the entry's bytes.")
        .def("test", &NativeArchive::Test, py::arg("numbers"), py::arg("threads") = 1,
             "(number, kind, detail) for each problem that vdk test finds in the entries.")
        .def("extract", &NativeArchive::Extract, py::arg("request"),
             "([(number, path or None, exception or None)], notes): vdk extract's writing.")
        .def(
            "update",
            [](const NativeArchive& self, const std::string& path, const std::vector<std::optional<std::string>>& files,
               const std::vector<bool>& removed, const std::vector<std::string>& labels, const std::string& level,
               unsigned threads, bool force) {
                // UpdateChanges is filled by position, so files, removed and labels must keep the
                // order of its fields. A None in files arrives as an empty optional.
                return UpdateArchive(self.Open(), path, UpdateChanges{files, removed, labels}, level, threads, force);
            },
            py::arg("path"), py::arg("files"), py::arg("removed"), py::arg("labels"), py::arg("level"),
            py::arg("threads"), py::arg("force"),
            "vdk update's writing: the archive at path (this one's file) written anew with these changes.")
        .def("close", &NativeArchive::Close);

    // Has no constructor for Python: a stream comes only from Archive.open. seek and close run
    // wholly without the GIL by their call guard, while read and readinto release it themselves
    // because they handle Python objects before and after.
    py::class_<EntryStream>(module, "EntryStream")
        .def_property_readonly("size", &EntryStream::Size)
        .def("tell", &EntryStream::Tell)
        .def("seek", &EntryStream::Seek, py::arg("position"), py::call_guard<py::gil_scoped_release>())
        .def("read", &StreamRead, py::arg("n") = -1)
        .def("readinto", &StreamReadInto, py::arg("buffer"))
        .def("close", &EntryStream::Close, py::call_guard<py::gil_scoped_release>());

    module.def(
        "pack",
        [](const std::string& folder, const std::string& archive, const std::string& edition,
           const std::optional<std::string>& names, const std::string& encoding, const std::string& level,
           unsigned threads, const std::optional<std::string>& base) {
            // The arguments are already C++ strings here, and all options are set before the GIL
            // is released for the packing itself.
            PackOptions options = Options(archive, edition, level, threads);
            options.InputFolder = folder;
            options.ListPath = names.value_or("");
            options.NameEncoding = encoding;
            options.BasePath = base.value_or("");
            PackSummary summary;
            {
                py::gil_scoped_release unlocked;
                summary = PackFolder(options);
            }
            return SummaryOf(summary);
        },
        py::arg("folder"), py::arg("archive"), py::arg("edition"), py::arg("names"), py::arg("encoding"),
        py::arg("level"), py::arg("threads"), py::arg("base"));
    module.def(
        "write_files",
        [](const std::string& archive, const std::string& edition, const std::string& level, unsigned threads,
           const std::vector<std::optional<std::string>>& files, const std::vector<std::string>& labels) {
            PackOptions options = Options(archive, edition, level, threads);
            PackSummary summary;
            {
                py::gil_scoped_release unlocked;
                summary = WriteFiles(options, files, labels);
            }
            return SummaryOf(summary);
        },
        py::arg("archive"), py::arg("edition"), py::arg("level"), py::arg("threads"), py::arg("files"),
        py::arg("labels"));
    module.def(
        "check_line",
        [](const std::string& line, std::uint32_t number) { RequireSafe(PcEntryPath(line, number), number, line); },
        py::arg("line"), py::arg("number"));
    module.def("character_set_known", &CharacterSetKnown, py::arg("name"));
    module.def(
        "name_list_file",
        [](const std::string& edition) {
            // The edition is matched by the same key that Archive.edition returns. The editions
            // are listed by hand, so a new one is unknown here until it is added.
            for (Edition e : {Edition::EditionDemo, Edition::EditionPcShareware, Edition::EditionPcRetail,
                              Edition::EditionMacShareware, Edition::EditionMacRetail})
                if (EditionKey(e) == edition) return std::string(NameListFileName(e));
            throw py::value_error("unknown edition " + edition);
        },
        py::arg("edition"));
}
