#pragma once
// Qt suites run on the offscreen platform with a temporary home and
// configuration folder, so no test reads or writes the user's own settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace zv_test {

namespace fs = std::filesystem;

inline fs::path MakeTempFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// App is QCoreApplication or QApplication. Name is the suite's program name,
// HomePrefix the name of its temporary home.
template <class App, const char* Name, const char* HomePrefix>
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = MakeTempFolder(HomePrefix);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<App>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        fs::remove_all(home_);
    }
    static const fs::path& Home() { return home_; }

private:
    static inline fs::path home_;
    // The application keeps references to its arguments for its lifetime.
    int argc_ = 1;
    std::string name_ = Name;
    char* argv_[2] = {name_.data(), nullptr};
    std::unique_ptr<App> app_;
};

}  // namespace zv_test
