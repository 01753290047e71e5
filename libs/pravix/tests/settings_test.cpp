// The settings file loader: accepted layouts, every key, and each failure
// with its message, after which no setting has changed.
#include "external_tools.hpp"
#include "pravix/settings.hpp"
#include "exception.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

using pravix::Settings;

namespace {

// Packs all fifteen settings into one tuple so a single EXPECT_EQ compares every field; comparing
// against fieldsOf(Settings()) is how the tests show that nothing changed, so a new setting must
// be added here to be covered by those checks.
auto fieldsOf(const Settings& s) {
    return std::make_tuple(s.node_replacement, s.quantifier_scheduling, s.bdd_sweeping, s.bdd_sweeping_final_reorder,
                           s.bdd_sweeping_initialize_order, s.redundancy_removal, s.simvector_merging, s.gc_ratio,
                           s.sat_reset, s.dump_simulation, s.decomposed_quantification, s.quantify_use_scheduling,
                           s.quantify_use_interpolation, s.quantify_use_dual_interpolation,
                           s.quantify_interpolation_timeout);
}

// Each test gets a fresh temporary directory, a default-constructed Settings and an empty output
// string.
class SettingsFile : public ::testing::Test {
protected:
    // Loads a file with the given text; answers the exception message ("" when
    // none) and leaves the standard output in `output`.
    std::string load(const std::string& text) {
        const std::string name = dir.file("settings.cfg");
        // Binary mode keeps "\r\n" as written, so the loader itself must handle the carriage
        // return; the temporary stream is closed at the end of this statement, before the file is
        // read.
        std::ofstream(name, std::ios::binary) << text;
        return loadFile(name);
    }
    std::string loadFile(const std::string& name) {
        // The exception is caught here rather than left to propagate, so that GetCapturedStdout
        // always runs and ends the capture; only ostrel::Exception is caught.
        testing::internal::CaptureStdout();
        std::string error;
        try {
            settings.load(name);
        } catch (const ostrel::Exception& e) {
            error = e.what();
        }
        output = testing::internal::GetCapturedStdout();
        return error;
    }
    // The first line load prints before anything else, with the path in double quotes.
    std::string loading() const { return "loading config file \"" + dir.file("settings.cfg") + "\"\n"; }

    tools::TempDir dir;
    Settings settings;
    std::string output;
};

TEST_F(SettingsFile, CommentsAndBlankLinesChangeNothing) {
    EXPECT_EQ(load("\n   \n\t\n# a comment\n    # indented comment = with equals\n\r\n"), "");
    EXPECT_EQ(output, loading());
    EXPECT_EQ(fieldsOf(settings), fieldsOf(Settings()));
}

TEST_F(SettingsFile, LayoutsOfOneEntry) {
    // The five layouts are plain, spaces around '=', a leading tab and trailing spaces, a CRLF
    // ending, and no final newline; each must parse to 0.25 and echo in the trimmed form
    // "gc_ratio=0.25".
    for (const char* text : {"gc_ratio=0.25\n", "gc_ratio = 0.25\n", "  gc_ratio\t=  0.25   \n", "gc_ratio=0.25\r\n",
                             "gc_ratio=0.25"}) {
        // Resets to defaults so that a layout which stores nothing cannot pass on the 0.25 kept
        // from the previous iteration.
        settings = Settings();
        EXPECT_EQ(load(text), "") << text;
        EXPECT_EQ(settings.gc_ratio, 0.25) << text;
        EXPECT_EQ(output, loading() + "gc_ratio=0.25\n") << text;
    }
}

// Booleans are written as 0/1 and in several letter cases; the echo that follows shows the raw
// value text (for example "2.5e1" and "TRUE"), not the parsed value.
TEST_F(SettingsFile, EveryKeyIsStoredAndTheMapIsEchoedInKeyOrder) {
    const std::string text = "sat_reset = -3\n"
                             "quantify_use_scheduling = FALSE\n"
                             "node_replacement = none\n"
                             "quantifier_scheduling = min_depth\n"
                             "bdd_sweeping = cofactor\n"
                             "bdd_sweeping_final_reorder = 0\n"
                             "bdd_sweeping_initialize_order = TRUE\n"
                             "redundancy_removal = quantification\n"
                             "simvector_merging = 1\n"
                             "gc_ratio = 0.75\n"
                             "dump_simulation = True\n"
                             "decomposed_quantification = true\n"
                             "quantify_use_interpolation = False\n"
                             "quantify_use_dual_interpolation = false\n"
                             "quantify_interpolation_timeout = 2.5e1\n";
    ASSERT_EQ(load(text), "");
    // The tuple follows the field order of fieldsOf, with enum constants cast to std::int32_t so
    // their types match the stored fields.
    EXPECT_EQ(fieldsOf(settings),
              std::make_tuple(std::int32_t(Settings::NODE_REPLACEMENT_NONE), std::int32_t(Settings::SCHEDULING_MIN_DEPTH),
                              std::int32_t(Settings::BDD_SWEEPING_COFACTOR), false, true,
                              std::int32_t(Settings::REDUNDANCY_QUANTIFICATION), true, 0.75, std::int32_t(-3), true,
                              true, false, false, false, 25.0));
    EXPECT_EQ(output, loading() +
                          "bdd_sweeping=cofactor\n"
                          "bdd_sweeping_final_reorder=0\n"
                          "bdd_sweeping_initialize_order=TRUE\n"
                          "decomposed_quantification=true\n"
                          "dump_simulation=True\n"
                          "gc_ratio=0.75\n"
                          "node_replacement=none\n"
                          "quantifier_scheduling=min_depth\n"
                          "quantify_interpolation_timeout=2.5e1\n"
                          "quantify_use_dual_interpolation=false\n"
                          "quantify_use_interpolation=False\n"
                          "quantify_use_scheduling=FALSE\n"
                          "redundancy_removal=quantification\n"
                          "sat_reset=-3\n"
                          "simvector_merging=1\n");
    // A second file changes only the keys it names; a duplicate key warns and
    // the later value wins.
    ASSERT_EQ(load("gc_ratio=0.5\ngc_ratio=0.125\n"), "");
    EXPECT_EQ(settings.gc_ratio, 0.125);
    // sat_reset still holds -3 from the first file, because the second file does not name it.
    EXPECT_EQ(settings.sat_reset, -3);
    // Uses find because the output also contains the loading line and the echoed map.
    EXPECT_NE(output.find("WARNING: readMap, duplicate key \"gc_ratio\" in map. overwriting...\n"), std::string::npos);
}

TEST_F(SettingsFile, FailuresAreExceptionsAndChangeNothing) {
    // Gives the message for an unparsable number; the same text is expected for the double fields
    // and for sat_reset.
    const auto number = [](const std::string& v) { return "ERROR: fromString<T>, parsing string \"" + v + "\" failed"; };
    // Examples: "1e999" overflows a double, "2147483648" is one past the int32 maximum, and "3.5"
    // is not an integer, so each one must fail.
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"gc_ratio=\n", number("")},
        {"gc_ratio=0.5x\n", number("0.5x")},
        {"gc_ratio=abc\n", number("abc")},
        {"gc_ratio=1e\n", number("1e")},
        {"quantify_interpolation_timeout=1e999\n", number("1e999")},
        {"sat_reset=3.5\n", number("3.5")},
        {"sat_reset=2147483648\n", number("2147483648")},
        {"sat_reset=\n", number("")},
        {"simvector_merging=yes\n", "ERROR: fromString<bool>, parsing string \"yes\" failed"},
        {"dump_simulation=\n", "ERROR: fromString<bool>, parsing string \"\" failed"},
        {"node_replacement=Cone_size\n", "ERROR: getValue, value \"Cone_size\" not found in mapping"},
        {"gc_ratio=0.25 0.5\n", "ERROR: readMap, error parsing value of line \"gc_ratio=0.25 0.5\""},
        {"gc_ratio\n", "ERROR: readMap, error parsing '=' of line \"gc_ratio\""},
        {"=0.25\n", "ERROR: readMap, error parsing key of line \"=0.25\""},
        // A good value before a bad one is not kept either.
        {"gc_ratio=0.25\nsat_reset=abc\n", number("abc")},
    };
    // settings is never reset inside this loop, so each comparison with the defaults also shows
    // that no earlier failed case left a value behind.
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.text), c.error) << c.text;
        EXPECT_EQ(fieldsOf(settings), fieldsOf(Settings())) << c.text;
    }
}

TEST_F(SettingsFile, InvalidKeysAreListedAndRefused) {
    const std::string name = dir.file("settings.cfg");
    const std::string error = load("zeta = 1\ngc_ratio = 0.25\nalpha = 2\n");
    EXPECT_EQ(error, "ERROR: the specified config file \"" + name + "\" contains invalid keys!");
    // The invalid keys are reported in key order (alpha before zeta), after the echo, and the
    // error text is printed as well as thrown.
    EXPECT_EQ(output, loading() + "alpha=2\ngc_ratio=0.25\nzeta=1\n" +
                          "INFO: allKeysAreValid, key \"alpha\" is not valid\n"
                          "INFO: allKeysAreValid, key \"zeta\" is not valid\n" +
                          error + "\n");
    // The valid gc_ratio line is refused together with the invalid keys.
    EXPECT_EQ(fieldsOf(settings), fieldsOf(Settings()));
}

TEST_F(SettingsFile, MissingOrUnreadableFile) {
    const std::string missing = dir.file("absent.cfg");
    EXPECT_EQ(loadFile(missing), "ERROR: config file not found: " + missing);
    // The printed message lacks the "ERROR: " prefix that the thrown message carries.
    EXPECT_EQ(output, "config file not found: " + missing + "\n");
    // A directory opens but cannot be read.
    EXPECT_EQ(loadFile(dir.path.string()), "ERROR: reading config file \"" + dir.path.string() + "\" failed");
    // Neither failed load may leave any setting changed.
    EXPECT_EQ(fieldsOf(settings), fieldsOf(Settings()));
}

} // namespace
