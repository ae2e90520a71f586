// The end of every run: the closing prompt on an interactive console.
#ifndef FOLVA_APP_EXIT_PAUSE_H_
#define FOLVA_APP_EXIT_PAUSE_H_

namespace folva {

// The end of every run, whatever its status: flushes standard output and,
// when it is an interactive console, prints the closing prompt and waits
// for Enter on the console itself (never on standard input), reporting a
// console that cannot be read. Returns `status` unchanged.
int exit_pause(int status);

}  // namespace folva

#endif  // FOLVA_APP_EXIT_PAUSE_H_
