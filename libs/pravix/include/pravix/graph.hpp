// `pravix::Graph`: one structurally hashed and-inverter graph, as code outside
// the graph library sees it. Functions are held through `EdgeRef` handles;
// the graph creates variables, combines, substitutes and quantifies functions,
// reduces its own structure, and writes functions as AIGER, clauses or
// diagnostic dumps.
//
// A graph is made by `Graph::create()`. Its one implementation is the
// library's internal `Manager`, which also carries the nodes, tables and
// engines that only the library's own techniques touch.
#pragma once

#include "pravix/edge_ref.hpp"
#include "pravix/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pravix {

class Graph {
public:
    static std::unique_ptr<Graph> create();
    virtual ~Graph() = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // ---- Variables ----------------------------------------------------------
    // Variable indices are dense from 0. A non-empty name must be new; empty
    // names may repeat.
    virtual EdgeRef addVariable(const std::string& name) = 0;
    virtual EdgeRef lookupVariable(const std::string& name) = 0;
    virtual const std::string& variableName(std::size_t index) const = 0;
    virtual bool isVarIndexValid(std::size_t index) const = 0;
    virtual std::size_t variableCount() const = 0;

    // ---- Functions on handles -----------------------------------------------
    // Balanced AND / OR trees; the empty AND is true, the empty OR false.
    virtual EdgeRef And(const std::vector<EdgeRef>& v) = 0;
    virtual EdgeRef Or(const std::vector<EdgeRef>& v) = 0;
    virtual const EdgeRef& constantFalse() const = 0;
    virtual const EdgeRef& constantTrue() const = 0;
    // Every root with variables[i] replaced by replacements[i], simultaneously.
    virtual std::vector<EdgeRef> vectorCompose(const std::vector<EdgeRef>& roots, const std::vector<EdgeRef>& variables,
                                               const std::vector<EdgeRef>& replacements) = 0;
    // Nodes (variables included) and variable indices of the union of the cones.
    virtual std::size_t sharedSize(const std::vector<EdgeRef>& edges) const = 0;
    virtual std::vector<int> sharedSupport(const std::vector<EdgeRef>& edges) const = 0;

    // ---- Quantification -----------------------------------------------------
    // Hybrid quantification of `vars` out of root, in place: BDDs first while
    // they pay off, else one variable per step on the graph. A non-negative
    // timeout comes with a flag; the deadline is checked before each step, and
    // when it has passed the flag is set and root holds the quantification of
    // the variables eliminated so far.
    virtual void bddQuantifyInplace(EdgeRef& root, const std::vector<EdgeRef>& vars, bool existential,
                                    bool ignoredFlag, bool keepOptimising, double timeout, bool* timeoutReached) = 0;
    virtual EdgeRef bddQuantify(const EdgeRef& f, const std::vector<EdgeRef>& vars, bool existential,
                                bool ignoredFlag, double timeout, bool* timeoutReached) = 0;
    // Quantification of the variable with index var in one deep pass.
    virtual EdgeRef quantifyDeep(const EdgeRef& f, int var, bool existential) = 0;
    // Quantification by substitution: the pair (f, g) with exists var . f =
    // f[var := g], g a Craig interpolant found within nodeLimit AND nodes and
    // timeLimit seconds. When a limit stops it, *failed is set (if given) and
    // g is constant false.
    virtual std::pair<EdgeRef, EdgeRef> quantifierEliminationBySubstitution(const EdgeRef& f, const EdgeRef& var,
                                                                            std::size_t nodeLimit, double timeLimit,
                                                                            bool* failed) = 0;
    // Don't-care minimisation: a function that agrees with f wherever the care
    // set holds, found as an interpolant under the same limits and failure
    // report as above.
    virtual EdgeRef dcmin(const EdgeRef& f, const EdgeRef& care, std::size_t nodeLimit, double timeLimit,
                          bool* failed) = 0;

    // ---- Reduction, counts and settings -------------------------------------
    // Rewriting and FRAIG reduction keep every handle's function. A FRAIG
    // timeout of 0 or below means no limit; fraigTimedOut tells whether the
    // last pass stopped at its limit.
    virtual void rewrite() = 0;
    virtual void makeFRAIG(double timeout) = 0;
    virtual bool fraigTimedOut() const = 0;
    virtual void garbageCollect() = 0;
    // Automatic FRAIGing merges every new node with an equivalent one at
    // creation and needs simulation vectors, so vector creation cannot be
    // switched off while it is on.
    virtual bool automaticFRAIGing() const = 0;
    virtual void toggleAutomaticFRAIGing(bool on) = 0;
    virtual bool simCreation() const = 0;
    virtual void toggleSimCreation(bool on) = 0;
    // Live nodes (variables included), dead nodes not yet collected, nodes not
    // yet checked for equivalents, and dead nodes revived so far.
    virtual std::uint64_t nodeCount() const = 0;
    virtual std::uint64_t deadNodeCount() const = 0;
    virtual std::uint64_t unreducedCount() const = 0;
    virtual std::uint64_t reclaimedCount() const = 0;
    virtual Settings& settings() = 0;
    virtual const Settings& settings() const = 0;
    virtual int verbosity() const = 0;
    virtual void setVerbosity(int v) = 0;

    // ---- AIGER writers ------------------------------------------------------
    // Combinational AIGER only. The chosen-output forms need at least one
    // output and one name per output. Every writer flushes at its end and
    // answers whether the stream took everything (false after a failed write,
    // e.g. a full disk or a closed stream); the graph is left unchanged.
    enum AIGERMode { AIGER_ASCIIMode };
    virtual bool exportAIGER(std::ostream& out, const std::vector<EdgeRef>& outputs,
                             const std::vector<std::string>& outputNames, bool ascii) = 0;
    // Outputs: every live handle slot, named root0, root1, ...
    virtual bool exportAIGER(std::ostream& out) = 0;
    // The whole graph, every variable an input, no outputs.
    virtual bool exportAIGER(std::ostream& out, AIGERMode mode) = 0;

    // ---- Graph to clauses ---------------------------------------------------
    // Tseitin clauses of root's cone, literals 2v (+1 negative). cnfMap gives
    // the variable of every graph input in the cone (and of any other
    // non-constant function that should keep its variable); fresh variables
    // for AND nodes are numbered upward from nextFreeIndex, which ends one past
    // the last of them, and with addGatesToMap each is entered into cnfMap.
    // rootLiteral stands for root. A constant root has no literal: constant
    // false gives one empty clause and rootLiteral 0, constant true no clause
    // and rootLiteral 1.
    virtual std::vector<std::vector<unsigned>> createCNF(const EdgeRef& root, std::map<unsigned, EdgeRef>& cnfMap,
                                                         unsigned& rootLiteral, unsigned& nextFreeIndex,
                                                         bool addGatesToMap) const = 0;
    // The same encoding numbering every node of the cone itself, 1, 2, ... in
    // the order they get their literals; a variable root is its own literal.
    virtual std::vector<std::vector<int>> createCNF(const EdgeRef& root, int& rootLiteral) const = 0;

    // ---- Diagnostic graph dumps ---------------------------------------------
    // Text forms for outside viewers; nodes are named by their addresses (the
    // constant by 0). Roots are the live handles, or the given ones.
    virtual void exportBLIF(std::ostream& out) = 0;
    virtual void exportDot(std::ostream& out, bool withIndex) = 0;
    virtual void exportDot(std::ostream& out, const std::vector<EdgeRef>& roots, bool withIndex) = 0;
    virtual void exportDot(std::ostream& out, const EdgeRef& root, bool withIndex) = 0;
    virtual void exportGraphML(std::ostream& out, const std::vector<EdgeRef>& roots) = 0;
    virtual void exportGML(std::ostream& out, const std::vector<EdgeRef>& roots) = 0;
    // Both need simulation vectors.
    virtual void exportSimulation(std::ostream& out) = 0;
    virtual void exportSeparationMatrix(std::ostream& out, int patterns) = 0;

    // ---- Diagnostics --------------------------------------------------------
    // The graph's counts, the process-wide statistics and the reduction
    // engines' statistics.
    virtual void printStatistics(std::ostream& os) = 0;
    // Full consistency checks; a failure ends the process.
    virtual void checkIntegrity() = 0;
    virtual void checkNodesList() = 0;

protected:
    Graph() = default;
};

} // namespace pravix
