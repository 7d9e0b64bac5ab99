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

}  // namespace quarrow
