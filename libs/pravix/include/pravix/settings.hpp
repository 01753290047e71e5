// Tuning switches of the graph library; each field is named after its key.
#pragma once

#include <cstdint>
#include <string>

namespace pravix {

struct Settings {
    enum NodeReplacement : std::int32_t { NODE_REPLACEMENT_NONE = 0, NODE_REPLACEMENT_CONE_SIZE = 1 };
    enum QuantifierScheduling : std::int32_t { SCHEDULING_NONE = 0, SCHEDULING_REMAINING_NODES = 1, SCHEDULING_MIN_DEPTH = 2 };
    enum BddSweeping : std::int32_t { BDD_SWEEPING_NONE = 0, BDD_SWEEPING_COFACTOR = 1 };
    enum RedundancyRemoval : std::int32_t { REDUNDANCY_NONE = 0, REDUNDANCY_QUANTIFICATION = 1 };

    std::int32_t node_replacement = NODE_REPLACEMENT_CONE_SIZE;
    std::int32_t quantifier_scheduling = SCHEDULING_NONE;
    std::int32_t bdd_sweeping = BDD_SWEEPING_NONE;
    bool bdd_sweeping_final_reorder = true;
    bool bdd_sweeping_initialize_order = false;
    std::int32_t redundancy_removal = REDUNDANCY_NONE;
    bool simvector_merging = false;
    double gc_ratio = 0.5;
    std::int32_t sat_reset = 10;
    bool dump_simulation = false;
    bool decomposed_quantification = false;
    bool quantify_use_scheduling = true;
    bool quantify_use_interpolation = true;
    bool quantify_use_dual_interpolation = true;
    double quantify_interpolation_timeout = 5.0;

    // ---- Settings file loader -----------------------------------------------
    // Reads key=value lines naming any of the fields above (enumerations by
    // their lower-case words) and stores them. Progress and notices go to
    // standard output. A missing file, a malformed line, an unknown key or a
    // value that is not exactly one value of the field's type throws
    // ostrel::Exception and changes no setting.
    void load(const std::string& fileName);
};

} // namespace pravix
