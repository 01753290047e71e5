// The program's options: one row each, with everything the command line, the
// configuration file, the solver and the [CONFIG] block need to know of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Henkinsolver;
struct RunOptions;

enum class OptionGroup { General, Preprocessor, Filter, Core, Invisible };

// Flag: no value, only its presence counts. Bool: a Boolean in the option
// library's notation (1/0, true/false, yes/no, on/off). Unsigned: a decimal
// number below 2^32. Text: any text.
enum class OptionKind { Flag, Bool, Unsigned, Text };

// One accepted value of an option that selects a setting from a fixed list.
struct OptionChoice {
    const char* value;  // as written by the user; numbers in decimal
    int setting;        // the solver's enumerator
    const char* name;   // the enumerator's name, for the [CONFIG] block
};

// What a [CONFIG] line shows of its option's value: yes or no for its
// Boolean value or for whether it is present, its text, or the name of the
// setting it selects.
enum class Shown { YesNo, Given, Text, ChoiceName };

struct ConfigLine {
    unsigned rank;  // the line's place in the block, from 1
    const char* label;
    Shown shown;
};

// The value of one option in this run: given (on the command line or in the
// configuration file), else the declared default, else the value for absence.
struct OptionValue {
    bool present = false;  // given, or declared with a default
    bool flag = false;     // Flag: present; Bool: the value
    unsigned number = 0;   // Unsigned
    std::string text;      // Text, and Unsigned in decimal
    const OptionChoice* choice = nullptr;  // set once the value is checked
};

class OptionValues;

struct OptionTarget {
    Henkinsolver& solver;
    RunOptions& run;
};

using ApplyOption = std::function<void(const OptionValue& value, const OptionValues& all, OptionTarget& target)>;

struct Option {
    OptionGroup group;
    std::string name;     // long name, the key in the configuration file
    char short_name = 0;  // 0 for none
    OptionKind kind;
    std::string help;
    // The default of an option with a value: declared with the option
    // library (stored as if given and shown in the usage text), or used only
    // when the option is absent.
    std::string default_text;
    bool declared_default = false;
    // The value when absent while "cnf" is on, where it differs.
    const char* cnf_default = nullptr;
    bool positional = false;          // every positional argument is this option
    bool command_line_only = false;   // ignored, with a warning, in a configuration file
    std::vector<ConfigLine> config;
    // A non-empty list admits only its values. The lists are checked in the
    // order of check_rank, before any option takes effect, so that of several
    // bad values always the same one is reported.
    std::vector<OptionChoice> choices;
    unsigned check_rank = 0;
    std::string invalid;              // the error for a value not in the list
    ApplyOption apply;                // empty: nothing beyond parsing
};

// The table, in the order of the usage text.
const std::vector<Option>& optionTable();

// The row of the named option, or the table's size when there is none.
std::size_t optionRow(const std::string& name);

// The values of one run, one per row of the table.
class OptionValues {
public:
    explicit OptionValues(std::vector<OptionValue> values) : by_row(std::move(values)) {}

    const OptionValue& operator[](const std::string& name) const;
    OptionValue& at(std::size_t row) { return by_row[row]; }
    const OptionValue& at(std::size_t row) const { return by_row[row]; }

private:
    std::vector<OptionValue> by_row;
};
