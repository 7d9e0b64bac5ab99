#include "extract/file_streams.h"

#include "platform/failure.h"

namespace quarrow {

void OutputFile::Write(const std::uint8_t* bytes, std::size_t n) {
    if (file_->Write(bytes, n) != n) Raise<EWriteError>("Cannot write file " + file_->Path());
}

}  // namespace quarrow
