// What the public file sink and output folder hold, opaque to their users: the
// platform's open file and open folder.
#pragma once

#include <memory>

#include "platform/file_stream.h"
#include "platform/folder_handle.h"
#include "quarrow/output_folder.h"

namespace quarrow {

struct FileSink::Handle {
    std::unique_ptr<FileStream> Stream;
};

struct PendingFile::Holder {
    std::shared_ptr<const FolderHandle> Folder;
};

}  // namespace quarrow
