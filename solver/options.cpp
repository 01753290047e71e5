/*
 * Turns the command line and an optional configuration file into solver settings plus a RunOptions
 * record for the run driver. handleOptions declares the option groups, parses the command line,
 * then merges the named configuration file beneath it, and reads every value through OptionValues,
 * which falls back to a per-call value when an option was neither given nor declared with a
 * default. Settings the solver owns go into the Henkinsolver through its setters; numeric codes
 * are range-checked before they become solver enumerators. Unless quiet is given, a banner and a
 * [CONFIG] block report the result, with several entries read back from the solver.
 */
#include "options.hpp"

#include "qbfsolver.hpp"

#include "errors.hpp"
#include "henkinsolver.hpp"
#include "timelimit.hpp"

#include <boost/program_options.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sys/stat.h>

namespace po = boost::program_options;

namespace {

// An unsigned 32-bit option value. The library's own conversion accepts "-1"
// and wraps it around to 4294967295; here a sign or anything but decimal
// digits is refused, as is a value beyond 32 bits.
struct Unsigned32 {
    // Filled only by validate below; the zero is never seen as an option value.
    unsigned value = 0;
};

// Found by the library through argument-dependent lookup because of the Unsigned32* tag, so every
// unsignedValue() option is parsed here rather than by the built-in unsigned conversion.
void validate(boost::any& result, const std::vector<std::string>& values, Unsigned32*, int)
{
    // Throws when the option already holds a value, so "--timeout 5 --timeout 6" is refused
    // instead of keeping one silently.
    po::validators::check_first_occurrence(result);
    const std::string& text = po::validators::get_single_string(values);
    unsigned long long value = 0;
    // An empty text has no digits, and without this check the loop would leave it as 0.
    if (text.empty()) throw po::invalid_option_value(text);
    for (const char c : text) {
        if (c < '0' || c > '9') throw po::invalid_option_value(text);
        // Accumulated in 64 bits so that the check below sees the overflow before it can wrap.
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so the value never exceeds 4294967295*10+9 and the 64-bit sum
        // cannot wrap. For "4294967296" the last digit gives 4294967296, which is over the limit
        // and refused.
        if (value > std::numeric_limits<unsigned>::max()) throw po::invalid_option_value(text);
    }
    result = Unsigned32{static_cast<unsigned>(value)};
}

po::typed_value<Unsigned32>* unsignedValue() { return po::value<Unsigned32>(); }

po::typed_value<Unsigned32>* unsignedValue(unsigned default_value)
{
    // The second argument is the text shown for the default in the help output, since Unsigned32
    // cannot be printed by the library.
    return po::value<Unsigned32>()->default_value(Unsigned32{default_value}, std::to_string(default_value));
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// The shipped script of the checkout the program was built in: build/corvel
// finds tools/dep-elim.py from any working directory. Relative to the
// working directory, as the solver's own default, when the program's path
// cannot be read.
std::string defaultDepElimScript(const std::string& fallback)
{
    std::error_code error;
    // /proc/self/exe is Linux-specific. Reading it fails elsewhere or when the link is unreadable,
    // and the fallback then applies.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fallback;
    // Two levels up from the binary: /opt/c/build/corvel gives /opt/c/tools/dep-elim.py.
    return (program.parent_path().parent_path() / "tools" / "dep-elim.py").string();
}

const char* nameOf(Henkinsolver::QuantOrder order)
{
    switch (order) {
    case Henkinsolver::NAIVE: return "NAIVE";
    case Henkinsolver::SORT_BY_DEP_LIST: return "SORT_BY_DEP_LIST";
    case Henkinsolver::RANDOM: return "RANDOM";
    case Henkinsolver::CYCLE_ELIM_HEUR: return "CYCLE_ELIM_HEUR";
    case Henkinsolver::CYCLE_ELIM_EXACT: return "CYCLE_ELIM_EXACT";
    }
    // Reached only for a value outside the listed enumerators; the switch returns for all five
    // named ones.
    return "?";
}

const char* nameOf(Henkinsolver::ElimMethod method)
{
    switch (method) {
    case Henkinsolver::DEP_EXACT: return "DEP_EXACT";
    case Henkinsolver::DEP_LP: return "DEP_LP";
    case Henkinsolver::DEP_COST: return "DEP_COST";
    case Henkinsolver::VAR_COST: return "VAR_COST";
    case Henkinsolver::VAR_NUM: return "VAR_NUM";
    }
    return "?";
}

const char* nameOf(Henkinsolver::DependencyScheme scheme)
{
    static const char* const names[] = {"TRIVIAL",        "STANDARD",          "STRICT_STANDARD",
                                        "RP_STANDARD",    "RP_STRICT_STANDARD", "REF_TRIANGLE",
                                        "REF_QUADRANGLE", "RP_REF_TRIANGLE",    "RP_REF_QUADRANGLE",
                                        "GATE"};
    // The array is indexed by the enumerator's integer value. handleOptions admits only codes 0 to
    // 9, which matches the ten names; anything else prints "?".
    const auto index = static_cast<unsigned>(scheme);
    return index < sizeof names / sizeof names[0] ? names[index] : "?";
}

const char* nameOf(Henkinsolver::DependencySchemeOption option)
{
    switch (option) {
    case Henkinsolver::DO_NOTHING: return "DO_NOTHING";
    case Henkinsolver::REMOVE: return "REMOVE";
    case Henkinsolver::ADD: return "ADD";
    case Henkinsolver::DONT_CARE: return "DONT_CARE";
    }
    return "?";
}

// A read-only view of the parsed map. It holds a reference, so it must not outlive the
// variables_map it was built from.
class OptionValues {
public:
    explicit OptionValues(const po::variables_map& map) : vm(map) {}

    // Options with a declared default count as given even when the user never named them, because
    // the library stores defaults in the map.
    bool given(const char* name) const { return vm.count(name) != 0; }

    // The stored value (given or declared default), else the value for absence.
    bool flag(const char* name, bool absent) const { return given(name) ? vm[name].as<bool>() : absent; }
    // Only valid for options declared through unsignedValue, since any_cast to Unsigned32 throws
    // for other types.
    unsigned number(const char* name, unsigned absent) const
    {
        return given(name) ? vm[name].as<Unsigned32>().value : absent;
    }
    std::string text(const char* name, const std::string& absent) const
    {
        return given(name) ? vm[name].as<std::string>() : absent;
    }

private:
    const po::variables_map& vm;
};

// Reads the configuration file the user named into vm: values from the
// command line stay, the file's values replace declared defaults. A file that
// cannot be read is an error, since the user asked for it. Keys the program
// does not know are ignored, as are "help" and "config", each with a warning:
// a typo such as "timout" must not pass unnoticed.
void readConfigFile(const std::string& name, const po::options_description& all, po::variables_map& vm)
{
    // Used for both the stat check and the stream check, so the user sees one message for any file
    // that cannot be opened.
    const std::string cannot_open = "Could not open configuration file '" + name + "'!";
    // A directory opens as a stream, and reading it fails only later.
    struct stat info {};
    // A missing file and a directory both stop the run here, before parsing starts.
    if (stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) fatalError(cannot_open);
    std::ifstream file(name);
    if (!file) fatalError(cannot_open);
    try {
        // The true argument lets unknown keys through as unregistered entries, so the loop below
        // can warn about them instead of the parser rejecting the whole file.
        po::parsed_options parsed = po::parse_config_file(file, all, true);
        std::vector<po::option> used;
        for (po::option& option : parsed.options) {
            if (option.unregistered)
                std::cerr << "[WARNING] Unknown key '" << option.string_key << "' in configuration file '" << name
                          << "' is ignored" << std::endl;
            else if (option.string_key == "help" || option.string_key == "config")
                std::cerr << "[WARNING] Key '" << option.string_key << "' in configuration file '" << name
                          << "' is ignored: it works only on the command line" << std::endl;
            else
                used.push_back(std::move(option));
        }
        // Only the kept entries reach store.
        parsed.options = std::move(used);
        // The library's store keeps values already in the map unless they are defaults, which is
        // why command line values win over the file.
        po::store(parsed, vm);
        po::notify(vm);
    } catch (const po::error& e) {
        fatalError("Invalid configuration file '" + name + "': " + e.what());
    } catch (const std::ios_base::failure&) {
        fatalError("Could not read configuration file '" + name + "'!");
    }
}

}  // namespace

// Any fatalError here ends the process, so on return the solver is fully configured. A RunOptions
// with usage_shown set means nothing else was set.
RunOptions handleOptions(int argc, char** argv, Henkinsolver& solver)
{
    using PO = Henkinsolver::PreprocessorOption;
    using CO = Henkinsolver::CoreOption;

    po::options_description general("General options");
    // The time limit is shared by the CPU timeout and the external QBF solver factory.
    general.add_options()
        ("help,h", "Show available options")
        ("config,c", po::value<std::string>(), "Configuration file")
        ("quiet,q", "Suppress all status outputs")
        ("outfile", po::value<std::string>(), "Write formula into file after preprocessing")
        ("timeout", unsignedValue(), "Set time limit in seconds (0 = none)");

    po::options_description preprocessor("Preprocessor options");
    // Switches without a default fall back to values computed after parsing, some of which depend
    // on --cnf.
    preprocessor.add_options()
        ("preprocess", po::value<bool>()->default_value(true), "Enable/disable the preprocessor")
        ("cnf", po::value<bool>()->default_value(false), "Do CNF-based preprocessing")
        ("bce", po::value<bool>(), "Use blocked clause elimination during preprocessing")
        ("hidden", po::value<bool>(), "Add hidden literals before BCE")
        ("covered", po::value<bool>(), "Add covered literals before BCE")
        ("ic", po::value<bool>(), "Eliminate implication chains")
        ("resolution", po::value<bool>(), "Eliminate variables by resolution")
        ("univ_expand", po::value<bool>(), "Eliminate variables by universal expansion")
        ("gate", po::value<bool>(), "Use gate detection")
        ("no-deps", "Do not modify dependencies in the preprocessor")
        ("dependency-scheme", unsignedValue(0), "Set a specific dependency scheme")
        ("dependency-scheme-option", unsignedValue(0), "Set a specific dependency scheme option");

    po::options_description filter("Filter options");
    // fast-refutation has no declared default; it becomes 1 when absent.
    filter.add_options()
        ("filter", po::value<bool>()->default_value(true), "Use SAT/UNSAT filter")
        ("fast-refutation", unsignedValue(), "Use fast refutation check with given value of k (0=off)")
        ("fast-verification", po::value<bool>(), "Use fast verification check");

    po::options_description core("Core options");
    // depelimscript's default is resolved at declaration time from the program's location, with
    // the solver's current script as the fallback.
    core.add_options()
        ("solve", po::value<bool>()->default_value(true), "Solve the formula")
        ("unitpure", po::value<bool>(), "Use unit/pure detection")
        ("puresyntactic", po::value<bool>(), "Use syntactic checks for unit and pure literals")
        ("force-external-qbf", "Solve all QBF subproblems using external QBF solver")
        ("external-qbf", po::value<std::string>(), "Solve QBF subproblems using an external solver")
        ("quantorder", unsignedValue(4), "Set a specific quantification order heuristic")
        ("writeqbf", "Write the resulting QBF formula to a file")
        ("elim", po::value<std::string>(), "Sets the elimination method (var|deplp|depcost|depexact)")
        ("depelimscript", po::value<std::string>()->default_value(defaultDepElimScript(solver.getDepElimScript())),
         "Path to the script for dependency elimination")
        ("skolem", po::value<std::string>(), "Compute Skolem functions and store them in the given file")
        ("skolem-interpol", po::value<bool>(), "Optimize Skolem functions using interpolation")
        ("skolem-factor", po::value<bool>(), "Optimize Skolem functions by factoring")
        ("abc", po::value<std::string>(), "Use ABC for Skolem function minimization");

    po::options_description invisible("Invisible options");
    invisible.add_options()("file", po::value<std::string>(), "Input file");

    po::options_description all("All options");
    all.add(general).add(preprocessor).add(filter).add(core).add(invisible);
    po::positional_options_description positional;
    // Exactly one bare argument is taken as the input file; the library rejects a second one.
    positional.add("file", 1);

    po::variables_map vm;
    try {
        // Parsing errors such as unknown options, bad numbers or repeated values all end up in the
        // single catch below.
        po::store(po::command_line_parser(argc, argv).options(all).positional(positional).run(), vm);
        po::notify(vm);
    } catch (const po::error& e) {
        fatalError(std::string("Invalid command line: ") + e.what());
    }

    // Read only after the command line is stored, because the merge rule depends on the command
    // line values already being present.
    if (vm.count("config")) readConfigFile(vm["config"].as<std::string>(), all, vm);

    const OptionValues values(vm);
    const bool quiet = values.given("quiet");
    if (!quiet) {
        std::cout << "This is Corvel, compiled on " << __DATE__ << " at " << __TIME__ << "\n\n"
                  << "[WARNING] Corvel is running in debug mode!\n";
    }

    RunOptions run;
    // Running without any arguments shows the usage as well. The banner, unless suppressed, has
    // already been printed.
    if (values.given("help") || argc == 1) {
        std::cout << "Call with\n  " << argv[0] << " [options] <input file>\n\n"
                  << general << "\n" << preprocessor << "\n" << filter << "\n" << core << "\n";
        std::cout.flush();
        run.usage_shown = true;
        return run;
    }

    // --cnf changes the values of the preprocessing options that were not given.
    const bool cnf = values.flag("cnf", false);
    // Each flag takes the user's value if given, otherwise the value shown. For example, --cnf=1
    // alone makes bce and resolution true and gate false; without --cnf those three are false,
    // false and true.
    const bool hidden = values.flag("hidden", true);
    const bool covered = values.flag("covered", true);
    const bool bce = values.flag("bce", cnf);
    const bool resolution = values.flag("resolution", cnf);
    const bool gate = values.flag("gate", !cnf);
    const bool ic = values.flag("ic", true);

    const bool force_external_qbf = values.given("force-external-qbf");
    run.external_qbf_given = values.given("external-qbf");
    run.external_qbf = values.text("external-qbf", "(none)");
    // The factory receives the same time limit as the CPU timeout, 0 when none is given.
    if (run.external_qbf_given)
        solver.setQBFSolverFactory(
            std::make_unique<CommandLineSolverFactory>(run.external_qbf, values.number("timeout", 0)));
    // Because depelimscript has a default, this always takes the map's value; the solver's own
    // script is only a formal fallback.
    solver.setDepElimScript(values.text("depelimscript", solver.getDepElimScript()));

    solver.setOption(PO::BLOCKED_CLAUSES, bce);
    solver.setOption(PO::COVERED_LITERALS, covered);
    solver.setOption(PO::HIDDEN_LITERALS, hidden);
    solver.setOption(PO::IMPLICATION_CHAINS, ic);
    solver.setOption(PO::RESOLUTION, resolution);
    solver.setOption(PO::GATE_DETECTION, gate);
    solver.setOption(PO::UNIVERSAL_EXPANSION, values.flag("univ_expand", false));
    // Without --no-deps the solver keeps whatever MODIFY_DEPENDENCIES setting it already has.
    if (values.given("no-deps")) solver.setOption(PO::MODIFY_DEPENDENCIES, false);

    run.skolem_given = values.given("skolem");
    run.skolem_file = values.text("skolem", "(none)");
    // Skolem functions are enabled exactly when a file is given. This must precede the dependency
    // scheme check, which reads this option back.
    solver.setOption(CO::SKOLEM_ENABLED, run.skolem_given);
    solver.setOption(CO::SKOLEM_INTERPOLATION, values.flag("skolem-interpol", true));
    solver.setOption(CO::SKOLEM_FACTORING, values.flag("skolem-factor", false));

    const unsigned timeout = values.number("timeout", 0);
    run.timeout = timeout;
    // A limit of 0 arms nothing; a failure to arm is only a warning, and the run continues without
    // a limit.
    if (timeout != 0 && !setCpuTimeout(timeoutHandler, static_cast<double>(timeout))) {
        std::cout << "[WARNING] Establishing a timeout was not possible!" << std::endl;
    }

    // Without --elim the solver keeps its current elimination method.
    if (values.given("elim")) {
        const std::string method = values.text("elim", "");
        if (method == "var")
            solver.setElimMethod(Henkinsolver::VAR_NUM);
        else if (method == "deplp")
            solver.setElimMethod(Henkinsolver::DEP_LP);
        else if (method == "depcost")
            solver.setElimMethod(Henkinsolver::DEP_COST);
        else if (method == "depexact")
            solver.setElimMethod(Henkinsolver::DEP_EXACT);
        else
            fatalError("Invalid elimination method. Use 'var' or 'depexact' or 'deplp' or 'depcost'.", std::cout);
    }

    // The option values are not the enumerators' values.
    static const Henkinsolver::QuantOrder orders[] = {Henkinsolver::SORT_BY_DEP_LIST, Henkinsolver::RANDOM,
                                                      Henkinsolver::CYCLE_ELIM_HEUR, Henkinsolver::NAIVE,
                                                      Henkinsolver::CYCLE_ELIM_EXACT};
    // Maps codes to orders: 0 SORT_BY_DEP_LIST, 1 RANDOM, 2 CYCLE_ELIM_HEUR, 3 NAIVE, 4
    // CYCLE_ELIM_EXACT. The default of 4 therefore selects CYCLE_ELIM_EXACT.
    const unsigned order = values.number("quantorder", 4);
    // Checked before indexing orders, whose five entries take codes 0 to 4.
    if (order > 4) fatalError("Invalid variable order!");
    solver.setQuantOrder(orders[order]);

    const unsigned scheme = values.number("dependency-scheme", 0);
    // Codes 0 to 9 are passed straight through as the enumerator's integer value.
    if (scheme > 9) fatalError("Invalid dependency scheme!");
    solver.setDependencyScheme(static_cast<Henkinsolver::DependencyScheme>(scheme));

    const unsigned scheme_option = values.number("dependency-scheme-option", 0);
    if (scheme_option > 3) fatalError("Invalid dependency scheme option!");
    solver.setDependencySchemeOption(static_cast<Henkinsolver::DependencySchemeOption>(scheme_option));
    // Codes 2 and 3 together with a Skolem file are refused, after the solver has already taken
    // the option.
    if (scheme_option >= 2 && solver.getOption(CO::SKOLEM_ENABLED))
        fatalError("Skolem functions and adding dependencies is incompatible.", std::cout);

    solver.setOption(CO::UNIT_PURE, values.flag("unitpure", true));
    solver.setOption(CO::PURE_SYNTACTIC, values.flag("puresyntactic", true));
    // The same quiet flag that suppresses the banner and the [CONFIG] block also turns off the
    // solver's verbose output.
    solver.setOption(CO::VERBOSE, !quiet);
    solver.setOption(CO::FORCE_EXTERNAL_QBF, force_external_qbf);

    // An empty input file name is possible when only options are given; the driver receives it as
    // it stands.
    run.input_file = values.text("file", "");
    run.outfile = values.text("outfile", "");
    run.preprocess = values.flag("preprocess", true);
    run.filter = values.flag("filter", true);
    // Absent means 1, so fast refutation is on unless 0 is passed explicitly.
    run.fast_refutation = values.number("fast-refutation", 1);
    run.fast_verification = values.flag("fast-verification", false);
    run.solve = values.flag("solve", true);
    run.abc = values.text("abc", "");

    if (!quiet) {
        std::cout << "[CONFIG] Benchmark: " << run.input_file << '\n'
                  << "[CONFIG] Time limit (0 = none): " << timeout << '\n'
                  << "[CONFIG] Preprocessing: " << yesNo(run.preprocess) << '\n'
                  << "[CONFIG] Filtering: " << yesNo(run.filter) << '\n'
                  << "[CONFIG] Solving: " << yesNo(run.solve) << '\n'
                  << "[CONFIG] Blocked clause elimination: " << yesNo(bce) << '\n'
                  << "[CONFIG] Add covered literals: " << yesNo(covered) << '\n'
                  << "[CONFIG] Add hidden literals: " << yesNo(hidden) << '\n'
                  << "[CONFIG] Detect implication chains: " << yesNo(ic) << '\n'
                  << "[CONFIG] Apply resolution: " << yesNo(resolution) << '\n'
                  << "[CONFIG] Gate detection: " << yesNo(gate) << '\n'
                  << "[CONFIG] Universal expansion: " << yesNo(values.flag("univ_expand", false)) << '\n'
                  << "[CONFIG] Fast verification: " << yesNo(run.fast_verification) << '\n'
                  << "[CONFIG] Fast refutation (0 = off): " << run.fast_refutation << '\n'
                  << "[CONFIG] Unit/pure detection in the core: " << yesNo(solver.getOption(CO::UNIT_PURE)) << '\n'
                  << "[CONFIG] Unit/pure detection syntactically: " << yesNo(solver.getOption(CO::PURE_SYNTACTIC))
                  << '\n'
                  << "[CONFIG] Quantification order: " << nameOf(solver.getQuantOrder()) << '\n'
                  << "[CONFIG] Elimination method: " << nameOf(solver.getElimMethod()) << '\n'
                  << "[CONFIG] Use external QBF solver: " << yesNo(force_external_qbf) << '\n'
                  << "[CONFIG] External QBF command: " << run.external_qbf << '\n'
                  << "[CONFIG] Dependency scheme: " << nameOf(solver.getDependencyScheme()) << '\n'
                  << "[CONFIG] Dependency scheme option: " << nameOf(solver.getDependencySchemeOption()) << '\n'
                  << "[CONFIG] Skolem functions: " << yesNo(run.skolem_given) << '\n'
                  << "[CONFIG] Use interpolation to optimize Skolem functions: "
                  << yesNo(solver.getOption(CO::SKOLEM_INTERPOLATION)) << '\n'
                  << "[CONFIG] Skolem file: " << run.skolem_file << '\n'
                  << '\n';
    }
    // Flushed even when quiet, so that earlier warnings appear before any output the solver
    // writes.
    std::cout.flush();
    return run;
}
