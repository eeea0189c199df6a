#pragma once
// Export macro of libZivoDesk.so (built with hidden visibility).
#define ZIVODESK_API __attribute__((visibility("default")))
