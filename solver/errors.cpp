/*
 * Prints an "[ERROR]" line to the given stream, standard error by default, then exits with status
 * 255.
 */
#include "errors.hpp"

#include <cstdlib>
#include <iostream>

void fatalError(const std::string& message)
{
    fatalError(message, std::cerr);
}

void fatalError(const std::string& message, std::ostream& stream)
{
    std::cout.flush();
    stream << "[ERROR] " << message << '\n';
    stream.flush();
    std::exit(255);
}
