// nconfig-cli archive: the archive's own commands.

#include "ArchiveShared.h"
#include "Cli.h"
#include "N_Language.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>

namespace {

const std::string kUsage =
    "usage: nconfig-cli archive init [--archive URL]\n"
    "       nconfig-cli archive sync [--archive URL]\n"
    "\n"
    "  init   makes the archive's schema, or brings it up to this version of\n"
    "         Nconfig (on a server: as the database's owner)\n"
    "  sync   delivers the entries this computer kept while the shared archive\n"
    "         could not be reached\n"
    "\n"
    "  --archive URL      the archive: sqlite:FILE or\n"
    "                     postgresql://[USER@]HOST[:PORT]/DBNAME[?sslmode=MODE]\n"
    "                     (default: NCONFIG_ARCHIVE, the preference \"Archive\",\n"
    "                     else archive.sqlite in Nconfig's data folder); the\n"
    "                     password comes from ~/.pgpass, PGPASSFILE or PGPASSWORD\n"
    "\n"
    "Exit status 0 on success, 1 when the archive refuses or entries still wait\n"
    "(the reason is printed), 2 for bad arguments.\n";

int ArchiveCommandMain(const cli::Args& args) {
    if (args.empty())
        return cli::usageError("archive needs a subcommand", kUsage);
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    const cli::Args rest(args.begin() + 1, args.end());
    cli::Options options;
    std::string error;
    if (!cli::parseOptions(rest, {"archive"}, {}, options, error))
        return cli::usageError(error, kUsage);
    if (!options.positional.empty())
        return cli::usageError("archive " + args[0] + ": unexpected argument '" + options.positional.front() + "'",
                               kUsage);
    std::optional<QString> url;
    if (options.has("archive")) {
        url = QString::fromLocal8Bit(options.get("archive").c_str());
        if (url->trimmed().isEmpty())
            return cli::usageError("--archive needs a URL", kUsage);
    }
    // The translator and the application the archive's messages and folders need.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "nconfig-cli";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    CreateTranslator();
    if (args[0] == "init")
        return cli::ArchiveInit(url);
    if (args[0] == "sync")
        return cli::ArchiveSync(url);
    return cli::usageError("unknown archive subcommand '" + args[0] + "'", kUsage);
}

} // namespace

NCONFIG_CLI_COMMAND("archive", "the archive: init (make the schema), sync (deliver waiting entries)",
                    ArchiveCommandMain);
