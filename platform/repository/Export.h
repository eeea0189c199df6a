#pragma once
// Export macro of librepository.so (built with hidden visibility).
#define REPOSITORY_API __attribute__((visibility("default")))
