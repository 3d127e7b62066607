/*
 * Turns unannounced error lines into test failures. A GoogleTest listener sets a Debug sink for
 * the span of each test; the sink offers every error or exception line to the living
 * ExpectErrorLog guards and reports a failure when none accepts it. Sink, guards and listener
 * share one mutex-protected state, since lines may be logged on any thread.
 */
#include "tests/support/ErrorLogWatch.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Debug.h"

namespace {

struct WatchState {
    std::mutex mutex;                     // guards the members below: lines may come from any thread
    bool running = false;                 // a test is running
    std::vector<ExpectErrorLog*> guards;  // innermost last
    int unexpected = 0;
};

// Built on first use, so it is ready even for a guard or listener created during static
// initialisation.
WatchState& State() {
    static WatchState state;
    return state;
}

bool IsError(Debug::Level level) { return level == Debug::Level::Error || level == Debug::Level::Exception; }

void OnLine(Debug::Level level, std::string_view text) {
    if (!IsError(level)) return;
    WatchState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (!s.running) return;
        // The innermost guard is asked first and the first match takes the line. With "a" outside
        // and "b" inside, the line "a b" counts only for "b", and the outer guard still waits for
        // its own.
        for (auto it = s.guards.rbegin(); it != s.guards.rend(); ++it) {
            if ((*it)->Accept(text)) return;
        }
        ++s.unexpected;
    }
    // Reported after the lock is released, so nothing that the report sets off can block on the
    // mutex.
    ADD_FAILURE() << "unexpected error log line: " << text
                  << "\n(a test that expects it says so with an ExpectErrorLog guard, tests/support/ErrorLogWatch.h)";
}

// Installs the line sink around every test. A Debug::Capture made by a test chains to it, so the
// watch keeps seeing the lines.
class Listener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        {
            std::lock_guard lock(State().mutex);
            State().running = true;
            State().unexpected = 0;
        }
        // Set only after the state is ready, so the first line is not judged against values left
        // by the previous test.
        Debug::SetSink(OnLine);
    }
    // The sink goes first; a line that is already on its way into OnLine then finds running false
    // and is ignored.
    void OnTestEnd(const ::testing::TestInfo&) override {
        Debug::SetSink(nullptr);
        std::lock_guard lock(State().mutex);
        State().running = false;
    }
};

}  // namespace

ExpectErrorLog::ExpectErrorLog(std::string text) : text_(std::move(text)) {
    std::lock_guard lock(State().mutex);
    State().guards.push_back(this);
}

ExpectErrorLog::~ExpectErrorLog() {
    bool seen;
    {
        std::lock_guard lock(State().mutex);
        auto& guards = State().guards;
        // Erased by address rather than popped, so guards may end in any order. Once the lock is
        // released, no thread can reach this guard through the list.
        guards.erase(std::remove(guards.begin(), guards.end(), this), guards.end());
        seen = seen_;
    }
    if (!text_.empty() && !seen) ADD_FAILURE() << "an error log line containing \"" << text_ << "\" was expected";
}

// Called by OnLine with the mutex held, so it must not lock again. An empty text accepts every
// line; otherwise a substring is enough, as "no scene" in "no scene named X".
bool ExpectErrorLog::Accept(std::string_view line) {
    if (!text_.empty() && line.find(text_) == std::string_view::npos) return false;
    seen_ = true;
    return true;
}

namespace ErrorLogWatch {

// Append hands ownership of the listener to GoogleTest, which deletes it.
void Install() { ::testing::UnitTest::GetInstance()->listeners().Append(new Listener); }

int UnexpectedLines() {
    std::lock_guard lock(State().mutex);
    return State().unexpected;
}

}  // namespace ErrorLogWatch
