#pragma once
// The format check of the project's printf-style functions: the formats of the C
// run-time they format with. On Windows that is mingw-w64's standard-conforming
// printf (it knows %zu and %lld), not msvcrt's, whose formats the plain "printf"
// check would hold them to.
#if defined(__MINGW32__)
#define TRELK_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define TRELK_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif
