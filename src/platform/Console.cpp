#include "Console.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
bool StdoutIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}
#else
#include <unistd.h>
bool StdoutIsTerminal() {
    return isatty(fileno(stdout)) != 0;
}
#endif
