// Parsing the files of a run and running them.
#include "zvrun/Runner.h"

#include "zvrun/Interpreter.h"

#include "PliParse/ParseDriver.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <tuple>
#include <unistd.h>

namespace zvrun {

namespace {

// The parser reports its progress on standard output; the run's output is
// the program's alone.
class QuietStdout {
public:
    QuietStdout() {
        // Text still buffered belongs to the real standard output, so it goes out before
        // descriptor 1 is redirected.
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietStdout() {
        // Flushed while descriptor 1 still leads to /dev/null; after the dup2 below, the parser's
        // buffered text would come out in the run's output.
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1;
};

std::vector<ProcedureRun> ProceduresRun(const Interpreter& run, const std::vector<std::string>& files) {
    std::vector<ProcedureRun> procedures;
    for (const ProcedureCalls& calls : run.Calls()) {
        const FileCoordinate at = calls.procedure->NodeStart();
        // `calls.file` indexes `files`, as `sources` is filled in that order. The coordinates
        // count from 0, so a statement at 0, 0 is reported as 1:1.
        procedures.push_back(ProcedureRun{files[calls.file], at.Line() + 1, at.Column() + 1, calls.count});
    }
    // Files sort by name here, not by their order on the command line.
    std::sort(procedures.begin(), procedures.end(), [](const ProcedureRun& a, const ProcedureRun& b) {
        return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
    });
    return procedures;
}

}  // namespace

RunResult RunFiles(const std::vector<std::string>& files, long long budget, const std::string& renamedSuffix,
                   std::size_t ownFiles) {
    RunResult result;
    // Each file's nodes stay in an arena of their own for the whole run.
    std::vector<std::unique_ptr<NodeArena>> arenas;
    std::vector<Source> sources;
    for (const std::string& file : files) {
        // The error table is shared by all parses. Reset for each file, it holds just that file's
        // messages, which must be copied out before the next turn.
        ErrorTable->Reset();
        FileTable->Reset();
        arenas.push_back(std::make_unique<NodeArena>());
        NodeArena::Scope scope(*arenas.back());
        CpliProgram* program = nullptr;
        {
            // The inner block ends the redirection as soon as the parse returns.
            QuietStdout quiet;
            program = PliParse(0, file.c_str());
        }
        if (!program || program->ParseStatus == CpliProgram::Bad || !program->GetProgramBlock()) {
            result.exitCode = 1;
            result.message = file + ": it does not parse";
            // Only messages of severity 3 and up explain the failure. `parseMessages` keeps those
            // of the files before this one and gets none of this file's.
            for (const ReportedMessage& m : ErrorTable->Messages())
                if (m.severity >= 3)
                    result.message += "\n  " + std::to_string(m.number) + " " + std::to_string(m.where.Line() + 1) + ":" +
                                      std::to_string(m.where.Column() + 1) + " " + m.text.ToConstChar();
            return result;
        }
        for (const ReportedMessage& m : ErrorTable->Messages()) result.parseMessages.push_back({file, m.number});
        sources.push_back(Source{file, program});
    }
    try {
        Interpreter run(sources, budget, renamedSuffix);
        try {
            run.Run();
        } catch (...) {
            // `run` is gone once the outer handlers are reached, so what the program wrote before
            // it stopped is saved here, then the exception goes on to set the exit code.
            // `procedures` stays empty in that case.
            result.output = run.Out().Finish();
            throw;
        }
        result.output = run.Out().Finish();
        result.procedures = ProceduresRun(run, files);
        // Another file's main procedure ran in their place, and never
        // called into them (they hold no procedure, or none it calls).
        bool ownRan = false;
        std::string own;
        // With `ownFiles` 5 and two files given, two are checked.
        for (std::size_t k = 0; k < std::min(ownFiles, files.size()); ++k) {
            ownRan |= run.RanAProcedureOf(k);
            own += (own.empty() ? "" : ", ") + files[k];
        }
        if (!ownRan) {
            // The output and the procedures that ran stay in the result beside this exit code.
            result.exitCode = 4;
            result.message = own + ": no procedure of it ran";
        }
    } catch (const Outside& outside) {
        result.exitCode = 2;
        result.message = outside.what();
    } catch (const Unsupported& unsupported) {
        result.exitCode = 2;
        result.message = unsupported.what();
    } catch (const BudgetSpent& spent) {
        result.exitCode = 3;
        result.message = spent.what();
    } catch (const NothingRan& nothing) {
        result.exitCode = 4;
        result.message = nothing.what();
    }
    return result;
}

}  // namespace zvrun
