#include "platform/stop_requests.h"

#include <csignal>
#include <initializer_list>

namespace quarrow {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void NoteStop(int) { stopRequested = 1; }

}  // namespace

void CatchStopRequests() noexcept {
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked call returns, and the writer looks at the flag.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() noexcept { return stopRequested != 0; }

}  // namespace quarrow
