#pragma once
// Records the failed checks reported while it lives, as "path:line" texts,
// and puts the previous report sink back when it goes.
#include "baselib/Check.h"

#include <string>
#include <vector>

class CheckRecorder {
public:
    CheckRecorder() {
        previous_ = SetAssertSink([this](const char* path, int line) {
            reports.push_back(std::string(path) + ":" + std::to_string(line));
        });
    }
    ~CheckRecorder() { SetAssertSink(previous_); }
    CheckRecorder(const CheckRecorder&) = delete;
    CheckRecorder& operator=(const CheckRecorder&) = delete;

    std::vector<std::string> reports;

private:
    AssertSink previous_;
};
