// The whole public API of the quarrow library.
#pragma once

#include "quarrow/archive.h"
#include "quarrow/archive_source.h"
#include "quarrow/byte_sink.h"
#include "quarrow/edition.h"
#include "quarrow/entry_paths.h"
#include "quarrow/entry_reader.h"
#include "quarrow/failure.h"
#include "quarrow/file_sink.h"
#include "quarrow/listing.h"
#include "quarrow/lz_encoder.h"
#include "quarrow/name_list.h"
#include "quarrow/ordered_work.h"
#include "quarrow/output_folder.h"
#include "quarrow/pack.h"
#include "quarrow/verify.h"
