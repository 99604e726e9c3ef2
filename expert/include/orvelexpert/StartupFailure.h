// Why the expert could not start, said in one debug line: the construction
// step that failed, the file or library it was working on, and the system's
// own text for the failure. The host only sees E_FAIL from Initialize; this
// line is what tells a user which directory, file or library to fix.
#ifndef ORVELEXPERT_STARTUPFAILURE_H
#define ORVELEXPERT_STARTUPFAILURE_H

#include <string>

namespace OrvelVudEVIExpert {

// The construction step under way, kept current while the expert is built.
struct StartupStep {
    const char* action = "starting";  // e.g. "opening the main configuration"
    std::string file;                 // the file the step opens, or empty
    const char* library = nullptr;    // the library the step loads, or null
};

// The reason of the exception being handled, as a user reads it:
//   a file step:    "cannot open <file>: <system text> (<what to look at>)",
//                   or "cannot create <file>: ..." when its directory refuses
//                   new files; for a failure after the open, the failed
//                   operation's comment, the file and the system text;
//   a library step: "cannot load <library>: <the loader's message>";
//   anything else:  the status code and payload, or what() of a standard
//                   exception.
// Call only inside a catch handler.
std::string describeStartupFailure(const StartupStep& step);

// Prints "Initialize failed while <action>: <reason>" as an error debug
// line. Call only inside a catch handler; never throws.
void reportStartupFailure(const StartupStep& step) noexcept;

}  // namespace OrvelVudEVIExpert

#endif
