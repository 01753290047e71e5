// The solver's formula files (the format and the gzip rule: dqdimacs.hpp).
#pragma once

#include <string>

class Henkinsolver;

// Reads the named DQDIMACS file into the solver. A file that cannot be opened
// (missing, unreadable, a directory) and malformed or corrupt content end in
// a UserError.
void readDQBFFile(Henkinsolver& solver, const std::string& name);

// Writes the solver's formula (annotated with its verdict, if it has one) to
// the named file, after the line "c Created from '<input_name>' by
// preprocessing", gzip-compressed when the name says so, so that the reader
// takes the file back. A file that cannot be written is a UserError.
void writeDQBFFile(const Henkinsolver& solver, const std::string& name, const std::string& input_name);

// The "--outfile auto" name: the input name without the extension of its last
// component, followed by "_pre.dqdimacs". A dot in a directory name, or the
// leading dot of a hidden file, is not an extension.
std::string autoOutfileName(const std::string& input_name);
