#include "stop_signals.h"

#include <csignal>

#include "base/replacing_file.h"
#include "base/stop_request.h"

namespace norvala {

namespace {

extern "C" void OnStopSignal(int sig) {
  if (StopRequested()) {
    // A second signal: at once, leaving no temporary file behind.
    RemoveTemporaries();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  RequestStop();
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait on the link, or a write that blocks, ends at once.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  // A dropped connection must not end the session; a failed write to
  // standard output says EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace norvala
