#pragma once

// Evaluating a script in the exam page from a test.

#include "common/LateAnswer.h"

#include "exam/ExamWebView.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>

namespace velmora::e2e {

// What a script evaluated to, or the error it threw.
struct ScriptOutcome {
    QVariant value;
    QString error;
};

// The script's outcome, or nothing when the page does not answer in time. An answer after the
// deadline lands in state the callback owns, never in this function's frame.
inline std::optional<ScriptOutcome> evaluate(ExamWebView& view, const QString& script,
                                             std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    test::LateAnswer<ScriptOutcome> outcome;
    view.evaluateJavaScript(script, [set = outcome.setter()](const QVariant& value, const QString& error) {
        set({value, error});
    });
    return outcome.wait(deadline);
}

// What the page's script evaluates to, or an invalid value when it throws or does not answer in time.
inline QVariant pageValue(ExamWebView& view, const QString& expression)
{
    return evaluate(view, expression).value_or(ScriptOutcome()).value;
}

}  // namespace velmora::e2e
