// The preprocessing bridge: the solver's formula goes through the clause-level
// preprocessor, its techniques run in a fixed order to a fixed point, and the
// simplified formula comes back (or the verdict the preprocessor found).
#include "core/henkinsolver.hpp"

#include "base/assertion.hpp"
#include "core/skolem.hpp"
#include "process/errors.hpp"

#include <instance.hpp>

#include <iostream>

namespace {

// Stops the stopwatch on every way out of the bridge.
class RunningStopwatch {
public:
    // Starts the stopwatch when constructed and stops it when destroyed, so a verdict thrown out
    // of the passes still stops the timer. Copying is deleted because a copy would stop the same
    // watch twice.
    explicit RunningStopwatch(Stopwatch& watch) : _watch(watch) { _watch.start(); }
    ~RunningStopwatch() { _watch.stop(); }
    RunningStopwatch(const RunningStopwatch&) = delete;
    RunningStopwatch& operator=(const RunningStopwatch&) = delete;

private:
    Stopwatch& _watch;
};

// Prints the instance's success counters to standard output, not to notices().
void printStatistics(const qbf::Instance& instance, Henkinsolver::DependencySchemeOption scheme_option)
{
    std::cout << "[RURIZU] Eliminated " << instance.success_merge_gates << " equivalent gates\n"
              << "[RURIZU] Eliminated " << instance.success_equivalence_reduction << " equivalent variables\n"
              << "[RURIZU] Eliminated " << instance.success_equivalences_by_sat << " equivalent variables by SAT\n"
              << "[RURIZU] Eliminated " << instance.success_find_constants_by_sat << " constant variables by SAT\n"
              << "[RURIZU] Eliminated " << instance.success_unit_propagation << " unit literals\n"
              << "[RURIZU] Eliminated " << instance.success_monotone << " pure literals\n"
              << "[RURIZU] Eliminated " << instance.success_for_all_reduction << " literals by forall reduction\n"
              << "[RURIZU] Eliminated " << instance.success_transitive_contradictions
              << " transitively contradicting literals\n"
              << "[RURIZU] Eliminated " << instance.success_binary_contradictions
              << " binary contradicting literals\n"
              << "[RURIZU] Eliminated " << instance.success_implication_chains << " implication chains\n"
              << "[RURIZU] Eliminated " << instance.success_resolution << " variables by resolution\n"
              << "[RURIZU] Eliminated " << instance.success_universal_expansion
              << " variables by universal expansion\n"
              << "[RURIZU] Detected " << instance.success_detected_blocked_clauses << " and removed "
              << instance.success_removed_blocked_clauses << " blocked clauses\n"
              << "[RURIZU] Removed " << instance.success_remove_duplicates << " duplicate clauses\n"
              << "[RURIZU] Removed " << instance.success_reduced_dependencies << " dependencies\n"
              << "[RURIZU] Removed " << instance.success_blocked_literals << " blocked literals\n"
              << "[RURIZU] Success of binarySubsumption(): " << instance.success_binary_subsumption << '\n'
              << "[RURIZU] Success of subsumption(): " << instance.success_subsumption << '\n'
              << "[RURIZU] Success of selfSubsumption(): " << instance.success_self_subsumption << '\n'
              << "[RURIZU] Success of findSimilarClauses(): " << instance.success_similar_clauses << '\n'
              << "[RURIZU] Success of dependency schemes: ";
    // Only REMOVE and ADD name a count. With DO_NOTHING or DONT_CARE the scheme line is left
    // blank.
    if (scheme_option == Henkinsolver::REMOVE)
        std::cout << "Removed " << instance.success_scheme_removed_dependencies << " dependencies";
    else if (scheme_option == Henkinsolver::ADD)
        std::cout << "Added " << instance.success_scheme_added_dependencies << " dependencies";
    std::cout << '\n'
              << "[RURIZU] Found " << instance.success_and_gates << " AND gates and " << instance.success_xor_gates
              << " XOR gates.\n"
              << "[RURIZU] Shifted " << instance.success_shift_gates << " gate outputs.\n"
              << std::endl;
}

} // namespace

Henkinsolver::SatValue Henkinsolver::preprocess()
{
    using PO = PreprocessorOption;
    using CO = CoreOption;
    // Needs an undecided formula still held as clauses with a consistent prefix.
    CORVEL_ASSERT(solution_status == UNKNOWN);
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(!h_aig_valid);
    RunningStopwatch running(h_preprocess_timer);

    // The instance appends Skolem records straight onto skolem_data and writes its notices to the
    // solver's stream.
    auto instance = std::make_unique<qbf::Instance>();
    instance->skolem_data_ptr = &skolem_data;
    const bool skolem = getOption(CO::SKOLEM_ENABLED);
    const bool verbose = getOption(CO::VERBOSE);
    instance->_notices = &notices();
    const bool resolution = getOption(PO::RESOLUTION);
    const bool blocked = getOption(PO::BLOCKED_CLAUSES);
    const bool modify_dependencies = getOption(PO::MODIFY_DEPENDENCIES);

    std::vector<unsigned> input_universals;
    try {
        // A two-block prefix, all universals then all existentials. The real Henkin dependencies
        // are attached after load through addDependency. The existential block starts with the
        // placeholder 0.
        qbf::Prefix prefix{{qbf::Universal, {}}, {qbf::Existential, {0}}};
        for (unsigned var = 1; var <= maxIndex(); ++var) {
            if (h_deleted[var]) continue;
            if (h_universal[var]) {
                prefix[0].second.push_back(static_cast<int>(var));
                // The input universals are kept so that any the preprocessor removes can be
                // restored as erased universals after the read-back.
                input_universals.push_back(var);
            } else {
                prefix[1].second.push_back(static_cast<int>(var));
            }
        }
        std::vector<std::vector<int>> matrix;
        matrix.reserve(h_clauses.size());
        // Literals are copied unchanged, so the instance uses the solver's encoding; the read-back
        // decodes them with lit >> 1 and lit & 1.
        for (const Clause& clause : h_clauses) matrix.emplace_back(clause.begin(), clause.end());
        instance->load(prefix, matrix);
        // The local copy is released so it holds no memory while the passes run.
        matrix.clear();
        matrix.shrink_to_fit();
        // _depend needs one slot per instance variable before addDependency writes into it.
        instance->_depend.resize(static_cast<std::size_t>(instance->_variables));
        // The placeholder 0 leads the existential block and has no set.
        for (std::size_t i = 1; i < prefix[1].second.size(); ++i) {
            const unsigned e = static_cast<unsigned>(prefix[1].second[i]);
            for (const unsigned u : h_dependencies[e]) instance->addDependency(e, u);
        }

        instance->unitPropagation();
        instance->equivalenceReduction();
        instance->mergeEquivalentGateDefinitions();
        // Gate-defined variables are shifted right once, up front, and only when resolution will
        // run and Skolem functions are off.
        if (!skolem && resolution) instance->shiftGateDefinedVariablesRight();

        // Each technique reports whether it changed the formula, and the loop repeats until a
        // whole round changes nothing. Unit propagation runs between techniques so the next one
        // sees any units just created.
        bool first_pass = true;
        while (true) {
            bool changed = false;
            changed |= instance->unitPropagation();
            changed |= instance->findMonotone();
            changed |= instance->unitPropagation();
            changed |= instance->forAllReduction();
            changed |= instance->unitPropagation();
            changed |= instance->transitiveContradictions();
            changed |= instance->unitPropagation();
            changed |= instance->findBinaryContradictions();
            changed |= instance->unitPropagation();
            changed |= instance->binarySubsumption();
            changed |= instance->subsumption();
            changed |= instance->selfSubsumption();
            // A strengthened clause may leave a unit pending.
            changed |= instance->unitPropagation();
            changed |= instance->findSimilarClauses();
            changed |= instance->unitPropagation();
            changed |= instance->equivalenceReduction();
            // The constant and equivalence searches run only in the first round.
            if (first_pass) {
                changed |= instance->unitPropagation();
                if (getOption(PO::CONSTANTS_BY_SAT)) changed |= instance->findConstantsBySAT(false, 20.0, true);
                if (getOption(PO::EQUIVALENCES_BY_SAT)) changed |= instance->findEquivalencesBySAT();
            }
            changed |= instance->unitPropagation();
            // The solver shifts and reduces dependencies here only while resolution is off.
            if (!resolution && modify_dependencies) {
                changed |= instance->shiftGateDefinedVariables();
                changed |= instance->reduceDependencies();
            }
            // Skolem computation combined with blocked clause elimination stops the program; the
            // check sits inside the loop but fails on the first round.
            if (skolem && blocked)
                fatalError("Blocked clause elimination not (yet) supported during Skolem function computation!");
            // Blocked clauses are searched only after a round that changed something, and removing
            // them does not count as a change.
            if (changed && blocked && instance->detectBlockedClauses(false, false)) instance->removeBlockedClauses();
            if (!skolem && getOption(PO::IMPLICATION_CHAINS)) changed |= instance->findAllImplicationChains();

            first_pass = false;
            if (changed) continue;
            // Once the rounds stop changing anything, resolution gets a turn. If it eliminates
            // something, the loop restarts after a blocked-clause pass that may now also use
            // hidden and covered literals.
            if (!skolem && resolution && instance->selectiveResolution(false, 0.1, true)) {
                if (blocked &&
                    instance->detectBlockedClauses(getOption(PO::HIDDEN_LITERALS), getOption(PO::COVERED_LITERALS)))
                    instance->removeBlockedClauses();
                continue;
            }
            break;
        }

        // The last dependency pass runs whatever the resolution setting.
        if (modify_dependencies) {
            instance->shiftGateDefinedVariables();
            instance->reduceDependencies();
        }
        instance->removeDuplicateClauses();
        instance->trivialChecks();
        if (getOption(CO::APPLY_DEPENDENCY_SCHEME)) applyDependencyScheme(instance);
        // Gate detection comes last, so the gates it finds are taken from the final clauses.
        if (getOption(PO::GATE_DETECTION)) instance->detectGates();
    } catch (const qbf::UNSATException&) {
        solution_status = UNSAT;
        if (verbose) std::cout << "Preprocessor determined unsatisfiability." << std::endl;
    } catch (const qbf::SATException&) {
        solution_status = SAT;
        if (verbose) std::cout << "Preprocessor determined satisfiability." << std::endl;
    }

    // Statistics print even after a verdict, since the instance outlives the try block.
    if (verbose) printStatistics(*instance, h_dependency_scheme_option);
    if (solution_status != UNKNOWN) return solution_status;

    readBackPreprocessed(*instance, input_universals);
    CORVEL_ASSERT(consistency_of_prefix_lists());
    return UNKNOWN;
}

void Henkinsolver::readBackPreprocessed(qbf::Instance& instance, const std::vector<unsigned>& input_universals)
{
    // clear forgets the old formula and starts a new graph manager, so everything rebuilt here
    // gets fresh inputs; the Skolem trail and skolem_max_index survive it.
    clear();
    const auto prefix = instance.getDQBFPrefix();
    // aigs maps each variable to the graph function that stands for it: first its input, later the
    // function of a gate whose output it is.
    std::map<unsigned, pravix::EdgeRef> aigs;
    for (const unsigned univ : prefix.first) {
        CORVEL_ASSERT(univ >= 1);
        addVariableA(univ);
        aigs[univ] = varToEdgeref(univ);
    }
    for (const auto& exist : prefix.second) {
        CORVEL_ASSERT(exist.first >= 1);
        addVariableE(exist.first, exist.second);
        aigs[exist.first] = varToEdgeref(exist.first);
    }
    // An input without a header and without any variable left still needs
    // the tables' placeholder index.
    updateDatastructure(std::max(skolem_max_index, 1u));
    // A universal the preprocessor removed stays an erased universal, so
    // that its Skolem function is its own input.
    for (const unsigned univ : input_universals)
        if (h_deleted[univ]) h_universal[univ] = true;

    // Without gates the matrix stays a clause list and the graph is built later; with gates it is
    // built here.
    if (instance._gates.empty()) {
        for (const std::vector<int>& clause : instance.getClauses()) addClause(Clause(clause.begin(), clause.end()));
        return;
    }
    buildMatrixFromGates(instance, aigs);
}

void Henkinsolver::buildMatrixFromGates(qbf::Instance& instance, std::map<unsigned, pravix::EdgeRef>& aigs)
{
    // Order of the gates: a depth-first search over the edges from each
    // input's variable to the gate's output lists every gate before the gates
    // that define its inputs; the reverse of that list has inputs first.
    int largest = 0;
    // The search covers every gate output and every variable a gate reads, so the arrays below can
    // be indexed by variable number.
    for (const auto& entry : instance._gates) {
        largest = std::max(largest, entry.first);
        for (const int lit : entry.second.inputs) largest = std::max(largest, lit >> 1);
    }
    std::vector<std::vector<int>> successors(static_cast<std::size_t>(largest) + 1);
    for (const auto& entry : instance._gates)
        for (const int lit : entry.second.inputs) successors[static_cast<std::size_t>(lit >> 1)].push_back(entry.first);
    std::vector<int> finished;
    std::vector<bool> visited(successors.size(), false);
    // An explicit stack of (vertex, next successor position) replaces recursion, so long gate
    // chains do not set the depth of nested calls.
    std::vector<std::pair<int, std::size_t>> stack;
    for (int root = 0; root <= largest; ++root) {
        if (visited[root]) continue;
        visited[root] = true;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto& top = stack.back();
            const std::vector<int>& out = successors[static_cast<std::size_t>(top.first)];
            if (top.second < out.size()) {
                const int next = out[top.second++];
                if (!visited[next]) {
                    visited[next] = true;
                    stack.emplace_back(next, 0);
                }
                continue;
            }
            finished.push_back(top.first);
            stack.pop_back();
        }
    }

    if (getOption(CoreOption::SKOLEM_ENABLED)) {
        // Skolem gate records are pushed in finished order, each gate ahead of the gates that
        // define its inputs.
        for (const int vertex : finished) {
            const auto found = instance._gates.find(vertex);
            if (found == instance._gates.end()) continue;
            const qbf::GateDefinition& gate = found->second;
            skolem_data.push_back(std::make_unique<SkolemGate>(
                static_cast<unsigned>(gate.output), static_cast<unsigned>(gate.type), gate.negated,
                std::vector<unsigned>(gate.inputs.begin(), gate.inputs.end())));
        }
    }

    std::vector<pravix::EdgeRef> operands;
    // Walking the list backwards builds each gate after the gates feeding it, so every input is
    // already in aigs.
    for (auto vertex = finished.rbegin(); vertex != finished.rend(); ++vertex) {
        const int gate = *vertex;
        const auto found = instance._gates.find(gate);
        if (found == instance._gates.end()) continue;
        CORVEL_ASSERT(found->first == gate);
        const qbf::GateDefinition& definition = found->second;
        operands.clear();
        for (const int lit : definition.inputs) {
            CORVEL_ASSERT(lit >= 2);
            const auto input_found = aigs.find(static_cast<unsigned>(lit >> 1));
            CORVEL_ASSERT(input_found != aigs.end());
            operands.push_back(input_found->second.notIf((lit & 1) != 0));
        }
        pravix::EdgeRef function;
        // Type 0 is an AND over all inputs; type 1 is a two-input XOR.
        if (definition.type == 0) {
            function = h_aig_obj->And(operands);
        } else {
            CORVEL_ASSERT_MSG(definition.type == 1, "Invalid gate type!");
            CORVEL_ASSERT_MSG(operands.size() == 2, "Only XOR gates with 2 inputs are supported!");
            function = operands[0] ^ operands[1];
        }
        // From here on, the gate's output variable stands for its function, with the gate's
        // negation applied, for both clauses and later gates.
        aigs[static_cast<unsigned>(gate)] = function.notIf(definition.negated);
    }

    std::vector<pravix::EdgeRef> clauses;
    std::vector<pravix::EdgeRef> literals;
    for (const std::vector<int>& clause : instance.getClauses()) {
        literals.clear();
        // Clause literals use the same encoding as gate inputs. at throws on a variable that has
        // no entry.
        for (const int lit : clause) literals.push_back(aigs.at(static_cast<unsigned>(lit >> 1)).notIf((lit & 1) != 0));
        clauses.push_back(h_aig_obj->Or(literals));
    }
    h_aig = h_aig_obj->And(clauses);
    h_aig_valid = true;
    // Every local handle is dropped before the graph is rewritten and reduced, so the graph
    // handles still held are h_aig and the inputs.
    clauses.clear();
    literals.clear();
    operands.clear();
    aigs.clear();
    h_aig_obj->rewrite();
    // FRAIG reduction runs here as an explicit pass with its own time limit, since startManager
    // turned automatic FRAIGing off.
    h_aig_obj->makeFRAIG(30.0);
}
