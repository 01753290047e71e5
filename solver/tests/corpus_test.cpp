// Replays the reader fuzzer's seed corpus (and any crash reproducer added to
// it) through the fuzzer's property, so the normal build guards it too.
#include "reader_roundtrip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(FuzzCorpus, EveryInputIsRefusedOrRoundTrips)
{
    const std::filesystem::path corpus = std::filesystem::path(CORVEL_SOURCE) / "fuzz" / "corpus";
    int accepted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::optional<dqdimacs::Formula> formula = readerfuzz::readBytes(bytes, 1u << 16);
        if (!formula) continue;
        ++accepted;
        EXPECT_EQ(readerfuzz::checkAccepted(*formula, 1u << 16), "") << entry.path();
    }
    EXPECT_GE(accepted, 5);
}

}  // namespace
