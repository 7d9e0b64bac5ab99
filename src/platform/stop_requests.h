// Requests to stop (Ctrl+C, a termination signal or console close), noted instead
// of ending the process, so that a long write can clean up before it exits.
#pragma once

namespace quarrow {

// From now on a stop request only sets a flag. Also makes a write past the
// process's file size limit fail like one on a full disk instead of ending it.
void CatchStopRequests() noexcept;
// True once a stop was requested.
bool StopRequested() noexcept;
// Once a stop was requested and the work cleaned up after itself: ends the process
// as the request would have ended it unhandled (by the signal, so that the shell
// sees 130 for Ctrl+C and 143 for SIGTERM and a loop around the program stops).
// Does nothing when no stop was requested.
void EndAsStopRequested() noexcept;

}  // namespace quarrow
