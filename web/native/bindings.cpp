// vdk_core: the library as the web page's worker sees it, through embind. Every
// call answers with a value or with {error: {kind, message}}, the library's failure
// kind and message, so that the worker passes failures on as messages.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "web_archive.h"
#include "web_pack.h"
#include "zip_crc32.h"

namespace quarrow::web {
namespace {

using emscripten::val;

// The one rule by which the library's text (names, details, messages, notes)
// becomes JavaScript text: each byte that is no UTF-8 becomes U+FFFD, as vdk's JSON
// writes it, and nothing else changes (a leading byte order mark stays: embind's own
// conversion drops it from text longer than 16 bytes).
val JsText(const std::string& text) {
    static const val decoder = [] {
        val options = val::object();
        options.set("ignoreBOM", true);
        return val::global("TextDecoder").new_(val("utf-8"), options);
    }();
    const std::string valid = ReplaceInvalidUtf8(text);
    return decoder.call<val>("decode", val(emscripten::typed_memory_view(
                                           valid.size(), reinterpret_cast<const std::uint8_t*>(valid.data()))));
}

val ErrorOf(const std::string& kind, const std::string& message) {
    val error = val::object();
    error.set("kind", kind);
    error.set("message", JsText(message));
    val answer = val::object();
    answer.set("error", error);
    return answer;
}

val Strings(const std::vector<std::string>& texts);

// Runs `call`, turning a failure of the library (or of memory) into an error answer.
template <class Call>
val Answering(Call&& call) {
    try {
        return call();
    } catch (const NothingToPack& nothing) {
        val answer = ErrorOf(nothing.KindName(), nothing.Message());
        answer["error"].set("notes", Strings(nothing.Notes()));
        return answer;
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
    // `summed`: the bytes' CRC-32 is worked out as they pass.
    explicit ChunkSink(val chunk, bool summed = false) : chunk_(std::move(chunk)), summed_(summed) {
        data_.reserve(Size);
    }
    void Write(const std::uint8_t* bytes, std::size_t n) override {
        if (summed_) crc_.Update(bytes, n);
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

    std::uint32_t Crc() const { return crc_.Value(); }

private:
    static constexpr std::size_t Size = 1 << 20;
    val chunk_;
    std::string data_;
    bool summed_;
    ZipCrc32 crc_;
};

val Strings(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) array.call<void>("push", JsText(text));
    return array;
}

// Messages as {error, text}: vdk's errors and notes, in their order.
val Messages(const std::vector<ExtractMessage>& messages) {
    val array = val::array();
    for (const ExtractMessage& message : messages) {
        val item = val::object();
        item.set("error", message.Error);
        item.set("text", JsText(message.Text));
        array.call<void>("push", item);
    }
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
    // `name`: what messages call the archive; `names`: a Uint8Array, or null for none;
    // `namesName`: what notes call the list.
    Archive(const std::string& path, const std::string& name, val names, const std::string& namesName,
            const std::string& encoding) {
        std::optional<std::string> list;
        if (!names.isNull() && !names.isUndefined()) {
            const std::vector<std::uint8_t> bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(names);
            list.emplace(bytes.begin(), bytes.end());
        }
        opened_ = Answering([&] {
            archive_ = std::make_unique<WebArchive>(path, name, std::move(list), namesName, encoding);
            return val(true);
        });
    }

    // true, or the error answer of the opening.
    val Opened() const { return opened_; }

    val Info() const {
        return Answering([&] {
            OpenedArchive& opened = archive_->Opened();
            const quarrow::Archive& archive = opened.Archive();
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
                     opened.HasNameList() ? val(static_cast<double>(opened.NameListLines())) : val::null());
            const std::optional<std::string> note = opened.NameListNote("", true);
            info.set("name_list_note", note ? JsText(*note) : val::null());
            return info;
        });
    }

    // The fields of vdk list --format json; where the name is no UTF-8, its bytes
    // beside it (vdk.js shows them in hex, as name_hex).
    val Entries() const {
        return Answering([&] {
            val rows = val::array();
            for (const ListedEntry& entry : archive_->Entries()) rows.call<void>("push", Row(entry));
            return rows;
        });
    }

    // The absent entries, as vdk list --all lists them, up to `most` of them (a
    // table may claim hundreds of millions): {rows, total}.
    val Absent(double most) const {
        return Answering([&] {
            OpenedArchive& opened = archive_->Opened();
            const quarrow::Archive& archive = opened.Archive();
            const std::uint32_t count = archive.EntryCount();
            const auto limit = static_cast<std::uint64_t>(most);
            val rows = val::array();
            std::uint64_t taken = 0;
            for (std::uint32_t i = 0; i < count && taken < limit; ++i) {
                if (archive.IsPresent(i)) continue;
                rows.call<void>("push", Row(opened.Listing().Describe(i, ArchiveListing::Overlaps::Skip)));
                ++taken;
            }
            val answer = val::object();
            answer.set("rows", rows);
            answer.set("total", static_cast<double>(count - archive_->Entries().size()));
            return answer;
        });
    }

    // A listed entry as vdk list --format json shows it.
    static val Row(const ListedEntry& entry) {
        val row = val::object();
        row.set("entry", entry.Info.Number);
        row.set("name", JsText(entry.Name));
        if (!IsValidUtf8(entry.Name)) row.set("name_bytes", Bytes(entry.NameBytes()));
        row.set("size", static_cast<double>(entry.Info.Size));
        row.set("packed", static_cast<double>(entry.Info.Packed));
        row.set("method", std::string(MethodName(entry.Info.Method)));
        row.set("offset", entry.Info.Offset);
        val flags = val::array();
        for (const std::string& flag : entry.Flags()) flags.call<void>("push", flag);
        row.set("flags", flags);
        return row;
    }

    // Each present entry's number, name and offset from the table and the name list
    // alone, no entry's head read: a table to show before the heads have come.
    // Nothing for Mac shareware, whose names come from its entries' first bytes.
    val Names() const {
        return Answering([&] {
            val rows = val::array();
            OpenedArchive& opened = archive_->Opened();
            const quarrow::Archive& archive = opened.Archive();
            if (archive.Edition() == Edition::EditionMacShareware) return rows;
            const std::uint32_t count = archive.EntryCount();
            for (std::uint32_t i = archive.NextPresent(0); i < count; i = archive.NextPresent(i + 1)) {
                val row = val::object();
                row.set("entry", i);
                row.set("name", JsText(opened.Listing().NameOf(i)));
                row.set("offset", archive.Slot(i));
                rows.call<void>("push", row);
            }
            return rows;
        });
    }

    val ReadStart(std::uint32_t number, double n) {
        return Answering([&] { return Bytes(archive_->ReadStart(number, static_cast<std::size_t>(n))); });
    }

    // The numbers of the present entries that vdk's select arguments take (path
    // patterns, #N, #N-M), in table order; an EBadArgument error for one that is none.
    val Select(val patterns, bool caseSensitive) const {
        return Answering([&] {
            std::vector<std::string> texts;
            for (std::size_t i = 0, n = patterns["length"].as<std::size_t>(); i < n; ++i)
                texts.push_back(patterns[i].as<std::string>());
            Selection selection(texts, {}, caseSensitive);
            val numbers = val::array();
            for (const ListedEntry& entry : archive_->Entries())
                if (selection.Selects(entry.Info.Number, entry.Name)) numbers.call<void>("push", entry.Info.Number);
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

    // The same without the listing (see WebArchive::ReadUnlisted), for a zip: answers
    // the bytes' CRC-32.
    val ReadUnlistedChunks(std::uint32_t number, val chunk) {
        return Answering([&] {
            ChunkSink sink(std::move(chunk), /*summed=*/true);
            archive_->ReadUnlisted(number, sink);
            sink.Flush();
            return val(sink.Crc());
        });
    }

    // vdk extract's plan for the entries `numbers` by the collision rule "warn" or
    // "rename", with paths as the browser writes them: {targets: [{entry, name,
    // size, path, components, notWritten}], messages: [{error, text}]}. notWritten
    // begins what is said of an entry that the browser fails to write.
    val Plan(val numbers, const std::string& collisions) const {
        return Answering([&] {
            ExtractOptions options;
            if (collisions == "rename") options.Collisions = CollisionMode::Rename;
            else if (collisions == "warn") options.Collisions = CollisionMode::Warn;
            else Raise<EBadArgument>("collisions: warn or rename, not " + collisions);
            options.UnicodePaths = true;
            std::vector<ListedEntry> entries;
            for (std::uint32_t number : emscripten::convertJSArrayToNumberVector<std::uint32_t>(numbers))
                entries.push_back(archive_->Opened().Find(number));
            std::sort(entries.begin(), entries.end(),
                      [](const ListedEntry& a, const ListedEntry& b) { return a.Info.Number < b.Info.Number; });
            const ExtractionPlan plan = PlanExtraction(archive_->Opened(), entries, options);
            val targets = val::array();
            for (const ExtractItem& item : plan.Items) {
                if (item.Refused) continue;
                val target = val::object();
                target.set("entry", item.Entry->Info.Number);
                target.set("name", JsText(item.Entry->Name));
                target.set("size", static_cast<double>(item.Entry->Info.Size));
                target.set("path", JsText(item.Target.Path));
                target.set("components", Strings(item.Target.Components));
                target.set("notWritten",
                           JsText(EntryLabel(item.Entry->Info.Number, item.Entry->Name) + ": not written: "));
                targets.call<void>("push", target);
            }
            val answer = val::object();
            answer.set("targets", targets);
            answer.set("messages", Messages(plan.Messages));
            return answer;
        });
    }

    // The problems of vdk test for entries()[from, to), in table order.
    val TestEntries(double from, double to) {
        return Answering([&] {
            const std::vector<ListedEntry>& entries = archive_->Entries();
            const auto last = std::min(static_cast<std::size_t>(to), entries.size());
            OpenedArchive& opened = archive_->Opened();
            ReaderPool::Borrowed reader = opened.Readers().Borrow();
            val problems = val::array();
            for (auto k = static_cast<std::size_t>(from); k < last; ++k) {
                const ListedEntry& entry = entries[k];
                for (const EntryProblem& problem : CheckEntry(*reader, entry, opened.Extents())) {
                    val item = val::object();
                    item.set("entry", entry.Info.Number);
                    item.set("name", JsText(entry.Name));
                    item.set("kind", problem.Kind);
                    item.set("detail", JsText(problem.Detail));
                    problems.call<void>("push", item);
                }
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
        .constructor<const std::string&, const std::string&, emscripten::val, const std::string&, const std::string&>()
        .function("opened", &Archive::Opened)
        .function("info", &Archive::Info)
        .function("entries", &Archive::Entries)
        .function("select", &Archive::Select)
        .function("read", &Archive::Read)
        .function("readStart", &Archive::ReadStart)
        .function("readChunks", &Archive::ReadChunks)
        .function("readUnlistedChunks", &Archive::ReadUnlistedChunks)
        .function("names", &Archive::Names)
        .function("absent", &Archive::Absent)
        .function("plan", &Archive::Plan)
        .function("testEntries", &Archive::TestEntries)
        .function("starts", &Archive::Starts)
        .function("list", &Archive::List)
        .function("provide", &Archive::Provide)
        .function("provideHeads", &Archive::ProvideHeads)
        .function("release", &Archive::Release);
}
