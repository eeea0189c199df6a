#pragma once
// A failure of the repository: a workspace that cannot be read (damaged, of
// another schema, rows naming a missing object), a database failure, or a
// request the model does not allow. Thrown across libraries, so its type
// information stays visible.
#include <stdexcept>

struct __attribute__((visibility("default"))) RepositoryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
