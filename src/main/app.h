#pragma once

namespace lockwren {

// The start-up sequence: panic hook, hooks, context, then the shell's event loop until the
// application ends. Returns the process's exit status.
int run();

}  // namespace lockwren
