/*
 * Keeps the command registry and the shared argument parsing for the command-line tool. Commands
 * register themselves from static initialisers through NCONFIG_CLI_COMMAND. The registry is
 * re-sorted by name after each registration, so commands() lists them alphabetically whatever the
 * initialisation order. parseOptions fills an Options with name/value pairs in the order given,
 * plus the positional arguments, and has, get and all then query those pairs.
 */
#include "Cli.h"

#include <algorithm>
#include <iostream>

namespace cli {

namespace {
std::vector<Command>& registry()
{
    // A function-local static is built on first use, so registrations running in other files'
    // static initialisers always find it constructed.
    static std::vector<Command> list;
    return list;
}
} // namespace

bool registerCommand(const Command& command)
{
    registry().push_back(command);
    // Names are const char*, so they are wrapped in std::string to compare text rather than
    // pointer addresses.
    std::sort(registry().begin(), registry().end(),
              [](const Command& a, const Command& b) { return std::string(a.name) < b.name; });
    return true;
}

const std::vector<Command>& commands() { return registry(); }

int usageError(const std::string& message, const std::string& usage)
{
    std::cerr << "nconfig-cli: " << message << "\n\n" << usage;
    // An empty usage adds nothing; otherwise the output is made to end with a newline.
    if (!usage.empty() && usage.back() != '\n')
        std::cerr << '\n';
    return Usage;
}

bool wantsHelp(const Args& args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

bool Options::has(const std::string& name) const
{
    return std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
}

std::string Options::get(const std::string& name, const std::string& fallback) const
{
    // Scans from the back, so for a repeatable option the last value given wins; the fallback is
    // returned when the name is absent.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->first == name)
            return it->second;
    return fallback;
}

std::vector<std::string> Options::all(const std::string& name) const
{
    std::vector<std::string> out;
    for (const auto& v : values)
        if (v.first == name)
            out.push_back(v.second);
    return out;
}

bool parseOptions(const Args& args, const std::vector<std::string>& known, const std::vector<std::string>& flags,
                  Options& out, std::string& error, const std::vector<std::string>& repeatable)
{
    const auto contains = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // The second value of an option would silently win over the first.
    const auto repeated = [&](const std::string& name) {
        if (contains(repeatable, name) || !out.has(name))
            return false;
        error = "option --" + name + " is given more than once";
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything shorter than three characters or not starting with "--" is positional: "-h",
        // "--" and "file.nst" all land there.
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a.substr(2);
        std::string value;
        bool inlineValue = false;
        // The split is at the first '=', so "--out=a=b" gives name "out" and value "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (contains(flags, name)) {
            // "--verbose=no" must not turn the flag on.
            if (inlineValue) {
                error = "option --" + name + " takes no value (given '" + a + "')";
                return false;
            }
            if (repeated(name))
                return false;
            // A flag is stored with the value "1", so has() and get() see it like any other
            // option.
            out.values.emplace_back(name, "1");
            continue;
        }
        if (!contains(known, name)) {
            error = "unknown option --" + name;
            return false;
        }
        if (repeated(name))
            return false;
        // The next argument is taken as the value even if it looks like an option: "--out
        // --verbose" gives out the value "--verbose".
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option --" + name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        out.values.emplace_back(name, value);
    }
    return true;
}

} // namespace cli
