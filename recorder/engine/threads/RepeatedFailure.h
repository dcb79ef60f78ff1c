#pragma once
// A failure that repeats at every pass of a loop (the same result code every
// millisecond) is reported once per change of condition: the first failure,
// then only a failure unlike the one before; a success re-arms it. Without
// this a failing device would flood the log and crowd out other messages.

template <typename Condition = bool>
class RepeatedFailure {
public:
    // A failure with this condition: true when it is to be reported.
    bool ShouldReport(const Condition& condition = Condition{})
    {
        const bool report = !failing || !(last == condition);
        failing = true;
        last = condition;
        return report;
    }
    // A success: the next failure is reported, whatever it is.
    void Clear() { failing = false; }
    // One attempt in one call: a success clears, a failure is ShouldReport.
    bool Track(bool failed, const Condition& condition = Condition{})
    {
        if (failed)
            return ShouldReport(condition);
        Clear();
        return false;
    }
    bool Failing() const { return failing; }

private:
    bool failing = false;
    Condition last{};
};
