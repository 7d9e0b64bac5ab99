#include "platform/stop_requests.h"

#include <atomic>
#include <windows.h>

namespace quarrow {
namespace {

std::atomic<bool> stopRequested{false};

BOOL WINAPI NoteStop(DWORD) {
    stopRequested = true;
    return TRUE;
}

}  // namespace

void CatchStopRequests() noexcept { SetConsoleCtrlHandler(NoteStop, TRUE); }

bool StopRequested() noexcept { return stopRequested; }

// The status a console program gets from an unhandled Ctrl+C.
void EndAsStopRequested() noexcept {
    if (stopRequested) ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace quarrow
