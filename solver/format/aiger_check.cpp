#include "format/aiger_check.hpp"

#include <streambuf>

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

// Counts and literals beyond this cannot come from a real file; refusing them
// keeps every sum below in range.
constexpr std::uint64_t kLargest = 1ULL << 60;

class AigerScanner {
public:
    explicit AigerScanner(std::streambuf& input) : in(input) {}

    bool expect(char c)
    {
        if (in.sgetc() != static_cast<unsigned char>(c)) return false;
        in.sbumpc();
        return true;
    }

    bool number(std::uint64_t& value)
    {
        value = 0;
        int c = in.sgetc();
        if (c < '0' || c > '9') return false;
        for (; c >= '0' && c <= '9'; c = in.snextc()) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > kLargest) return false;
        }
        return true;
    }

    // The binary form's variable-length unsigned number: 7 bits per byte,
    // lowest first, the high bit marks a following byte.
    bool delta(std::uint64_t& value)
    {
        value = 0;
        for (unsigned shift = 0; shift < 63; shift += 7) {
            const int c = in.sbumpc();
            if (c == kEnd) return false;
            value |= static_cast<std::uint64_t>(c & 0x7f) << shift;
            if ((c & 0x80) == 0) return true;
        }
        return false;
    }

    // The rest of the line, which must end with a line break.
    bool line(std::string& text)
    {
        text.clear();
        for (int c = in.sbumpc(); c != '\n'; c = in.sbumpc()) {
            if (c == kEnd) return false;
            text += static_cast<char>(c);
        }
        return true;
    }

    int peek() { return in.sgetc(); }

private:
    std::streambuf& in;
};

std::string readSymbols(AigerScanner& scan, AigerInterface& result)
{
    for (int kind = scan.peek(); kind == 'i' || kind == 'o'; kind = scan.peek()) {
        scan.expect(static_cast<char>(kind));
        std::uint64_t position = 0;
        std::string name;
        if (!scan.number(position) || !scan.expect(' ') || !scan.line(name)) return "malformed symbol line";
        const bool input = kind == 'i';
        if (position >= (input ? result.inputs : result.outputs)) return "symbol of a missing input or output";
        if (!(input ? result.input_names : result.output_names).emplace(position, name).second)
            return "two symbols for one input or output";
    }
    if (scan.peek() == kEnd) return "";
    // The comment section runs to the end of the file.
    if (scan.expect('c') && scan.expect('\n')) return "";
    return "unexpected text after the symbol table";
}

}  // namespace

std::string readAigerInterface(std::istream& stream, AigerInterface& result)
{
    result = AigerInterface();
    if (!stream || stream.rdbuf() == nullptr) return "cannot be read";
    AigerScanner scan(*stream.rdbuf());
    try {
        std::uint64_t max_var = 0, latches = 0, ands = 0;
        if (!scan.expect('a') || !scan.expect('i') || !scan.expect('g') || !scan.expect(' ') ||
            !scan.number(max_var) || !scan.expect(' ') || !scan.number(result.inputs) || !scan.expect(' ') ||
            !scan.number(latches) || !scan.expect(' ') || !scan.number(result.outputs) || !scan.expect(' ') ||
            !scan.number(ands) || !scan.expect('\n'))
            return "no binary AIGER header 'aig M I L O A'";
        if (latches != 0) return "latches in a combinational circuit";
        if (max_var != result.inputs + ands) return "header counts do not add up";

        for (std::uint64_t i = 0; i < result.outputs; ++i) {
            std::uint64_t literal = 0;
            if (!scan.number(literal) || !scan.expect('\n') || literal > 2 * max_var + 1) return "malformed output line";
        }
        // Gate i defines variable I + i + 1 from two smaller literals, given
        // as the differences lhs - rhs0 > 0 and rhs0 - rhs1 >= 0.
        for (std::uint64_t i = 0; i < ands; ++i) {
            const std::uint64_t lhs = 2 * (result.inputs + i + 1);
            std::uint64_t first = 0, second = 0;
            if (!scan.delta(first) || !scan.delta(second)) return "truncated AND gates";
            if (first == 0 || first > lhs || second > lhs - first) return "malformed AND gate";
        }
        return readSymbols(scan, result);
    } catch (const std::ios_base::failure&) {
        return "cannot be read";
    }
}
