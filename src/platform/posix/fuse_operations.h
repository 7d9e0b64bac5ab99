// The FUSE operations that serve a ReadOnlyTree, apart from the mount itself so
// that tests can call them directly, without a kernel mount.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include "platform/read_only_mount.h"

namespace quarrow {

// The operations for `tree`, whose nodes get `settings`' times. One tree per
// process: the operations reach it through this binding.
fuse_operations ReadOnlyOperations(ReadOnlyTree& tree, const MountSettings& settings);

}  // namespace quarrow
