#pragma once
// Export macro of libzvcontent.so (built with hidden visibility).
#define ZVCONTENT_API __attribute__((visibility("default")))
