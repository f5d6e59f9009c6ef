#include "error_boundary.h"

#include <cstdio>
#include <stdexcept>

namespace lendlist {

namespace {

ErrorReport gReport = nullptr;

} // namespace

void setErrorReport(ErrorReport report) { gReport = report; }

void reportEscapedError(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& known) {
            if (!gReport)
                throw;
            gReport(known);
        } catch (...) {
            const std::runtime_error unknown("Unknown error");
            if (!gReport)
                throw unknown;
            gReport(unknown);
        }
    } catch (const std::exception& untold) {
        // The report itself failed (no memory for it): a line on standard error, which needs none.
        std::fputs(untold.what(), stderr);
        std::fputc('\n', stderr);
    } catch (...) {
    }
}

} // namespace lendlist
