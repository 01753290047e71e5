/*
 * Reads a DQBF formula from a named file into the solver, and writes the solver's formula to a
 * named file behind a comment that names the input. A gzip suffix on either name selects a gzip
 * stream over the plain file stream. Every failure to open or write becomes a UserError.
 * autoOutfileName derives an output name from the input path.
 */
#include "formulafile.hpp"

#include "errors.hpp"
#include "henkinsolver.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <fstream>
#include <sys/stat.h>

namespace {

// Only the last two characters count, so "f.gz" and also "logz" match, while "f.Gz" does not.
bool hasGzipSuffix(const std::string& name)
{
    if (name.size() < 2) return false;
    const std::string suffix = name.substr(name.size() - 2);
    return suffix == "gz" || suffix == "GZ";
}

}  // namespace

void readDQBFFile(Henkinsolver& solver, const std::string& name)
{
    const UserError cannot_open("Could not open input file '" + name + "'!");
    // A directory opens fine as a stream and reads as empty, which would
    // make it an empty (satisfiable) formula.
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) throw cannot_open;

    if (!hasGzipSuffix(name)) {
        std::ifstream file(name);
        if (!file) throw cannot_open;
        solver.readDQBF(file);
        return;
    }
    // Binary mode keeps the compressed bytes unchanged for the decompressor.
    std::ifstream file(name, std::ios::binary);
    if (!file) throw cannot_open;
    boost::iostreams::filtering_istream in;
    in.push(boost::iostreams::gzip_decompressor(15, 4096));
    in.push(file);
    solver.readDQBF(in);
}

void writeDQBFFile(const Henkinsolver& solver, const std::string& name, const std::string& input_name)
{
    const UserError cannot_write("Could not write to output stream!");
    const std::string comment = "c Created from '" + input_name + "' by preprocessing\n";
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    if (!file) throw cannot_write;
    try {
        if (hasGzipSuffix(name)) {
            boost::iostreams::filtering_ostream out;
            out.push(boost::iostreams::gzip_compressor());
            out.push(file);
            out << comment;
            solver.writeDQBF(out, true);
            // Popping the compressor writes the end of the gzip member.
            out.pop();
        } else {
            file << comment;
            solver.writeDQBF(file, true);
        }
        // Closing writes what is still buffered, and can fail (a full disk).
        file.close();
    } catch (const std::ios_base::failure&) {
        // The filtering stream reports write errors by throwing, so they get the same message as a
        // failed open.
        throw cannot_write;
    }
    if (!file) throw cannot_write;
}

std::string autoOutfileName(const std::string& input_name)
{
    const std::size_t slash = input_name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = input_name.rfind('.');
    // A dot before the last slash is not an extension: "d.v/f" gives "d.v/f_pre.dqdimacs",
    // "d/f.cnf" gives "d/f_pre.dqdimacs", and ".x" gives ".x_pre.dqdimacs".
    const bool has_extension = dot != std::string::npos && dot > base;
    return (has_extension ? input_name.substr(0, dot) : input_name) + "_pre.dqdimacs";
}
