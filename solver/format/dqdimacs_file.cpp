// Formula files: plain DQDIMACS text, or gzip when the name ends in "gz".
#include "format/dqdimacs.hpp"

#include "process/errors.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <fstream>
#include <sys/stat.h>

namespace {

bool hasGzipSuffix(const std::string& name)
{
    if (name.size() < 2) return false;
    const std::string suffix = name.substr(name.size() - 2);
    return suffix == "gz" || suffix == "GZ";
}

}  // namespace

namespace dqdimacs {

Formula parseFile(const std::string& name, unsigned max_variable)
{
    const UserError cannot_open("Could not open input file '" + name + "'!");
    // A directory opens fine as a stream and reads as empty, which would
    // make it an empty (satisfiable) formula.
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) throw cannot_open;

    if (!hasGzipSuffix(name)) {
        std::ifstream file(name);
        if (!file) throw cannot_open;
        return parse(file, max_variable);
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) throw cannot_open;
    boost::iostreams::filtering_istream in;
    in.push(boost::iostreams::gzip_decompressor(15, 4096));
    in.push(file);
    return parse(in, max_variable);
}

void writeFile(const std::string& name, const std::function<void(std::ostream&)>& write)
{
    const UserError cannot_write("Could not write to output stream!");
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    if (!file) throw cannot_write;
    try {
        if (hasGzipSuffix(name)) {
            boost::iostreams::filtering_ostream out;
            out.push(boost::iostreams::gzip_compressor());
            out.push(file);
            write(out);
            // Popping the compressor writes the end of the gzip member.
            out.pop();
        } else {
            write(file);
        }
        // Closing writes what is still buffered, and can fail (a full disk).
        file.close();
    } catch (const std::ios_base::failure&) {
        throw cannot_write;
    }
    if (!file) throw cannot_write;
}

}  // namespace dqdimacs
