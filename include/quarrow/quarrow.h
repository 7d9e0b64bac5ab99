// The library's public API.
//
// The stable core: opening an archive with its name list (opened_archive.h, on
// archive.h and listing.h), reading entries (entry_reader.h, reader_pool.h),
// selecting (selection.h), checking (check.h), extracting (extract.h) and
// packing and updating (pack.h). Beside it, and not promised to stay as they are,
// the helpers that the programs share: work in order on several threads
// (ordered_work.h), UTF-8 (utf8.h), path patterns (path_pattern.h), the wording of
// messages (wording.h) and the encoder alone (lz_encoder.h).
#pragma once

// The core.
#include "quarrow/archive.h"
#include "quarrow/archive_source.h"
#include "quarrow/byte_sink.h"
#include "quarrow/check.h"
#include "quarrow/edition.h"
#include "quarrow/entry_paths.h"
#include "quarrow/entry_reader.h"
#include "quarrow/extract.h"
#include "quarrow/extract_plan.h"
#include "quarrow/failure.h"
#include "quarrow/file_sink.h"
#include "quarrow/listing.h"
#include "quarrow/name_list.h"
#include "quarrow/opened_archive.h"
#include "quarrow/output_folder.h"
#include "quarrow/pack.h"
#include "quarrow/reader_pool.h"
#include "quarrow/selection.h"
#include "quarrow/update.h"
#include "quarrow/verify.h"

// The helpers that programs share.
#include "quarrow/lz_encoder.h"
#include "quarrow/ordered_work.h"
#include "quarrow/path_pattern.h"
#include "quarrow/utf8.h"
#include "quarrow/wording.h"
