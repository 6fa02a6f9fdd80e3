#pragma once
// What the command-line tools need to know of their console: whether standard
// output goes to a terminal (progress bars redraw one line) or to a file or pipe
// (plain lines, one per step), and how text that came from a device or a file
// is printed without the terminal acting on it.

#include <QString>
#include <string>

bool StdoutIsTerminal();

// 8-bit text in the device's code page (item values, model texts, reply words,
// settings file lines) as UTF-8 for the console. A device or a file decides
// these bytes: control bytes (0x00-0x1F, 0x7F), bytes the code page has no
// character for and the backslash are written as \xNN, so an escape sequence
// is shown and never run by the terminal, and every byte can be read back
// unambiguously. With quoted, the double quote is escaped too and the text is
// put between double quotes.
std::string ConsoleDeviceText(const std::string& ansi, bool quoted = false);

// The same for text the tool shows as the pages show it (captions, list texts,
// names, values as displayed), which a device or a file may have filled: control
// characters (C0, DEL, C1) and the backslash as \xNN; with quoted, the double
// quote too, and the text between double quotes.
std::string ConsoleShownText(const QString& text, bool quoted = false);
