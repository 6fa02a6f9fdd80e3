#pragma once
// What the command-line tools need to know of their console: whether standard
// output goes to a terminal (progress bars redraw one line) or to a file or pipe
// (plain lines, one per step).

bool StdoutIsTerminal();
