// nconfig-cli firmware info FILE: checks a firmware file the way the firmware
// page does and tells what it holds, or why it would be refused.

#include "Cli.h"
#include "ConsoleTexts.h"
#include "DeviceSession.h"
#include "FirmwareInfo.h"
#include "N_Firmware.h"

#include <QString>

#include <iostream>

namespace {

const char* const kUsage = "usage: nconfig-cli firmware info FILE\n"
                           "\n"
                           "Checks the firmware file FILE (.prg) and prints what the firmware page\n"
                           "shows for it: the model its name is for, its version, the number of\n"
                           "520-byte packets it is sent in and the size of the image. Exit status 1\n"
                           "and the reason when the file is not a valid firmware file.\n";

int Info(const std::string& path) {
    // The texts come from the language file, as the window's do.
    const cli::ConsoleTexts texts;
    TFirmware firmware;
    // The command line comes in the local 8-bit encoding (the ANSI code page on
    // Windows); the firmware file takes its path in UTF-8.
    const QString file = QString::fromLocal8Bit(path.c_str());
    if (!firmware.LoadFirmware(file.toStdString())) {
        std::cerr << "nconfig-cli: " << path << ": not a valid firmware file: "
                  << cli::ConsoleText(FirmwareFaultReason(firmware.LastFault())) << '\n';
        return cli::Failed;
    }
    for (const QString& line : FirmwareInfoLines(firmware, file))
        std::cout << cli::ConsoleText(line) << '\n';
    return cli::Ok;
}

int FirmwareCommand(const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    if (args.empty())
        return cli::usageError("firmware: missing subcommand", kUsage);
    if (args[0] != "info")
        return cli::usageError("firmware: unknown subcommand '" + args[0] + "'", kUsage);
    if (args.size() != 2)
        return cli::usageError("firmware info: expected exactly one FILE", kUsage);
    return Info(args[1]);
}

} // namespace

NCONFIG_CLI_COMMAND("firmware", "check a firmware file (.prg): version code and packets", FirmwareCommand);
