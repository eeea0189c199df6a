#pragma once
// Loads the language libraries by name from the folder of the host executable
// and binds their plain entries by name.
#include <string>

class LanguageLibrary {
public:
    // "VAZ" loads libVAZ.so beside the executable.
    explicit LanguageLibrary(const std::string& name);
    ~LanguageLibrary();
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    // The entry named `symbol`, or null (Error() says why).
    void* Entry(const char* symbol);
    template <class Fn>
    Fn EntryAs(const char* symbol) { return reinterpret_cast<Fn>(Entry(symbol)); }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The folder holding the running executable, with a trailing '/'.
std::string ExecutableFolder();
