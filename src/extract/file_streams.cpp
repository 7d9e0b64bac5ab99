/*
 * Passes entry bytes to the output file and turns a short count into EWriteError.
 */
#include "extract/file_streams.h"

#include "platform/failure.h"

namespace quarrow {

void OutputFile::Write(const std::uint8_t* bytes, std::size_t n) {
    if (file_->Write(bytes, n) != n) RaiseWriteError();
}

void OutputFile::SetSize(std::uint64_t size) { file_->SetSize(size); }

void OutputFile::CopyFrom(FileStream& archive, std::uint64_t n) {
    // A source that ends early would also raise the write error, so StoredCopier first checks that
    // the archive holds n bytes.
    if (archive.CopyTo(*file_, n) != n) RaiseWriteError();
}

void OutputFile::RaiseWriteError() { Raise<EWriteError>("Cannot write file " + file_->Path()); }

}  // namespace quarrow
