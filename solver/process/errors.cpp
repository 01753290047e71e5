#include "process/errors.hpp"

#include <cstdlib>
#include <iostream>
#include <new>

void fatalError(const std::string& message)
{
    std::cout.flush();
    std::cerr << "[ERROR] " << message << '\n';
    std::cerr.flush();
    std::exit(255);
}

namespace {

void outOfMemory()
{
    // The message fits the string's inline buffer: no allocation is needed.
    fatalError("Out of memory.");
}

}  // namespace

void endProcessWhenOutOfMemory()
{
    std::set_new_handler(outOfMemory);
}
