/*
 * Records SIGINT, SIGTERM or SIGHUP in a flag for the program to poll, and later ends the process
 * by that same signal. CatchStopRequests must run first, since only its handler sets the flag.
 */
#include "platform/stop_requests.h"

#include <csignal>
#include <initializer_list>

namespace quarrow {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void NoteStop(int signal) { stopSignal = signal; }

}  // namespace

void CatchStopRequests() noexcept {
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked call returns, and the writer looks at the flag.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() noexcept { return stopSignal != 0; }

void EndAsStopRequested() noexcept {
    const int signal = stopSignal;
    if (signal == 0) return;
    // The default action must be back before the raise, or NoteStop would merely run again.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
}

}  // namespace quarrow
