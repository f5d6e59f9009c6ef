#pragma once

#include <exception>
#include <utility>

namespace lendlist {

// Where every error ends that one of the program's handlers (a command, a key or a click on the
// list, a field's key, a window's event) did not report itself: no exception may leave a handler
// into Qt's event dispatch, which cannot carry one and would end the program with the list
// unsaved. The error is told as the program says (setErrorReport: the error box); until then, on
// standard error. The handler's steps before the error stay done.
using ErrorReport = void (*)(const std::exception& error);
void setErrorReport(ErrorReport report);
void reportEscapedError(std::exception_ptr error) noexcept;

template <typename Body> void withinErrorBoundary(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        reportEscapedError(std::current_exception());
    }
}

} // namespace lendlist
