#pragma once

#include <string>
#include <vector>

namespace wordsky {

/// What a finished child process left behind.
struct ProcessResult {
    int exitCode = -1;  ///< the exit status, or -1 when it did not exit normally or could not start
    std::string output;  ///< everything it wrote to standard output
    std::string errors;  ///< everything it wrote to standard error
};

/// Runs `arguments[0]` (looked up in PATH) with the given arguments, no shell involved, feeds it
/// `input` on standard input and waits for it to finish. Safe to call from several threads. The
/// program must ignore SIGPIPE, or a child that stops reading early ends it.
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& input);

/// True when `program` is an executable file in PATH.
bool programInPath(const std::string& program);

}  // namespace wordsky
