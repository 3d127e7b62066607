/*
 * Builds the exception for a refused plan, turning its problem list into the one-line text of
 * what() while keeping the whole list for Problems().
 */
#include "adsdk/notification/PlanFormatError.h"

namespace VelomarkAds {

namespace {

std::string Summary(const std::vector<PlanProblem>& problems) {
    if (problems.empty()) return "notification plan refused";
    const PlanProblem& first = problems.front();
    // Two problems, the first at "friday[2].hour", give "notification plan refused:
    // friday[2].hour: <message> (and 1 more)".
    std::string text = "notification plan refused: " + (first.key.empty() ? "" : first.key + ": ") + first.message;
    if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more)";
    return text;
}

}  // namespace

// The base is built before the member, so Summary reads the list before it is moved away.
PlanFormatError::PlanFormatError(std::vector<PlanProblem> problems)
    : std::runtime_error(Summary(problems)), mProblems(std::move(problems)) {}

}  // namespace VelomarkAds
