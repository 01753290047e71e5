/*
 * Builds the program's option table once and answers lookups in it by long name. Each row is made
 * by a chain of `Row` calls and converted to an `Option` when placed in the table. A row's `apply`
 * callback writes its resolved value either into the solver or into `RunOptions`. `applyOptions`
 * runs these callbacks in table order, so the row order is also the order in which settings reach
 * the solver. `optionRow` and `OptionValues::operator[]` map a name to its row, and `operator[]`
 * then picks that row's value.
 */
#include "cli/option_table.hpp"

#include "backend/qbf_solver.hpp"
#include "base/assertion.hpp"
#include "cli/options.hpp"
#include "core/henkinsolver.hpp"
#include "process/errors.hpp"
#include "process/time_limit.hpp"

#include <filesystem>
#include <iostream>
#include <memory>

namespace {

using PO = Henkinsolver::PreprocessorOption;
using CO = Henkinsolver::CoreOption;

// Builds one row; the table below reads as one chain per option.
class Row {
public:
    // Fields the chain does not set keep the defaults declared in `Option`: no short name, no
    // default text, not positional, no `[CONFIG]` lines, no choices and no `apply`.
    Row(OptionGroup group, const char* name, OptionKind kind, const char* help)
    {
        option.group = group;
        option.name = name;
        option.kind = kind;
        option.help = help;
    }

    // Every setter returns `*this`, so a row reads as one chain that ends when the row converts to
    // `Option` inside `buildTable`'s list.
    Row& shortName(char name)
    {
        option.short_name = name;
        return *this;
    }
    // The option library stores a declared default as if the user had given it, so `resolve` marks
    // such an option present even when nobody wrote it. It is also printed in the usage text.
    Row& declared(std::string value)
    {
        option.default_text = std::move(value);
        option.declared_default = true;
        return *this;
    }
    // Leaves `declared_default` false, so the option library never sees this text. `resolve` falls
    // back to it only when the option was not given.
    Row& absent(const char* value)
    {
        option.default_text = value;
        return *this;
    }
    // Example: "bce" has `absent("0")` and `underCnf("1")`. With "cnf" on and "bce" not given,
    // `resolve` takes "1"; with "cnf" off it takes "0".
    Row& underCnf(const char* value)
    {
        option.cnf_default = value;
        return *this;
    }
    Row& positional()
    {
        option.positional = true;
        return *this;
    }
    Row& commandLineOnly()
    {
        option.command_line_only = true;
        return *this;
    }
    // Can be called several times per row; "skolem" adds ranks 23 and 25. `printConfiguration`
    // sorts the lines of all rows by rank, so ranks, not row order, place a line in the block.
    Row& shown(unsigned rank, const char* label, Shown shown = Shown::YesNo)
    {
        option.config.push_back({rank, label, shown});
        return *this;
    }
    // `choose` compares `value.text` with each listed value as text. For an Unsigned option that
    // text is rebuilt from the parsed number. So "04" given for "quantorder" parses to 4, becomes
    // "4" and matches.
    Row& choices(std::vector<OptionChoice> list, unsigned check_rank, const char* invalid)
    {
        option.choices = std::move(list);
        option.check_rank = check_rank;
        option.invalid = invalid;
        return *this;
    }
    Row& applies(ApplyOption apply)
    {
        option.apply = std::move(apply);
        return *this;
    }

    // Returns a copy of the built option.
    operator Option() const { return option; }

private:
    Option option;
};

// The value passed is `value.flag`: for a Bool row that is the given value or the default resolved
// for absence.
ApplyOption setsBit(PO bit)
{
    return [bit](const OptionValue& value, const OptionValues&, OptionTarget& target) {
        target.solver.setOption(bit, value.flag);
    };
}

// Same as the overload above, but for the core's bits.
ApplyOption setsBit(CO bit)
{
    return [bit](const OptionValue& value, const OptionValues&, OptionTarget& target) {
        target.solver.setOption(bit, value.flag);
    };
}

// Values that only the run driver reads.
ApplyOption keeps(bool RunOptions::*field)
{
    // The overload is picked by the member pointer's type. A bool field reads `flag`, an unsigned
    // one reads `number`, a string one reads `text`.
    return [field](const OptionValue& value, const OptionValues&, OptionTarget& target) {
        target.run.*field = value.flag;
    };
}

ApplyOption keeps(unsigned RunOptions::*field)
{
    return [field](const OptionValue& value, const OptionValues&, OptionTarget& target) {
        target.run.*field = value.number;
    };
}

ApplyOption keeps(std::string RunOptions::*field)
{
    return [field](const OptionValue& value, const OptionValues&, OptionTarget& target) {
        target.run.*field = value.text;
    };
}

// The shipped script of the checkout the program was built in: build/corvel
// finds tools/dep-elim.py from any working directory. Relative to the
// working directory, as the solver's own default, when the program's path
// cannot be read.
std::string shippedDepElimScript()
{
    // The `error_code` form of `read_symlink` reports failure through `error` instead of throwing.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Henkinsolver::kRelativeDepElimScript;
    return (program.parent_path().parent_path() / "tools" / "dep-elim.py").string();
}

template <class Setting>
Setting chosen(const OptionValue& value)
{
    // Only rows with a non-empty choices list get `choice` set. `applyOptions` sets it in `choose`
    // before any `apply` runs. Calling this for any other row trips the assertion.
    CORVEL_ASSERT(value.choice != nullptr);
    // `OptionChoice` holds the setting as an `int`, so it is cast back to the solver's enum.
    return static_cast<Setting>(value.choice->setting);
}

void armTimeLimit(const OptionValue& value, const OptionValues&, OptionTarget& target)
{
    // Zero is stored and means no limit: the short-circuit skips `setCpuTimeout`. If arming the
    // limit fails, the run only prints a warning and continues without one.
    target.run.timeout = value.number;
    if (value.number != 0 && !setCpuTimeout(timeoutHandler, static_cast<double>(value.number)))
        std::cout << "[WARNING] Establishing a timeout was not possible!" << std::endl;
}

// After "quiet" in the table, so that the solver's notice stream is set.
void useExternalQbf(const OptionValue& value, const OptionValues&, OptionTarget& target)
{
    // "external-qbf" has no declared default, so `present` means the user gave it. When it is
    // absent, `text` holds the absence default "(none)".
    target.run.external_qbf_given = value.present;
    target.run.external_qbf = value.text;
    // A factory is set only when a command was given. With no command, this row does not touch the
    // solver's QBF backend.
    if (value.present)
        target.solver.setQBFSolverFactory(
            std::make_unique<CommandLineSolverFactory>(value.text, target.solver.notices()));
}

void computeSkolemFunctions(const OptionValue& value, const OptionValues&, OptionTarget& target)
{
    // `present` is true only when the user gave a file, because "skolem" has only an absence
    // default. `SKOLEM_ENABLED` follows that.
    target.run.skolem_given = value.present;
    target.run.skolem_file = value.text;
    target.solver.setOption(CO::SKOLEM_ENABLED, value.present);
}

void setDependencySchemeOption(const OptionValue& value, const OptionValues& all, OptionTarget& target)
{
    // Example: "2" selects `ADD` and "3" selects `DONT_CARE`. Either of these together with a
    // given "skolem" ends the run.
    const auto option = chosen<Henkinsolver::DependencySchemeOption>(value);
    target.solver.setDependencySchemeOption(option);
    // An added dependency would let a Skolem function read a universal
    // variable that the formula does not allow it to see.
    if ((option == Henkinsolver::ADD || option == Henkinsolver::DONT_CARE) && all["skolem"].present)
        fatalError("Skolem functions and adding dependencies is incompatible.");
}

std::vector<Option> buildTable()
{
    using G = OptionGroup;
    using K = OptionKind;
    using H = Henkinsolver;
    // Rows appear in usage-text order within their groups. They are also applied in this order:
    // "quiet" comes before "external-qbf", and "timeout" is armed early.
    return {
        Row(G::General, "help", K::Flag, "Show available options").shortName('h').commandLineOnly(),
        Row(G::General, "config", K::Text, "Configuration file").shortName('c').absent("(none)").commandLineOnly(),
        Row(G::General, "quiet", K::Flag, "Suppress all status outputs")
            .shortName('q')
            .applies([](const OptionValue& value, const OptionValues&, OptionTarget& target) {
                // A flag counts as present only when it is on, so `VERBOSE` is true exactly when
                // "quiet" is off or absent.
                target.solver.setOption(CO::VERBOSE, !value.present);
            }),
        Row(G::General, "outfile", K::Text, "Write formula into file after preprocessing")
            .absent("")
            .applies(keeps(&RunOptions::outfile)),
        Row(G::General, "timeout", K::Unsigned, "Set time limit in seconds (0 = none)")
            .absent("0")
            .shown(2, "Time limit (0 = none)", Shown::Text)
            .applies(armTimeLimit),

        Row(G::Preprocessor, "preprocess", K::Bool, "Enable/disable the preprocessor")
            .declared("1")
            .shown(3, "Preprocessing")
            .applies(keeps(&RunOptions::preprocess)),
        Row(G::Preprocessor, "cnf", K::Bool, "Do CNF-based preprocessing").declared("0"),
        Row(G::Preprocessor, "bce", K::Bool, "Use blocked clause elimination during preprocessing")
            .absent("0")
            .underCnf("1")
            .shown(6, "Blocked clause elimination")
            .applies(setsBit(PO::BLOCKED_CLAUSES)),
        Row(G::Preprocessor, "hidden", K::Bool, "Add hidden literals before BCE")
            .absent("1")
            .shown(8, "Add hidden literals")
            .applies(setsBit(PO::HIDDEN_LITERALS)),
        Row(G::Preprocessor, "covered", K::Bool, "Add covered literals before BCE")
            .absent("1")
            .shown(7, "Add covered literals")
            .applies(setsBit(PO::COVERED_LITERALS)),
        Row(G::Preprocessor, "ic", K::Bool, "Eliminate implication chains")
            .absent("1")
            .shown(9, "Detect implication chains")
            .applies(setsBit(PO::IMPLICATION_CHAINS)),
        Row(G::Preprocessor, "resolution", K::Bool, "Eliminate variables by resolution")
            .absent("0")
            .underCnf("1")
            .shown(10, "Apply resolution")
            .applies(setsBit(PO::RESOLUTION)),
        Row(G::Preprocessor, "univ_expand", K::Bool, "Eliminate variables by universal expansion")
            .absent("0")
            .shown(12, "Universal expansion")
            .applies(setsBit(PO::UNIVERSAL_EXPANSION)),
        Row(G::Preprocessor, "gate", K::Bool, "Use gate detection")
            .absent("1")
            .underCnf("0")
            .shown(11, "Gate detection")
            .applies(setsBit(PO::GATE_DETECTION)),
        Row(G::Preprocessor, "no-deps", K::Flag, "Do not modify dependencies in the preprocessor")
            .applies([](const OptionValue& value, const OptionValues&, OptionTarget& target) {
                // Inverted like "quiet": dependencies may be modified unless "no-deps" is on.
                target.solver.setOption(PO::MODIFY_DEPENDENCIES, !value.present);
            }),
        Row(G::Preprocessor, "dependency-scheme", K::Unsigned, "Set a specific dependency scheme")
            .declared("0")
            .shown(21, "Dependency scheme", Shown::ChoiceName)
            .choices({{"0", H::TRIVIAL, "TRIVIAL"},
                      {"1", H::STANDARD, "STANDARD"},
                      {"2", H::STRICT_STANDARD, "STRICT_STANDARD"},
                      {"3", H::RP_STANDARD, "RP_STANDARD"},
                      {"4", H::RP_STRICT_STANDARD, "RP_STRICT_STANDARD"},
                      {"5", H::REF_TRIANGLE, "REF_TRIANGLE"},
                      {"6", H::REF_QUADRANGLE, "REF_QUADRANGLE"},
                      {"7", H::RP_REF_TRIANGLE, "RP_REF_TRIANGLE"},
                      {"8", H::RP_REF_QUADRANGLE, "RP_REF_QUADRANGLE"},
                      {"9", H::GATE, "GATE"}},
                     3, "Invalid dependency scheme!")
            .applies([](const OptionValue& value, const OptionValues&, OptionTarget& target) {
                // The enumerator comes from the table, so any value listed in the choices reaches
                // the solver without parsing.
                target.solver.setDependencyScheme(chosen<H::DependencyScheme>(value));
            }),
        Row(G::Preprocessor, "dependency-scheme-option", K::Unsigned, "Set a specific dependency scheme option")
            .declared("0")
            .shown(22, "Dependency scheme option", Shown::ChoiceName)
            .choices({{"0", H::DO_NOTHING, "DO_NOTHING"},
                      {"1", H::REMOVE, "REMOVE"},
                      {"2", H::ADD, "ADD"},
                      {"3", H::DONT_CARE, "DONT_CARE"}},
                     4, "Invalid dependency scheme option!")
            .applies(setDependencySchemeOption),

        Row(G::Filter, "filter", K::Bool, "Use SAT/UNSAT filter")
            .declared("1")
            .shown(4, "Filtering")
            .applies(keeps(&RunOptions::filter)),
        Row(G::Filter, "fast-refutation", K::Unsigned, "Use fast refutation check with given value of k (0=off)")
            .absent("1")
            .shown(14, "Fast refutation (0 = off)", Shown::Text)
            .applies(keeps(&RunOptions::fast_refutation)),
        Row(G::Filter, "fast-verification", K::Bool, "Use fast verification check")
            .absent("0")
            .shown(13, "Fast verification")
            .applies(keeps(&RunOptions::fast_verification)),

        Row(G::Core, "solve", K::Bool, "Solve the formula")
            .declared("1")
            .shown(5, "Solving")
            .applies(keeps(&RunOptions::solve)),
        Row(G::Core, "unitpure", K::Bool, "Use unit/pure detection")
            .absent("1")
            .shown(15, "Unit/pure detection in the core")
            .applies(setsBit(CO::UNIT_PURE)),
        Row(G::Core, "puresyntactic", K::Bool, "Use syntactic checks for unit and pure literals")
            .absent("1")
            .shown(16, "Unit/pure detection syntactically")
            .applies(setsBit(CO::PURE_SYNTACTIC)),
        Row(G::Core, "force-external-qbf", K::Flag, "Solve all QBF subproblems using external QBF solver")
            .shown(19, "Use external QBF solver")
            .applies(setsBit(CO::FORCE_EXTERNAL_QBF)),
        Row(G::Core, "external-qbf", K::Text, "Solve QBF subproblems using an external solver")
            .absent("(none)")
            .shown(20, "External QBF command", Shown::Text)
            .applies(useExternalQbf),
        // The option values are not the enumerators' values.
        Row(G::Core, "quantorder", K::Unsigned, "Set a specific quantification order heuristic")
            .declared("4")
            .shown(17, "Quantification order", Shown::ChoiceName)
            .choices({{"0", H::SORT_BY_DEP_LIST, "SORT_BY_DEP_LIST"},
                      {"1", H::RANDOM, "RANDOM"},
                      {"2", H::CYCLE_ELIM_HEUR, "CYCLE_ELIM_HEUR"},
                      {"3", H::NAIVE, "NAIVE"},
                      {"4", H::CYCLE_ELIM_EXACT, "CYCLE_ELIM_EXACT"}},
                     2, "Invalid variable order!")
            .applies([](const OptionValue& value, const OptionValues&, OptionTarget& target) {
                // With the declared default "4", a run that gives nothing uses `CYCLE_ELIM_EXACT`.
                target.solver.setQuantOrder(chosen<H::QuantOrder>(value));
            }),
        Row(G::Core, "writeqbf", K::Flag, "Write the resulting QBF formula to a file"),
        // VAR_COST cannot be selected.
        Row(G::Core, "elim", K::Text, "Sets the elimination method (var|deplp|depcost|depexact)")
            .absent("var")
            .shown(18, "Elimination method", Shown::ChoiceName)
            .choices({{"var", H::VAR_NUM, "VAR_NUM"},
                      {"deplp", H::DEP_LP, "DEP_LP"},
                      {"depcost", H::DEP_COST, "DEP_COST"},
                      {"depexact", H::DEP_EXACT, "DEP_EXACT"}},
                     1, "Invalid elimination method. Use 'var' or 'depexact' or 'deplp' or 'depcost'.")
            .applies([](const OptionValue& value, const OptionValues&, OptionTarget& target) {
                // "elim" is Text, so its choices match literally: "Var" or " var" fails with the
                // row's error.
                target.solver.setElimMethod(chosen<H::ElimMethod>(value));
            }),
        Row(G::Core, "depelimscript", K::Text, "Path to the script for dependency elimination")
            .declared(shippedDepElimScript())
            .applies([](const OptionValue& value, const OptionValues&, OptionTarget& target) {
                // The declared default is computed while the table is built. It therefore depends
                // on where the executable lies and appears in the usage text.
                target.solver.setDepElimScript(value.text);
            }),
        Row(G::Core, "skolem", K::Text, "Compute Skolem functions and store them in the given file")
            .absent("(none)")
            .shown(23, "Skolem functions", Shown::Given)
            .shown(25, "Skolem file", Shown::Text)
            .applies(computeSkolemFunctions),
        Row(G::Core, "skolem-interpol", K::Bool, "Optimize Skolem functions using interpolation")
            .absent("1")
            .shown(24, "Use interpolation to optimize Skolem functions")
            .applies(setsBit(CO::SKOLEM_INTERPOLATION)),
        Row(G::Core, "skolem-factor", K::Bool, "Optimize Skolem functions by factoring")
            .absent("0")
            .applies(setsBit(CO::SKOLEM_FACTORING)),
        Row(G::Core, "abc", K::Text, "Use ABC for Skolem function minimization")
            .absent("")
            .applies(keeps(&RunOptions::abc)),

        Row(G::Invisible, "file", K::Text, "Input file")
            .absent("")
            .positional()
            .shown(1, "Benchmark", Shown::Text)
            .applies(keeps(&RunOptions::input_file)),
    };
}

}  // namespace

const std::vector<Option>& optionTable()
{
    // A static local, built once on the first call. `OptionValue::choice` points into this table's
    // lists, which stay put because the table is never changed afterwards.
    static const std::vector<Option> table = buildTable();
    return table;
}

std::size_t optionRow(const std::string& name)
{
    const std::vector<Option>& table = optionTable();
    // A linear scan that stops at the first row with this long name.
    std::size_t row = 0;
    while (row < table.size() && table[row].name != name) ++row;
    // For an unknown name the loop runs off the end and returns `table.size()`. `readConfigFile`
    // indexes with this only for registered keys.
    return row;
}

const OptionValue& OptionValues::operator[](const std::string& name) const
{
    const std::size_t row = optionRow(name);
    // `by_row` holds one value per row, so an unknown name yields the table size and fails here.
    CORVEL_ASSERT_MSG(row < by_row.size(), "no such option");
    return by_row[row];
}
