#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace VelomarkAds {

// One reason a notification plan was refused: the key path ("friday[2].hour"; empty for the
// document as a whole) and what is wrong there.
struct PlanProblem {
    std::string key;
    std::string message;
};

// Thrown when a plan's JSON text cannot be read: not JSON, a value of the wrong type, an integer
// that does not fit 32 bits. Carries every problem found, so one run shows them all; what() names
// the first.
class PlanFormatError : public std::runtime_error {
public:
    explicit PlanFormatError(std::vector<PlanProblem> problems);

    [[nodiscard]] const std::vector<PlanProblem>& Problems() const noexcept { return mProblems; }

private:
    std::vector<PlanProblem> mProblems;
};

}  // namespace VelomarkAds
