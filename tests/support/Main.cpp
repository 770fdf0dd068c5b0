#include <gtest/gtest.h>

#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace {

// Every test starts from the process's first state, whatever ran before it
// and in whatever order: the tests of a program share one process. What a
// test leaves is let go of as it ends, while its fixture's folders are
// still the only thing gone.
class ResetAroundEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { tk::resetForTesting(); }
    void OnTestEnd(const ::testing::TestInfo&) override { tk::resetForTesting(); }
};

}  // namespace

int main(int argc, char** argv) {
    // A misuse of the toolkit stops the test that made it, where the app as
    // shipped would log it and go on.
    tk::setChecksAbort(true);
    ::testing::InitGoogleTest(&argc, argv);
    // A death test runs in the program started afresh, not in a fork: the
    // process keeps the threads of earlier tests' pieces (the transfer
    // thread), which a fork would hold without.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAroundEachTest);
    return RUN_ALL_TESTS();
}
