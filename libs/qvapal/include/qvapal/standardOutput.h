// The standard output of a command-line tool, checked at its end: output
// lost on the way (to a full disk, for example) must not end the tool as
// if it had been written. The tools write through C stdio; std::cout, in
// step with C stdio as it is by default, writes through the same stream.
#ifndef QVAPAL_STANDARDOUTPUT_H
#define QVAPAL_STANDARDOUTPUT_H

namespace qvapal {

// fflush(stdout) for a tool that flushes as it goes, keeping the cause of
// a failure for closeStandardOutput: the stream keeps only that a write
// failed, and what it held is dropped, so the last flush may find nothing
// left to fail on.
void flushStandardOutput() noexcept;

// Flushes and closes standard output; every exit from a tool's main that
// is not a crash goes through it. Where anything written to it was lost,
// says "TOOL: cannot write standard output: CAUSE" on standard error and
// returns 1; otherwise returns exitStatus. A standard output closed before
// the tool started, which it never wrote to, is no loss.
int closeStandardOutput(const char* tool, int exitStatus) noexcept;

}  // namespace qvapal

#endif
