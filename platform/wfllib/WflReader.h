#pragma once
// The reader of WFL job text (the subset docs/wfl-subset.md describes): a
// job BEGIN JOB ... END JOB into the job model, with one open decision per
// title, file name and file title that is not a constant. Malformed text
// gets one message per fault, with its line and column, in text order; the
// reader goes on after the next ";".
#include "wfllib/Export.h"
#include "wfllib/WflModel.h"

#include <memory>
#include <string>
#include <vector>

struct WFLLIB_API WflMessage {
    int line = 0;
    int column = 0;
    std::string text;
};

struct WFLLIB_API WflReadResult {
    std::unique_ptr<CwflJob> job;  // null when the text has a fault
    std::vector<WflMessage> messages;
};

WFLLIB_API WflReadResult ReadWflJob(const std::string& text);
