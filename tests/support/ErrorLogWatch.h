#pragma once

#include <string>
#include <string_view>

// Every test fails on a Debug error or exception line it did not announce: a programmer error that
// is only logged must not pass unseen. The test main (TestMain.cpp) installs the watch in every
// test executable; lines logged while no test runs are not judged.
//
// A test that expects error lines says so, for the span of code that logs them:
//
//   ExpectErrorLog expected("no scene named");  // error lines containing the text are expected
//   ExpectErrorLog any;                          // every error line is expected
//
// A guard with a text also fails the test when no such line was logged during its life.
// Guards nest; any thread may log while one is alive.
class ExpectErrorLog {
public:
    ExpectErrorLog() : ExpectErrorLog(std::string{}) {}
    explicit ExpectErrorLog(std::string text);
    ~ExpectErrorLog();
    ExpectErrorLog(const ExpectErrorLog&) = delete;
    ExpectErrorLog& operator=(const ExpectErrorLog&) = delete;

    // True when `line` is one this guard expects (and notes that it came).
    bool Accept(std::string_view line);

private:
    std::string text_;
    bool seen_ = false;  // guarded by the watch's mutex
};

namespace ErrorLogWatch {
// Registers the watch with GoogleTest (the test main calls it once, before RUN_ALL_TESTS).
void Install();
// Error lines of the running test that no guard expected so far.
int UnexpectedLines();
}  // namespace ErrorLogWatch
