// The property the reader fuzz target checks, shared with the unit tests
// that replay the seed corpus.
#pragma once

#include "errors.hpp"
#include "henkinsolver.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <sstream>
#include <string>

namespace readerfuzz {

// Reads the bytes as a DQDIMACS file (through the gzip decompressor when they
// start with the gzip magic bytes). Returns false when the reader refused the
// input with a UserError.
inline bool readBytes(Henkinsolver& solver, const std::string& bytes, unsigned max_variable)
{
    std::istringstream plain(bytes);
    try {
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
            static_cast<unsigned char>(bytes[1]) == 0x8b) {
            boost::iostreams::filtering_istream in;
            in.push(boost::iostreams::gzip_decompressor(15, 4096));
            in.push(plain);
            solver.readDQBF(in, max_variable);
        } else {
            solver.readDQBF(plain, max_variable);
        }
        return true;
    } catch (const UserError&) {
        return false;
    }
}

// For an accepted input: consistent tables, a Skolem range that covers every
// variable, and a write/read round trip that keeps the prefix and the clauses
// (deleted indices come back as existentials without dependencies). Returns
// an empty text when all hold, otherwise what failed.
inline std::string checkAccepted(const Henkinsolver& first, unsigned max_variable)
{
    if (!first.consistency_of_prefix_lists()) return "inconsistent tables";
    if (first.getSkolemMaxIndex() < first.maxIndex()) return "Skolem range below the largest variable";

    std::ostringstream written;
    first.writeDQBF(written, false);
    Henkinsolver second;
    if (!readBytes(second, written.str(), max_variable)) return "written formula refused:\n" + written.str();
    if (second.maxIndex() != first.maxIndex()) return "different largest variable";
    for (unsigned v = 1; v <= first.maxIndex(); ++v) {
        if (second.isUniversal(v) != first.isUniversal(v) || second.isDeleted(v))
            return "variable " + std::to_string(v) + " changed its kind";
        if (first.isExistential(v) && second.getDependencies(v) != first.getDependencies(v))
            return "variable " + std::to_string(v) + " changed its dependencies";
        if (first.isDeleted(v) && !second.getDependencies(v).empty())
            return "deleted variable " + std::to_string(v) + " gained dependencies";
    }
    if (second.getClauses() != first.getClauses()) return "different clauses";
    return "";
}

}  // namespace readerfuzz
