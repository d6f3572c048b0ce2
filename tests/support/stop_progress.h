#pragma once
// A progress object for the tests of stopping a long computation: it answers
// "stop" from its n-th step on (1: the first) and counts the steps asked.
#include "config/reporting.h"

namespace vornik::test {

class StopAtStep final : public IProgress {
public:
    explicit StopAtStep(int stopAt) : stopAt_(stopAt) {}
    void Begin() override {}
    bool Step(double, double) override { return ++steps_ >= stopAt_; }
    bool StepNoTotal() override { return ++steps_ >= stopAt_; }
    void Finish() override {}
    int Steps() const { return steps_; }

private:
    int stopAt_;
    int steps_ = 0;
};

}  // namespace vornik::test
