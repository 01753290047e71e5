// Fuzz target for the DQDIMACS reader.
//
// Any input either is refused with a UserError or gives tables that pass the
// consistency check and survive a write and a second read unchanged (deleted
// indices come back as existentials without dependencies). Inputs that start
// with the gzip magic bytes go through the decompressor, like files named *.gz.
#include "errors.hpp"
#include "henkinsolver.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

// Keeps the tables of a sparse huge index within the fuzzer's memory limit.
constexpr unsigned kMaxVariable = 1u << 16;

void check(bool condition)
{
    if (!condition) std::abort();
}

bool read(Henkinsolver& solver, std::istream& in)
{
    try {
        solver.readDQBF(in, kMaxVariable);
        return true;
    } catch (const UserError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream plain(text);
    Henkinsolver first;
    bool accepted;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        boost::iostreams::filtering_istream in;
        in.push(boost::iostreams::gzip_decompressor(15, 4096));
        in.push(plain);
        accepted = read(first, in);
    } else {
        accepted = read(first, plain);
    }
    if (!accepted) return 0;
    check(first.consistency_of_prefix_lists());
    check(first.getSkolemMaxIndex() >= first.maxIndex());

    std::ostringstream written;
    first.writeDQBF(written, false);
    std::istringstream again(written.str());
    Henkinsolver second;
    check(read(second, again));
    check(second.maxIndex() == first.maxIndex());
    for (unsigned v = 1; v <= first.maxIndex(); ++v) {
        check(second.isUniversal(v) == first.isUniversal(v));
        check(!second.isDeleted(v));
        if (first.isExistential(v)) check(second.getDependencies(v) == first.getDependencies(v));
        if (first.isDeleted(v)) check(second.getDependencies(v).empty());
    }
    check(second.getClauses() == first.getClauses());
    return 0;
}
