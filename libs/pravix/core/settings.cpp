// The settings file loader: a configuration map read from the file, its keys
// checked against the fields, then every value converted. The conversions go
// into a copy that replaces the settings only when all of them succeeded, so
// a bad file leaves the settings as they were.
#include "pravix/settings.hpp"

#include "configmap.hpp"

#include <fstream>
#include <iostream>

namespace pravix {

namespace {

using Words = std::map<std::string, std::int32_t>;

const Words nodeReplacementWords{{"none", Settings::NODE_REPLACEMENT_NONE},
                                 {"cone_size", Settings::NODE_REPLACEMENT_CONE_SIZE}};
const Words schedulingWords{{"none", Settings::SCHEDULING_NONE},
                            {"remaining_nodes", Settings::SCHEDULING_REMAINING_NODES},
                            {"min_depth", Settings::SCHEDULING_MIN_DEPTH}};
const Words bddSweepingWords{{"none", Settings::BDD_SWEEPING_NONE}, {"cofactor", Settings::BDD_SWEEPING_COFACTOR}};
const Words redundancyWords{{"none", Settings::REDUNDANCY_NONE},
                            {"quantification", Settings::REDUNDANCY_QUANTIFICATION}};

// One setting: its key and how its value text is stored into a record.
struct Field {
    const char* key;
    void (*store)(Settings&, const ostrel::ConfigMap&, const std::string&);
};

template <std::int32_t Settings::*F, const Words& W>
void storeEnum(Settings& s, const ostrel::ConfigMap& map, const std::string& key) {
    s.*F = ostrel::getEnumValue(map, key, W);
}

template <typename T, T Settings::*F>
void storeValue(Settings& s, const ostrel::ConfigMap& map, const std::string& key) {
    s.*F = ostrel::getValue<T>(map, key);
}

// In the order of the fields, which is the order of conversion.
const Field fields[] = {
    {"node_replacement", storeEnum<&Settings::node_replacement, nodeReplacementWords>},
    {"quantifier_scheduling", storeEnum<&Settings::quantifier_scheduling, schedulingWords>},
    {"bdd_sweeping", storeEnum<&Settings::bdd_sweeping, bddSweepingWords>},
    {"bdd_sweeping_final_reorder", storeValue<bool, &Settings::bdd_sweeping_final_reorder>},
    {"bdd_sweeping_initialize_order", storeValue<bool, &Settings::bdd_sweeping_initialize_order>},
    {"redundancy_removal", storeEnum<&Settings::redundancy_removal, redundancyWords>},
    {"simvector_merging", storeValue<bool, &Settings::simvector_merging>},
    {"gc_ratio", storeValue<double, &Settings::gc_ratio>},
    {"sat_reset", storeValue<std::int32_t, &Settings::sat_reset>},
    {"dump_simulation", storeValue<bool, &Settings::dump_simulation>},
    {"decomposed_quantification", storeValue<bool, &Settings::decomposed_quantification>},
    {"quantify_use_scheduling", storeValue<bool, &Settings::quantify_use_scheduling>},
    {"quantify_use_interpolation", storeValue<bool, &Settings::quantify_use_interpolation>},
    {"quantify_use_dual_interpolation", storeValue<bool, &Settings::quantify_use_dual_interpolation>},
    {"quantify_interpolation_timeout", storeValue<double, &Settings::quantify_interpolation_timeout>},
};

} // namespace

void Settings::load(const std::string& fileName) {
    std::ifstream in(fileName);
    if (!in.is_open()) {
        std::cout << "config file not found: " << fileName << std::endl;
        throw ostrel::Exception() << "ERROR: config file not found: " << fileName;
    }
    std::cout << "loading config file \"" << fileName << "\"" << std::endl;

    ostrel::ConfigMap map;
    ostrel::readMap(map, in);
    if (in.bad())
        throw ostrel::Exception() << "ERROR: reading config file \"" << fileName << "\" failed";
    ostrel::writeMap(map, std::cout);

    ostrel::KeySet keys;
    for (const Field& f : fields)
        keys.insert(f.key);
    if (!ostrel::allKeysAreValid(map, keys)) {
        ostrel::Exception invalid;
        invalid << "ERROR: the specified config file \"" << fileName << "\" contains invalid keys!";
        std::cout << invalid.what() << std::endl;
        throw invalid;
    }

    Settings updated = *this;
    for (const Field& f : fields)
        if (ostrel::hasKey(map, f.key))
            f.store(updated, map, f.key);
    *this = updated;
}

} // namespace pravix
