// The watch that fails a test on an error log line it did not announce.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Debug.h"
#include "tests/support/ErrorLogWatch.h"

namespace {

// EXPECT_NONFATAL_FAILURE catches the failure raised inside it and passes only if there is exactly
// one and it contains the given text.
TEST(ErrorLogWatch, AnUnannouncedErrorOrExceptionLineFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(Debug::LogError("lost the level file"), "unexpected error log line: lost the level file");
    EXPECT_NONFATAL_FAILURE(Debug::LogException("bad cast"), "unexpected error log line: bad cast");
}

TEST(ErrorLogWatch, OrdinaryAndWarningLinesPass) {
    Debug::Log("hello");
    Debug::LogWarning("careful");
    EXPECT_EQ(ErrorLogWatch::UnexpectedLines(), 0);
}

// The text is matched as a part of the line, and the guard does not cover other lines logged while
// it lives.
TEST(ErrorLogWatch, AGuardExpectsOnlyLinesWithItsText) {
    ExpectErrorLog expected("no scene named");
    Debug::LogError("SceneManager: no scene named 'X'");
    EXPECT_NONFATAL_FAILURE(Debug::LogError("something else"), "unexpected error log line: something else");
}

TEST(ErrorLogWatch, AGuardWithoutTextExpectsEveryLineAlsoFromOtherThreads) {
    ExpectErrorLog any;
    // Joining at once makes the worker's line arrive while the guard is still alive.
    std::thread([] { Debug::LogError("from a worker"); }).join();
    Debug::LogException("and here");
    EXPECT_EQ(ErrorLogWatch::UnexpectedLines(), 0);
}

TEST(ErrorLogWatch, AGuardWhoseLineNeverCameFailsTheTest) {
    // The braces end the guard's life inside the macro, so the failure raised when it is destroyed
    // is caught there.
    EXPECT_NONFATAL_FAILURE({ ExpectErrorLog expected("never logged"); },
                            "an error log line containing \"never logged\" was expected");
}

TEST(ErrorLogWatch, ACaptureStillSeesTheLinesAndTheWatchToo) {
    ExpectErrorLog expected("captured");
    Debug::Capture capture;
    Debug::LogError("captured");
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "captured"));
    EXPECT_EQ(ErrorLogWatch::UnexpectedLines(), 0);
}

}  // namespace
