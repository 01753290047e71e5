// The three walks over the option table: parsing the command line and the
// configuration file into one value per option, applying the values to the
// solver and the run, and printing the [CONFIG] block.
#include "cli/options.hpp"

#include "base/assertion.hpp"
#include "cli/option_table.hpp"
#include "process/errors.hpp"

#include <boost/program_options.hpp>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <sys/stat.h>

namespace po = boost::program_options;

namespace {

// An unsigned 32-bit option value. The library's own conversion accepts "-1"
// and wraps it around to 4294967295; here a sign or anything but decimal
// digits is refused, as is a value beyond 32 bits.
struct Unsigned32 {
    unsigned value = 0;
};

void validate(boost::any& result, const std::vector<std::string>& values, Unsigned32*, int)
{
    po::validators::check_first_occurrence(result);
    const std::string& text = po::validators::get_single_string(values);
    unsigned long long value = 0;
    if (text.empty()) throw po::invalid_option_value(text);
    for (const char c : text) {
        if (c < '0' || c > '9') throw po::invalid_option_value(text);
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > std::numeric_limits<unsigned>::max()) throw po::invalid_option_value(text);
    }
    result = Unsigned32{static_cast<unsigned>(value)};
}

// Whether a flag's stored value gives the flag. On the command line a flag
// takes no value and stores an empty one. A configuration file has no bare
// keys, so a flag carries a value there: "quiet=1" gives it and "quiet=0"
// does not. Both are read by the option library as a Boolean option's value,
// for which an empty one is true; it throws its error for any other value.
bool flagOn(const std::string& text)
{
    boost::any value;
    po::validate(value, std::vector<std::string>{text}, static_cast<bool*>(nullptr), 0);
    return boost::any_cast<bool>(value);
}

// Checks the value of a flag key of a configuration file. The key is stored
// with its value whatever that is, so that a key given twice is the library's
// error for any key given twice, whatever the two values.
void checkFlagInConfigFile(const po::option& option, const std::string& file)
{
    // A key of a file always carries one value, empty when nothing follows "=".
    const std::string& text = option.value.front();
    try {
        flagOn(text);
    } catch (const po::error&) {
        fatalError("Invalid configuration file '" + file + "': the flag '" + option.string_key +
                   "' takes 1, true, yes, on, 0, false, no, off or nothing, not '" + text + "'");
    }
}

// Reads the configuration file the user named into vm: values from the
// command line stay, the file's values replace declared defaults. A file that
// cannot be read is an error, since the user asked for it. Keys the program
// does not know are ignored, as are those that work only on the command line,
// each with a warning: a typo such as "timout" must not pass unnoticed.
void readConfigFile(const std::string& name, const po::options_description& all, po::variables_map& vm)
{
    const std::string cannot_open = "Could not open configuration file '" + name + "'!";
    // A directory opens as a stream, and reading it fails only later.
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) fatalError(cannot_open);
    std::ifstream file(name);
    if (!file) fatalError(cannot_open);
    try {
        po::parsed_options parsed = po::parse_config_file(file, all, true);
        // The stream ends at a read error as at the end of the file; only
        // its state tells them apart.
        if (file.bad()) fatalError("Could not read configuration file '" + name + "'!");
        std::vector<po::option> used;
        for (po::option& option : parsed.options) {
            if (option.unregistered)
                std::cerr << "[WARNING] Unknown key '" << option.string_key << "' in configuration file '" << name
                          << "' is ignored" << std::endl;
            else if (optionTable()[optionRow(option.string_key)].command_line_only)
                std::cerr << "[WARNING] Key '" << option.string_key << "' in configuration file '" << name
                          << "' is ignored: it works only on the command line" << std::endl;
            else {
                if (optionTable()[optionRow(option.string_key)].kind == OptionKind::Flag)
                    checkFlagInConfigFile(option, name);
                used.push_back(std::move(option));
            }
        }
        parsed.options = std::move(used);
        po::store(parsed, vm);
        po::notify(vm);
    } catch (const po::error& e) {
        fatalError("Invalid configuration file '" + name + "': " + e.what());
    }
}


// The table's defaults are written as the user would write them: "0" or "1"
// for a Boolean, decimal digits for a number.
bool booleanDefault(const std::string& text)
{
    CORVEL_ASSERT(text == "0" || text == "1");
    return text == "1";
}

unsigned numberDefault(const std::string& text)
{
    CORVEL_ASSERT(!text.empty() && text.find_first_not_of("0123456789") == std::string::npos);
    return static_cast<unsigned>(std::stoul(text));
}

// The option library's descriptions of the table: one per group, in the
// groups' order, and all of them together for parsing.
class Descriptions {
public:
    Descriptions()
    {
        for (const Option& option : optionTable()) {
            std::string names = option.name;
            if (option.short_name != 0) names += std::string(",") + option.short_name;
            auto add = of(option.group).add_options();
            if (option.kind == OptionKind::Flag)
                add(names.c_str(), option.help.c_str());
            else
                add(names.c_str(), semantic(option), option.help.c_str());
            if (option.positional) positional.add(option.name.c_str(), 1);
        }
        for (const po::options_description& group : groups) all.add(group);
    }

    // The groups the usage text shows, without the last one.
    void printUsage(std::ostream& out) const
    {
        for (std::size_t group = 0; group + 1 < groups.size(); ++group) out << groups[group] << '\n';
    }

    po::options_description all{"All options"};
    po::positional_options_description positional;

private:
    po::options_description& of(OptionGroup group) { return groups[static_cast<std::size_t>(group)]; }

    static const po::value_semantic* semantic(const Option& option)
    {
        const std::string& text = option.default_text;
        switch (option.kind) {
        case OptionKind::Bool: {
            auto* value = po::value<bool>();
            return option.declared_default ? value->default_value(booleanDefault(text), text) : value;
        }
        case OptionKind::Unsigned: {
            auto* value = po::value<Unsigned32>();
            return option.declared_default ? value->default_value(Unsigned32{numberDefault(text)}, text) : value;
        }
        case OptionKind::Text: {
            auto* value = po::value<std::string>();
            return option.declared_default ? value->default_value(text) : value;
        }
        case OptionKind::Flag: break;
        }
        CORVEL_ASSERT_MSG(false, "a flag has no value");
        return nullptr;
    }

    // In the order of OptionGroup.
    std::vector<po::options_description> groups{
        po::options_description("General options"), po::options_description("Preprocessor options"),
        po::options_description("Filter options"), po::options_description("Core options"),
        po::options_description("Invisible options")};
};

// The value of every option: as given, else its declared default (which the
// library has stored as if given), else its value for absence, which "cnf"
// changes for some options.
OptionValues resolve(const po::variables_map& vm)
{
    const std::vector<Option>& table = optionTable();
    const bool cnf = vm["cnf"].as<bool>();
    std::vector<OptionValue> values(table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        const Option& option = table[row];
        OptionValue& value = values[row];
        value.present = vm.count(option.name) != 0;
        const std::string& absent = cnf && option.cnf_default != nullptr ? option.cnf_default : option.default_text;
        switch (option.kind) {
        case OptionKind::Flag:
            // A flag that a configuration file sets off counts as absent.
            value.flag = value.present && flagOn(vm[option.name].as<std::string>());
            value.present = value.flag;
            break;
        case OptionKind::Bool:
            value.flag = value.present ? vm[option.name].as<bool>() : booleanDefault(absent);
            break;
        case OptionKind::Unsigned:
            value.number = value.present ? vm[option.name].as<Unsigned32>().value : numberDefault(absent);
            value.text = std::to_string(value.number);
            break;
        case OptionKind::Text:
            value.text = value.present ? vm[option.name].as<std::string>() : absent;
            break;
        }
    }
    return OptionValues(std::move(values));
}

OptionValues parseOptions(int argc, char** argv, const Descriptions& descriptions)
{
    po::variables_map vm;
    try {
        po::store(po::command_line_parser(argc, argv)
                      .options(descriptions.all)
                      .positional(descriptions.positional)
                      .run(),
                  vm);
        po::notify(vm);
    } catch (const po::error& e) {
        fatalError(std::string("Invalid command line: ") + e.what());
    }
    if (vm.count("config")) readConfigFile(vm["config"].as<std::string>(), descriptions.all, vm);
    return resolve(vm);
}

// Finds the setting a value selects, or ends the run with the option's error.
void choose(const Option& option, OptionValue& value)
{
    for (const OptionChoice& choice : option.choices)
        if (value.text == choice.value) {
            value.choice = &choice;
            return;
        }
    fatalError(option.invalid);
}

// Every value is checked before any takes effect, in the order of the
// checks' ranks; then each option takes effect in the order of the table.
RunOptions applyOptions(OptionValues& values, Henkinsolver& solver)
{
    const std::vector<Option>& table = optionTable();
    std::vector<std::size_t> checked;
    for (std::size_t row = 0; row < table.size(); ++row)
        if (!table[row].choices.empty()) checked.push_back(row);
    std::sort(checked.begin(), checked.end(),
              [&table](std::size_t a, std::size_t b) { return table[a].check_rank < table[b].check_rank; });
    for (const std::size_t row : checked) choose(table[row], values.at(row));

    RunOptions run;
    OptionTarget target{solver, run};
    for (std::size_t row = 0; row < table.size(); ++row)
        if (table[row].apply) table[row].apply(values.at(row), values, target);
    return run;
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

std::string shownValue(Shown shown, const OptionValue& value)
{
    switch (shown) {
    case Shown::YesNo: return yesNo(value.flag);
    case Shown::Given: return yesNo(value.present);
    case Shown::Text: return value.text;
    case Shown::ChoiceName: return value.choice->name;
    }
    return "";
}

void printConfiguration(const OptionValues& values)
{
    const std::vector<Option>& table = optionTable();
    std::vector<std::pair<unsigned, std::string>> lines;
    for (std::size_t row = 0; row < table.size(); ++row)
        for (const ConfigLine& line : table[row].config)
            lines.emplace_back(line.rank, std::string("[CONFIG] ") + line.label + ": " +
                                              shownValue(line.shown, values.at(row)));
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) std::cout << line.second << '\n';
    std::cout << '\n';
}

}  // namespace

RunOptions handleOptions(int argc, char** argv, Henkinsolver& solver)
{
    const Descriptions descriptions;
    OptionValues values = parseOptions(argc, argv, descriptions);

    const bool quiet = values["quiet"].present;
    if (!quiet) {
        std::cout << "This is Corvel, compiled on " << __DATE__ << " at " << __TIME__ << "\n\n"
                  << "[WARNING] Corvel is running in debug mode!\n";
    }
    if (values["help"].present || argc == 1) {
        std::cout << "Call with\n  " << argv[0] << " [options] <input file>\n\n";
        descriptions.printUsage(std::cout);
        std::cout.flush();
        RunOptions run;
        run.usage_shown = true;
        return run;
    }

    const RunOptions run = applyOptions(values, solver);
    if (!quiet) printConfiguration(values);
    std::cout.flush();
    return run;
}
