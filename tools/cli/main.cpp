/*
 * Dispatches nconfig-cli to the registered command named by the first argument and hands it the
 * remaining arguments. With no argument or an unknown name it prints the command list to stderr
 * and returns the usage status; help prints that list to stdout.
 */
#include "Cli.h"

#include <iostream>

namespace {

void printUsage(std::ostream& out)
{
    out << "usage: nconfig-cli COMMAND [ARGS...]\n\nCommands:\n";
    for (const auto& c : cli::commands()) {
        if (!c.summary) // run by other commands only
            continue;
        // Pads each name to a 10-character column. A name of 10 or more characters, or an empty
        // one, gets a single space.
        out << "  " << c.name << std::string(c.name[0] && std::string(c.name).size() < 10 ? 10 - std::string(c.name).size() : 1, ' ')
            << c.summary << '\n';
    }
    out << "\nRun 'nconfig-cli COMMAND --help' for the command's own usage.\n";
}

} // namespace

int main(int argc, char** argv)
{
    cli::Args args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(std::cerr);
        return cli::Usage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(std::cout);
        return cli::Ok;
    }
    for (const auto& c : cli::commands()) {
        if (args[0] == c.name)
            return c.handler(cli::Args(args.begin() + 1, args.end()));
    }
    std::cerr << "nconfig-cli: unknown command '" << args[0] << "'\n\n";
    printUsage(std::cerr);
    return cli::Usage;
}
