/*
 * Checks the debug printers: printFormula writes DIMACS, checkMaxIndex rejects a binary whose
 * variable lies above the given index, and printDatabase dumps its sections.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "velkor.hpp"

using namespace velkor_test;

namespace {

TEST(Debug, PrintFormula) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(2);
  Clause c{lit(1), lit(-2)};
  solver.addClause(c, 1);
  testing::internal::CaptureStdout();
  solver.printFormula(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p cnf 2 1\n1 -2 0\n\n");
  testing::internal::CaptureStdout();
  solver.printFormula(true);
  // With the flag set, each literal is followed by a bracketed field, and the line ends in an
  // extra space before the 0.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p cnf 2 1\n1 [0] -2 [0]  0\n\n");

  velkor::Velkor three(1);
  three.setMaxIndex(3);
  Clause t{lit(1), lit(-2), lit(3)};
  three.addClause(t, 1);
  testing::internal::CaptureStdout();
  three.printFormula(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p cnf 3 1\n1 -2 3 0\n\n");
}

TEST(Debug, CheckMaxIndexAndDatabaseDump) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(4);
  Clause c{lit(1), lit(4)};
  solver.addClause(c, 1);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(solver.core().checkMaxIndex(4));
  // Variable 4 appears in a binary clause, so a limit of 2 fails and names the offending index.
  EXPECT_FALSE(solver.core().checkMaxIndex(2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "forbidden binary index: 4\n");
  testing::internal::CaptureStdout();
  solver.core().printDatabase(false, false);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("vars: \n1 del: F dt: F\n", 0), 0u);
  EXPECT_NE(out.find("clausedatabase: \n"), std::string::npos);
  EXPECT_NE(out.find("decisionstack: \n"), std::string::npos);
  // Both flags false means the dump starts with the variable table and leaves out the watch lists.
  EXPECT_EQ(out.find("watch lists"), std::string::npos);
}

}  // namespace
