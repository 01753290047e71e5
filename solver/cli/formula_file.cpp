/*
 * Reads and writes the solver's DQDIMACS formula files and derives the default output name.
 */
#include "cli/formula_file.hpp"

#include "core/henkinsolver.hpp"
#include "format/dqdimacs.hpp"

#include <ostream>

void readDQBFFile(Henkinsolver& solver, const std::string& name)
{
    solver.setFormula(dqdimacs::parseFile(name, Henkinsolver::MAX_VARIABLE));
}

void writeDQBFFile(const Henkinsolver& solver, const std::string& name, const std::string& input_name)
{
    dqdimacs::writeFile(name, [&](std::ostream& out) {
        out << "c Created from '" << input_name << "' by preprocessing\n";
        solver.writeDQBF(out, true);
    });
}

std::string autoOutfileName(const std::string& input_name)
{
    const std::size_t slash = input_name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // Only a dot after the last slash counts: 'a/b.cnf' gives 'a/b_pre.dqdimacs', while 'x.d/f'
    // and '.rc' keep their whole names before the suffix.
    const std::size_t dot = input_name.rfind('.');
    const bool has_extension = dot != std::string::npos && dot > base;
    return (has_extension ? input_name.substr(0, dot) : input_name) + "_pre.dqdimacs";
}
