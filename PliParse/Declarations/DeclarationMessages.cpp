/*
 * Sends each declaration message through one function pointer shared by the whole process; it
 * starts at the error table, and installing a reporter returns the previous one for restoring.
 */
#include "PliParse/Declarations/DeclarationMessages.h"

namespace {

void ReportToErrorTable(const Pos& at, int number, const MessageArgs& args) {
    ErrorTable->vError(at.ToFC(), number, args);
}

DeclarationReporter reporter = &ReportToErrorTable;

}  // namespace

DeclarationReporter SetDeclarationReporter(DeclarationReporter next) {
    DeclarationReporter previous = reporter;
    reporter = next ? next : &ReportToErrorTable;
    return previous;
}

void vDeclarationError(const Pos& at, int number, const MessageArgs& args) {
    reporter(at, number, args);
}
