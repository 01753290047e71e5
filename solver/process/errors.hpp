// User-level errors: input the user gave us that we cannot work with.
//
// Library code throws UserError so that callers other than the program (tests,
// the reader fuzzer) can observe the failure; the program turns every error
// into one "[ERROR] " line and exit status 255 through fatalError.
#pragma once

#include <stdexcept>
#include <string>

class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

// Prints "[ERROR] " and the message on standard error (after flushing what is
// pending on standard output, so the lines keep their order) and ends the
// process with exit status 255. Every error goes there: standard output
// carries the verdict, and a script reading it must not meet a second line.
// The solver is deliberately not destroyed: its state may be half-way
// through an operation.
[[noreturn]] void fatalError(const std::string& message);

// Makes a failed allocation of operator new end the process at once with
// "[ERROR] Out of memory." and exit status 255. Unwinding a std::bad_alloc is
// not enough on its own: releasing graph handles on the way can need memory
// again, and a second failure inside a destructor would abort the process.
void endProcessWhenOutOfMemory();
