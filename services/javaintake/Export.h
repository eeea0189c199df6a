#pragma once
// Export macro of libJavaIntake.so (built with hidden visibility).
#define JAVAINTAKE_API __attribute__((visibility("default")))
