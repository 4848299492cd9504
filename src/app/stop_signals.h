#pragma once
// How norvala-decode hears SIGINT, SIGTERM and SIGHUP, in a batch as in a
// live session: the first asks for a stop (base/stop_request.h), after which
// writes still have a few seconds; a second ends the run at once.

namespace norvala {

void CatchStopSignals();

}  // namespace norvala
