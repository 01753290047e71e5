// Fuzz target for the DQDIMACS reader: every input is either refused with a
// UserError or passes the round-trip property of reader_roundtrip.hpp.
#include "reader_roundtrip.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps the tables of a sparse huge index within the fuzzer's memory limit.
constexpr unsigned kMaxVariable = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<dqdimacs::Formula> formula = readerfuzz::readBytes(bytes, kMaxVariable);
    if (!formula) return 0;
    const std::string failure = readerfuzz::checkAccepted(*formula, kMaxVariable);
    if (!failure.empty()) {
        std::fprintf(stderr, "reader property violated: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
