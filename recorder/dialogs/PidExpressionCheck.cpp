/*
 * Checks an expression in two passes: a character scan for its form, then the worker's own parser
 * for the limits. The parser runs only on text the scan accepted, and its refusal is mapped to an
 * operator message.
 */
#include "PidExpressionCheck.h"

#include "engine/recording/PidExpression.h"

namespace {

// numberExpected means that no digit of the current number has been seen yet. For "5-7" the 5
// clears it, "-" opens a range and sets it, 7 clears it and the added blank ends the range; "5 -7"
// and "5-" are refused for a missing number.
PidExpressionCheck CheckForm(std::string_view expression)
{
    // One blank at the end closes the last item like every other one.
    std::string text(expression);
    text += ' ';
    bool numberExpected = true;
    bool inRange = false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!inRange) {
            if (c == ' ') {
                numberExpected = true;
            } else if (c == '-') {
                if (numberExpected)
                    return {false, kPidExpressionRefusedText};
                inRange = true;
                numberExpected = true;
            } else if (digit) {
                numberExpected = false;
            } else {
                return {false, kPidUnexpectedCharacterText};
            }
        } else if ((c == ' ' || c == '-') && numberExpected) {
            return {false, kPidExpressionRefusedText};
        } else if (digit) {
            numberExpected = false;
        } else if (c == ' ') {
            inRange = false;
            numberExpected = true;
        } else {
            return {false, kPidUnexpectedCharacterText};
        }
    }
    return {true, {}};
}

} // namespace

PidExpressionCheck CheckPidExpression(std::string_view expression)
{
    PidExpressionCheck form = CheckForm(expression);
    if (!form.correct)
        return form;
    switch (ParsePidExpression(expression).refusal) {
    case PidRefusal::None:
        return {true, {}};
    case PidRefusal::PidTooLarge:
        return {false, kPidTooLargeText};
    case PidRefusal::TooManyEntries:
        return {false, kPidTooManyEntriesText};
    case PidRefusal::Form:
        break;
    }
    return {false, kPidExpressionRefusedText};
}
