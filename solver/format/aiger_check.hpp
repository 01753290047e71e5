// A strict reader of binary AIGER files that keeps only what a user of the
// file sees: the input and output counts and their names. It checks a file
// that another program (ABC) wrote before that file may replace ours.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>

struct AigerInterface {
    std::uint64_t inputs = 0;
    std::uint64_t outputs = 0;
    std::map<std::uint64_t, std::string> input_names;  // by position
    std::map<std::uint64_t, std::string> output_names;

    bool operator==(const AigerInterface& other) const
    {
        return inputs == other.inputs && outputs == other.outputs && input_names == other.input_names &&
               output_names == other.output_names;
    }
};

// Reads a whole binary AIGER file: the "aig M I L O A" header of a
// combinational circuit (no latches, M = I + A), the output literals, every
// AND gate's two deltas, the symbol table and an optional comment section.
// Returns an empty text and fills `result` when the file is valid; otherwise
// it says what is wrong.
std::string readAigerInterface(std::istream& in, AigerInterface& result);
