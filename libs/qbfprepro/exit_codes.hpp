// Verdicts of the clause-level preprocessor and its exit functions.
//
// A decided formula leaves the preprocessor as an exception: UNSATException
// when the formula is false, SATException when it is true. Both carry the
// reason and the CPU seconds of the instance's stopwatch at the throw (-1.0
// where no instance is at hand). A broken invariant is never reported this
// way; it is an assertion.
#pragma once

#include "exception.hpp"

#include <string>

namespace qbf {

class TimedException : public ostrel::Exception {
public:
    explicit TimedException(double time) : _time(time) {}
    double time() const { return _time; }

private:
    double _time;
};

// The streaming operator of the base returns the base; these keep the
// derived type so that "throw UNSATException(t) << ..." throws a verdict.
class SATException : public TimedException {
public:
    explicit SATException(double time) : TimedException(time) {}
    template <typename T>
    SATException& operator<<(const T& value)
    {
        ostrel::Exception::operator<<(value);
        return *this;
    }
};

class UNSATException : public TimedException {
public:
    explicit UNSATException(double time) : TimedException(time) {}
    template <typename T>
    UNSATException& operator<<(const T& value)
    {
        ostrel::Exception::operator<<(value);
        return *this;
    }
};

// Exit functions. Nothing in the solver calls them; setTimeout arms a POSIX
// CPU-time timer on signal 10 whose handler ends the process through
// exitTimeout.
void setTimeout(double seconds);
void timeoutHandler(int);
[[noreturn]] void exitTimeout(double time);
[[noreturn]] void exitError(double time);
[[noreturn]] void exitSatisfiable(double time);
[[noreturn]] void exitUnsatisfiable(double time);

} // namespace qbf
