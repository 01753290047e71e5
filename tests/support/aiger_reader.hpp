// A small, strict reader for combinational AIGER files in both forms, written
// from the format alone, and a simulator that turns the outputs into truth
// tables. It is the tests' own check of what the writers produce, so it
// shares no code with them.
#pragma once

#include "support/truth_table.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace aiger {

struct File {
    std::uint64_t maxVar = 0, inputs = 0, latches = 0, outputCount = 0, ands = 0;
    std::vector<std::uint64_t> outputs;
    std::vector<std::array<std::uint64_t, 3>> gates; // lhs, rhs0, rhs1
    std::vector<std::string> inputNames, outputNames;
    std::string comment; // the comment section's text, if the file has one
    std::string error; // empty when the file was read completely
};

namespace detail {

struct Cursor {
    const std::string& s;
    std::size_t i = 0;
    bool atEnd() const { return i >= s.size(); }
    bool number(std::uint64_t& v) {
        if (atEnd() || s[i] < '0' || s[i] > '9')
            return false;
        if (s[i] == '0' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')
            return false; // no leading zeros
        v = 0;
        while (!atEnd() && s[i] >= '0' && s[i] <= '9')
            v = 10 * v + static_cast<std::uint64_t>(s[i++] - '0');
        return true;
    }
    bool literal(char c) {
        if (atEnd() || s[i] != c)
            return false;
        ++i;
        return true;
    }
    bool line(std::vector<std::uint64_t>& values, std::size_t count) {
        values.assign(count, 0);
        for (std::size_t k = 0; k < count; ++k)
            if (!number(values[k]) || !literal(k + 1 == count ? '\n' : ' '))
                return false;
        return true;
    }
    bool delta(std::uint64_t& v) {
        v = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            if (atEnd())
                return false;
            const unsigned char b = static_cast<unsigned char>(s[i++]);
            v |= std::uint64_t(b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
};

inline void readSymbols(Cursor& c, File& f) {
    f.inputNames.assign(f.inputs, "");
    f.outputNames.assign(f.outputCount, "");
    while (!c.atEnd() && (c.s[c.i] == 'i' || c.s[c.i] == 'o')) {
        const char kind = c.s[c.i++];
        std::uint64_t pos;
        if (!c.number(pos) || !c.literal(' ')) {
            f.error = "bad symbol line";
            return;
        }
        const std::size_t end = c.s.find('\n', c.i);
        if (end == std::string::npos) {
            f.error = "unterminated symbol";
            return;
        }
        std::vector<std::string>& names = kind == 'i' ? f.inputNames : f.outputNames;
        if (pos >= names.size()) {
            f.error = "symbol index out of range";
            return;
        }
        names[pos] = c.s.substr(c.i, end - c.i);
        c.i = end + 1;
    }
    // An optional comment section: a line "c", then free text to the end.
    if (!c.atEnd() && c.s.compare(c.i, 2, "c\n") == 0)
        f.comment = c.s.substr(c.i + 2);
    else if (!c.atEnd())
        f.error = "unexpected text after the symbol table";
}

inline bool readHeader(Cursor& c, File& f, const char* format) {
    for (const char* p = format; *p; ++p)
        if (!c.literal(*p))
            return false;
    std::vector<std::uint64_t> h;
    if (!c.literal(' ') || !c.line(h, 5))
        return false;
    f.maxVar = h[0];
    f.inputs = h[1];
    f.latches = h[2];
    f.outputCount = h[3];
    f.ands = h[4];
    return f.latches == 0 && f.maxVar == f.inputs + f.ands;
}

inline bool readOutputs(Cursor& c, File& f) {
    std::vector<std::uint64_t> v;
    for (std::uint64_t k = 0; k < f.outputCount; ++k) {
        if (!c.line(v, 1) || v[0] > 2 * f.maxVar + 1) {
            f.error = "bad output line";
            return false;
        }
        f.outputs.push_back(v[0]);
    }
    return true;
}

} // namespace detail

// Binary "aig": inputs implicit, gates as two delta numbers each.
inline File readBinary(const std::string& bytes) {
    File f;
    detail::Cursor c{bytes};
    if (!detail::readHeader(c, f, "aig")) {
        f.error = "bad header";
        return f;
    }
    if (!detail::readOutputs(c, f))
        return f;
    for (std::uint64_t g = 0; g < f.ands; ++g) {
        const std::uint64_t lhs = 2 * (f.inputs + g + 1);
        std::uint64_t d0, d1;
        if (!c.delta(d0) || !c.delta(d1) || d0 == 0 || d0 > lhs || d1 > lhs - d0) {
            f.error = "bad gate";
            return f;
        }
        f.gates.push_back({lhs, lhs - d0, lhs - d0 - d1});
    }
    detail::readSymbols(c, f);
    return f;
}

// ASCII "aag": explicit inputs; gates must come after their inputs, as every
// file the writers produce has them.
inline File readAscii(const std::string& text) {
    File f;
    detail::Cursor c{text};
    if (!detail::readHeader(c, f, "aag")) {
        f.error = "bad header";
        return f;
    }
    std::vector<std::uint64_t> v;
    for (std::uint64_t k = 0; k < f.inputs; ++k)
        if (!c.line(v, 1) || v[0] != 2 * (k + 1)) {
            f.error = "inputs must be 2, 4, ...";
            return f;
        }
    if (!detail::readOutputs(c, f))
        return f;
    for (std::uint64_t g = 0; g < f.ands; ++g) {
        if (!c.line(v, 3) || v[0] != 2 * (f.inputs + g + 1) || v[1] >= v[0] || v[2] >= v[0]) {
            f.error = "bad gate line";
            return f;
        }
        f.gates.push_back({v[0], v[1], v[2]});
    }
    detail::readSymbols(c, f);
    return f;
}

// Truth tables of every variable of the file over n graph variables, where
// input j stands for graph variable inputVar[j].
inline std::vector<tt::Table> simulate(const File& f, unsigned n, const std::vector<unsigned>& inputVar) {
    std::vector<tt::Table> value(f.maxVar + 1, tt::Table(n));
    for (std::uint64_t j = 0; j < f.inputs; ++j)
        value[j + 1] = tt::Table::var(n, inputVar[j]);
    auto lit = [&value](std::uint64_t l) { return (l & 1) ? ~value[l / 2] : value[l / 2]; };
    for (const auto& g : f.gates)
        value[g[0] / 2] = lit(g[1]) & lit(g[2]);
    return value;
}

inline tt::Table literalTable(const std::vector<tt::Table>& value, std::uint64_t l) {
    return (l & 1) ? ~value[l / 2] : value[l / 2];
}

// Output tables, with inputs mapped to graph variables through their names,
// which the tests give as the letter x and the variable index.
inline std::vector<tt::Table> outputTables(const File& f, unsigned n) {
    std::vector<unsigned> inputVar;
    for (const std::string& name : f.inputNames)
        inputVar.push_back(static_cast<unsigned>(std::stoul(name.substr(1))));
    const std::vector<tt::Table> value = simulate(f, n, inputVar);
    std::vector<tt::Table> result;
    for (std::uint64_t o : f.outputs)
        result.push_back(literalTable(value, o));
    return result;
}

} // namespace aiger
