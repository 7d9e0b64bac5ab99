// Requests to stop (Ctrl+C, a termination signal or console close), noted instead
// of ending the process, so that a long write can clean up before it exits.
#pragma once

namespace quarrow {

// From now on a stop request only sets a flag. Also makes a write past the
// process's file size limit fail like one on a full disk instead of ending it.
void CatchStopRequests() noexcept;
// True once a stop was requested.
bool StopRequested() noexcept;

}  // namespace quarrow
