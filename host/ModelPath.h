#pragma once
#include <string>

// Where verify keeps a usable source's model, relative to the project folder.
inline std::string ModelPath(const std::string& source) { return "Models/" + source + ".tree"; }
