// The program entry: runs quarrow and turns an unhandled failure into the failure report.
#include <cstdlib>

#include "failure_report.h"
#include "platform/console.h"
#include "platform/process.h"
#include "quarrow/failure.h"
#include "run.h"

namespace {

void ReportFailure(quarrow::Console& console, const quarrow::Failure& failure) {
    try {
        console.Write(quarrow::FormatFailureReport(failure.KindName(), quarrow::ModuleFileName(),
                                                   quarrow::ModuleCodeOffset(failure.RaiseAddress()),
                                                   failure.Message()));
        console.WriteLine();
    } catch (const quarrow::Failure&) {
        // The report could not be written either; the exit status still tells.
    }
}

}  // namespace

int main(int argc, char** argv) {
    quarrow::PrepareProcess();
    quarrow::Console& console = quarrow::Console::Standard();
    int status = EXIT_SUCCESS;
    try {
        quarrow::RunQuarrow(quarrow::ArgumentOne(argc, argv), console);
    } catch (const quarrow::Failure& failure) {
        ReportFailure(console, failure);
        status = EXIT_FAILURE;
    }
    if (!console.Close()) status = EXIT_FAILURE;
    return status;
}
