// vdk_core: the library as the web page's worker sees it, through embind. Every
// call answers with a value or with {error: {kind, message}}, the library's failure
// kind and message, so that the worker passes failures on as messages.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "web_archive.h"
#include "web_pack.h"

namespace quarrow::web {
namespace {

using emscripten::val;

val ErrorOf(const std::string& kind, const std::string& message) {
    val error = val::object();
    error.set("kind", kind);
    error.set("message", message);
    val answer = val::object();
    answer.set("error", error);
    return answer;
}

// Runs `call`, turning a failure of the library (or of memory) into an error answer.
template <class Call>
val Answering(Call&& call) {
    try {
        return call();
    } catch (const Failure& failure) {
        return ErrorOf(failure.KindName(), failure.Message());
    } catch (const std::bad_alloc&) {
        return ErrorOf("EOutOfMemory", "Out of memory");
    }
}

val Bytes(const std::string& bytes) {
    val array = val::global("Uint8Array").new_(bytes.size());
    array.call<void>(
        "set", val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()))));
    return array;
}

// Hands an entry's bytes to `chunk` a Uint8Array of up to 1 MiB at a time, so that
// an entry of any size passes through the worker's memory in pieces.
class ChunkSink : public ByteSink {
public:
    explicit ChunkSink(val chunk) : chunk_(std::move(chunk)) { data_.reserve(Size); }
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        while (n > 0) {
            const std::size_t taken = std::min(n, Size - data_.size());
            data_.append(reinterpret_cast<const char*>(bytes), taken);
            bytes += taken;
            n -= taken;
            if (data_.size() == Size) Flush();
        }
    }
    void Flush() {
        if (data_.empty()) return;
        chunk_(Bytes(data_));
        data_.clear();
    }

private:
    static constexpr std::size_t Size = 1 << 20;
    val chunk_;
    std::string data_;
};

val Strings(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) array.call<void>("push", ReplaceInvalidUtf8(text));
    return array;
}

// A Uint8Array's bytes, copied in one go.
std::vector<std::uint8_t> CopyOf(const val& bytes) {
    std::vector<std::uint8_t> copy(bytes["length"].as<std::size_t>());
    val(emscripten::typed_memory_view(copy.size(), copy.data())).call<void>("set", bytes);
    return copy;
}

// Collects an entry's bytes for one Uint8Array.
class StringSink : public ByteSink {
public:
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        data.append(reinterpret_cast<const char*>(bytes), n);
    }
    std::string data;
};

class Archive {
public:
    // `name`: what messages call the archive; `names`: a Uint8Array, or null for none.
    Archive(const std::string& path, const std::string& name, val names, const std::string& encoding) {
        std::optional<std::string> list;
        if (!names.isNull() && !names.isUndefined()) {
            const std::vector<std::uint8_t> bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(names);
            list.emplace(bytes.begin(), bytes.end());
        }
        opened_ = Answering([&] {
            archive_ = std::make_unique<WebArchive>(path, name, std::move(list), encoding);
            return val(true);
        });
    }

    // true, or the error answer of the opening.
    val Opened() const { return opened_; }

    val Info() const {
        return Answering([&] {
            const quarrow::Archive& archive = archive_->Opened();
            val info = val::object();
            info.set("edition", std::string(EditionKey(archive.Edition())));
            info.set("edition_name", std::string(EditionName(archive.Edition())));
            info.set("layout_known", archive.LayoutKnown());
            info.set("archive_size", static_cast<double>(archive.Source().Size()));
            info.set("entries", archive.EntryCount());
            double size = 0, packed = 0;
            for (const ListedEntry& entry : archive_->Entries()) {
                size += static_cast<double>(entry.Info.Size);
                packed += static_cast<double>(entry.Info.Packed);
            }
            info.set("files", static_cast<double>(archive_->Entries().size()));
            info.set("absent", static_cast<double>(archive.EntryCount() - archive_->Entries().size()));
            info.set("size", size);
            info.set("packed", packed);
            info.set("name_list_lines",
                     archive_->HasNameList() ? val(static_cast<double>(archive_->NameListLines())) : val::null());
            return info;
        });
    }

    // The fields of vdk list --format json; where the name is no UTF-8, its bytes
    // beside it (vdk.js shows them in hex, as name_hex).
    val Entries() const {
        return Answering([&] {
            val rows = val::array();
            for (const ListedEntry& entry : archive_->Entries()) {
                val row = val::object();
                row.set("entry", entry.Info.Number);
                row.set("name", ReplaceInvalidUtf8(entry.Name));
                if (!IsValidUtf8(entry.Name)) row.set("name_bytes", Bytes(entry.NameBytes));
                row.set("size", static_cast<double>(entry.Info.Size));
                row.set("packed", static_cast<double>(entry.Info.Packed));
                row.set("method", std::string(MethodName(entry.Info.Method)));
                row.set("offset", entry.Info.Offset);
                val flags = val::array();
                for (const std::string& flag : entry.Flags) flags.call<void>("push", flag);
                row.set("flags", flags);
                rows.call<void>("push", row);
            }
            return rows;
        });
    }

    val ReadStart(std::uint32_t number, double n) {
        return Answering([&] { return Bytes(archive_->ReadStart(number, static_cast<std::size_t>(n))); });
    }

    // The numbers of the entries whose listed path the pattern matches.
    val Select(const std::string& pattern, bool caseSensitive) const {
        return Answering([&] {
            val numbers = val::array();
            for (const ListedEntry& entry : archive_->Entries())
                if (GlobMatch(pattern, entry.Name, caseSensitive)) numbers.call<void>("push", entry.Info.Number);
            return numbers;
        });
    }

    val Read(std::uint32_t number) {
        return Answering([&] {
            StringSink sink;
            archive_->Read(number, sink);
            return Bytes(sink.data);
        });
    }

    // The entry's bytes, passed to `chunk` a piece at a time (see ChunkSink).
    val ReadChunks(std::uint32_t number, val chunk) {
        return Answering([&] {
            ChunkSink sink(std::move(chunk));
            archive_->Read(number, sink);
            sink.Flush();
            return val(true);
        });
    }

    // Where an extraction of the entries `numbers` writes each, by the collision rule
    // "warn" or "rename": {targets: [{entry, path, components, collidesWith, caseOnly,
    // renamed}], left: [{entry, name, why}]}; collidesWith is null where the path
    // meets no earlier one.
    val Plan(val numbers, const std::string& collisions) const {
        return Answering([&] {
            std::vector<std::pair<const ListedEntry*, std::string>> left;
            const auto targets =
                archive_->Plan(emscripten::convertJSArrayToNumberVector<std::uint32_t>(numbers),
                               collisions == "rename" ? CollisionMode::Rename : CollisionMode::Warn, left);
            val answer = val::object();
            val planned = val::array();
            for (const auto& [entry, target] : targets) {
                val item = val::object();
                item.set("entry", entry->Info.Number);
                item.set("name", ReplaceInvalidUtf8(entry->Name));
                item.set("size", static_cast<double>(entry->Info.Size));
                item.set("path", ReplaceInvalidUtf8(target.path));
                item.set("components", Strings(target.components));
                item.set("collidesWith",
                         target.collidesWith == PlannedPath::None ? val::null() : val(target.collidesWith));
                item.set("caseOnly", target.caseOnly);
                item.set("renamed", target.renamed);
                planned.call<void>("push", item);
            }
            val skipped = val::array();
            for (const auto& [entry, why] : left) {
                val item = val::object();
                item.set("entry", entry->Info.Number);
                item.set("name", ReplaceInvalidUtf8(entry->Name));
                item.set("why", why);
                skipped.call<void>("push", item);
            }
            answer.set("targets", planned);
            answer.set("left", skipped);
            return answer;
        });
    }

    // The problems of vdk test for entries()[from, to), in table order.
    val TestEntries(double from, double to) {
        return Answering([&] {
            const std::vector<FoundProblem> found =
                archive_->TestEntries(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
            val problems = val::array();
            for (const FoundProblem& problem : found) {
                val item = val::object();
                item.set("entry", problem.entry);
                item.set("name", ReplaceInvalidUtf8(problem.path));
                item.set("kind", problem.kind);
                item.set("detail", problem.detail);
                problems.call<void>("push", item);
            }
            return problems;
        });
    }

    // Where each present entry begins, in table order (a Float64Array).
    val Starts() const {
        const std::vector<std::uint64_t> starts = archive_->Starts();
        std::vector<double> numbers(starts.begin(), starts.end());
        return val(emscripten::typed_memory_view(numbers.size(), numbers.data())).call<val>("slice");
    }

    // Names the entries, once their heads are read ahead.
    val List() {
        return Answering([&] {
            archive_->List();
            return val(true);
        });
    }

    // `bytes` (a Uint8Array) are the archive's from `offset` on.
    void Provide(double offset, val bytes) {
        archive_->Source().Provide(static_cast<std::uint64_t>(offset), CopyOf(bytes));
    }

    // Of `bytes`, the archive's from `offset` on, the `length` bytes at each of `starts`.
    void ProvideHeads(double offset, val bytes, val starts, double length) {
        const std::vector<std::uint8_t> window = CopyOf(bytes);
        const auto from = static_cast<std::uint64_t>(offset);
        const auto n = static_cast<std::size_t>(length);
        std::vector<double> at(starts["length"].as<std::size_t>());
        val(emscripten::typed_memory_view(at.size(), at.data())).call<void>("set", starts);
        for (const double where : at) {
            const auto start = static_cast<std::uint64_t>(where);
            if (start < from || start - from >= window.size()) continue;
            const auto first = window.begin() + static_cast<std::ptrdiff_t>(start - from);
            const auto last =
                window.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(start - from + n, window.size()));
            archive_->Source().Provide(start, std::vector<std::uint8_t>(first, last));
        }
    }

    void Release() { archive_->Source().Release(); }

private:
    std::unique_ptr<WebArchive> archive_;
    val opened_ = val::null();
};

// vdk pack of `request.folder` (see WebPackRequest): {notes, entries, present,
// unpacked, archive_bytes, list_name (of the list made, or null)}; `progress(bytes, entries)` as it goes.
val Pack(val request, val progress) {
    return Answering([&] {
        WebPackRequest pack;
        pack.folder = request["folder"].as<std::string>();
        pack.listPath = request["listPath"].as<std::string>();
        pack.edition = request["edition"].as<std::string>();
        pack.level = request["level"].as<std::string>();
        pack.encoding = request["encoding"].as<std::string>();
        pack.output = request["output"].as<std::string>();
        pack.madeListFolder = request["madeListFolder"].as<std::string>();
        pack.progress = [&](std::uint64_t bytes, std::size_t entries) {
            progress(static_cast<double>(bytes), static_cast<double>(entries));
        };
        const WebPackResult result = PackInWorker(pack);
        val answer = val::object();
        answer.set("notes", Strings(result.notes));
        answer.set("entries", static_cast<double>(result.summary.Entries));
        answer.set("present", static_cast<double>(result.summary.Present));
        answer.set("unpacked", static_cast<double>(result.summary.UnpackedBytes));
        answer.set("archive_bytes", static_cast<double>(result.summary.ArchiveBytes));
        answer.set("list_name",
                   result.madeList.empty() ? val::null() : val(result.madeList.substr(result.madeList.rfind('/') + 1)));
        return answer;
    });
}

}  // namespace
}  // namespace quarrow::web

EMSCRIPTEN_BINDINGS(vdk_core) {
    emscripten::function("pack", &quarrow::web::Pack);
    using quarrow::web::Archive;
    emscripten::class_<Archive>("Archive")
        .constructor<const std::string&, const std::string&, emscripten::val, const std::string&>()
        .function("opened", &Archive::Opened)
        .function("info", &Archive::Info)
        .function("entries", &Archive::Entries)
        .function("select", &Archive::Select)
        .function("read", &Archive::Read)
        .function("readStart", &Archive::ReadStart)
        .function("readChunks", &Archive::ReadChunks)
        .function("plan", &Archive::Plan)
        .function("testEntries", &Archive::TestEntries)
        .function("starts", &Archive::Starts)
        .function("list", &Archive::List)
        .function("provide", &Archive::Provide)
        .function("provideHeads", &Archive::ProvideHeads)
        .function("release", &Archive::Release);
}
