// nconfig-cli report: the commissioning report of a configuration (a settings
// file for a model, or an entry of the archive) as a PDF file, made by the
// same code as the window's File > Report.

#include "Cli.h"
#include "ConsoleTexts.h"
#include "DeviceIdentity.h"
#include "DeviceSession.h"
#include "N_Language.h"
#include "Report.h"
#include "ReportDocument.h"
#include "ReportInput.h"

#include <QApplication>
#include <QRegularExpression>
#include <iostream>

namespace {

using cli::ConsoleText;
using cli::PrintError;

// Implements the report command: it checks the options, takes a configuration either from a
// settings file with the model and version given or from an archive entry, can read a second
// configuration to compare against, builds the report over that device's pages and writes it as a
// PDF. Parse runs before the headless application is made, and the language is set before any
// configuration is read, so every later message uses it. Configuration and Comparison print their
// own reason and return nothing on failure, so ReportCommand only turns an empty result into the
// failure status.
const char* const kUsage =
    "usage: nconfig-cli report (-i FILE.nst --model M [--version V] | --archive-id ID [--archive URL])\n"
    "                          [--lang en|de] [--show-secrets] [--compare FILE.nst | --compare-id ID]\n"
    "                          -o FILE.pdf\n"
    "\n"
    "Makes the commissioning report of a configuration as a PDF file, as File >\n"
    "Report in Nconfig does: the device's identity, every page and group of\n"
    "settings as the pages show them for that device, the names and the special\n"
    "event codes as tables. A4 paper, or Letter where the locale prints on it.\n"
    "\n"
    "  -i, --input FILE   the settings file to report on, for the device model M\n"
    "                     (N20D or \"Dev: N20D\") and firmware version V (1.27 or\n"
    "                     \"Ver: 1.27\"; without it the newest firmware's pages)\n"
    "  --archive-id ID    an entry of the archive (its id, or its first 8 or more\n"
    "                     characters): its configuration and the device's identity\n"
    "  --archive URL      the archive (else NCONFIG_ARCHIVE, the preference\n"
    "                     \"Archive\", the default file)\n"
    "  --lang en|de       the report's language (else Nconfig's language)\n"
    "  --show-secrets     show access codes, passwords and the receiver key\n"
    "                     (hidden otherwise)\n"
    "  --compare FILE     add the section \"Changes\": the settings that differ from\n"
    "  --compare-id ID    this settings file or archive entry\n"
    "  -o, --output FILE  the PDF file to write (written whole or not at all)\n"
    "\n"
    "Exit status 0 on success, 1 when an input is refused or the file cannot be\n"
    "written (the reason is printed, and no PDF is written), 2 for bad arguments.\n";

// -i and -o stand for --input and --output.
cli::Args LongOptions(const cli::Args& args) {
    // Only whole tokens equal to -i or -o are renamed; any other argument, including one that
    // starts with -i, is passed on as given.
    cli::Args out;
    for (const std::string& arg : args)
        out.push_back(arg == "-i" ? "--input" : arg == "-o" ? "--output" : arg);
    return out;
}

// An empty QString means the option was not given, which holds because Parse refuses empty values.
// archive is optional instead, so that a given --archive can be told apart from an absent one when
// it is passed on to the archive reader.
struct ReportOptions {
    QString input, model, version, archiveId, compare, compareId, output, lang;
    std::optional<QString> archive;
    bool showSecrets = false;
};

// Returns the exit status to stop with on a usage error, or nullopt to go on. The shape of each
// option comes first, then the rules between options: exactly one source, --model only with -i, at
// most one comparison, and --archive only where an archive id is read.
std::optional<int> Parse(const cli::Args& args, ReportOptions& out) {
    cli::Options options;
    std::string error;
    if (!cli::parseOptions(
            LongOptions(args),
            {"input", "model", "version", "archive-id", "archive", "lang", "compare", "compare-id", "output"},
            {"show-secrets"}, options, error))
        return cli::usageError(error, kUsage);
    if (!options.positional.empty())
        return cli::usageError("unexpected argument '" + options.positional.front() + "'", kUsage);
    // Every option except the flag must carry text, so the checks below can treat an empty field
    // as absent.
    for (const auto& [name, value] : options.values)
        if (value.empty() && name != "show-secrets")
            return cli::usageError("option --" + name + " needs a value", kUsage);
    const auto get = [&](const char* name) { return cli::ArgumentText(options.get(name)); };
    out.input = get("input");
    out.model = get("model");
    out.version = get("version");
    out.archiveId = get("archive-id");
    out.compare = get("compare");
    out.compareId = get("compare-id");
    out.output = get("output");
    out.lang = get("lang");
    if (options.has("archive"))
        out.archive = get("archive");
    out.showSecrets = options.has("show-secrets");

    if (out.output.isEmpty())
        return cli::usageError("--output is required (-o FILE.pdf)", kUsage);
    // Equal emptiness means both were given or neither was, and both cases are refused.
    if (out.input.isEmpty() == out.archiveId.isEmpty())
        return cli::usageError("give either -i FILE.nst with --model, or --archive-id ID", kUsage);
    if (!out.input.isEmpty() && out.model.isEmpty())
        return cli::usageError("--model is required with -i", kUsage);
    if (out.input.isEmpty() && (!out.model.isEmpty() || !out.version.isEmpty()))
        return cli::usageError("--model and --version go with -i; an archive entry names its device", kUsage);
    if (!out.compare.isEmpty() && !out.compareId.isEmpty())
        return cli::usageError("give --compare or --compare-id, not both", kUsage);
    // --archive only says where entries are read from, so it is refused when no id is read from
    // it, as with -i FILE together with --compare FILE.
    if (out.archive && out.archiveId.isEmpty() && out.compareId.isEmpty())
        return cli::usageError("--archive goes with --archive-id or --compare-id", kUsage);
    // The trimmed version first goes through VersionNumber, and the result must be digit groups
    // joined by dots: 1.27 and 1.2.3 match, while 1. and 1.x do not. The pattern is static, so it
    // is compiled once.
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!out.version.isEmpty() &&
        !number.match(QString::fromStdString(VersionNumber(out.version.trimmed().toStdString()))).hasMatch())
        return cli::usageError("--version takes a version number such as 1.27 (given '" +
                                   out.version.toStdString() + "')",
                               kUsage);
    if (!out.lang.isEmpty() && out.lang != QLatin1String("en") && out.lang != QLatin1String("de"))
        return cli::usageError("--lang takes en or de (given '" + out.lang.toStdString() + "')", kUsage);
    return std::nullopt;
}

// "The model X is not one Nconfig knows: N3, W3, ..."
QString UnknownModelText(const QString& model) {
    // Gathers the names of the three model lists, in list order and each passed through ModelName,
    // joined with commas. They fill the second placeholder of ReportUnknownModel, and the model as
    // typed fills the first.
    QStringList known;
    for (const TModelList* list : {&N3Family, &N05List, &N20Family})
        for (const std::string& text : *list)
            known << QString::fromStdString(ModelName(text));
    return Lookup(QStringLiteral("ReportUnknownModel")).arg(model, known.join(QStringLiteral(", ")));
}

// The configuration to report on: the file for the model given, or the archive entry.
std::optional<TReportConfiguration> Configuration(const ReportOptions& options) {
    QString error;
    std::optional<TReportConfiguration> configuration;
    if (!options.input.isEmpty()) {
        // KnownModelText returns an empty string for a model it does not know. It is checked
        // before the file is read, so an unknown model is reported without opening the input.
        const std::string model = KnownModelText(options.model.trimmed().toStdString());
        if (model.empty()) {
            PrintError(ConsoleText(UnknownModelText(options.model)));
            return std::nullopt;
        }
        configuration = ReadReportFile(options.input, &error);
        if (configuration) {
            // The model from the command line replaces the one the file reading set. The version
            // is replaced only when --version is given; otherwise Device.Version stays as
            // ReadReportFile left it.
            configuration->Device.Model = QString::fromStdString(model);
            if (!options.version.isEmpty())
                configuration->Device.Version =
                    QString::fromStdString(VersionText(options.version.trimmed().toStdString()));
        }
    } else {
        configuration = ReadReportArchiveEntry(options.archive, options.archiveId, &error);
        // An archive entry names its own model, so that model can only be checked after reading,
        // and it is refused the same way as an unknown --model.
        if (configuration && KnownModelText(configuration->Device.Model.toStdString()).empty()) {
            PrintError(ConsoleText(UnknownModelText(configuration->Device.Model)));
            return std::nullopt;
        }
    }
    // Only a failed read reaches this point with error filled; the unknown-model paths above have
    // already printed their own text and returned.
    if (!configuration)
        PrintError(ConsoleText(error));
    return configuration;
}

// Called only when --compare or --compare-id is given: the file when --compare is set, else the
// archive entry. Its model is neither checked nor set, since only its Blocks and Source are used.
std::optional<TReportConfiguration> Comparison(const ReportOptions& options) {
    QString error;
    std::optional<TReportConfiguration> other =
        !options.compare.isEmpty() ? ReadReportFile(options.compare, &error)
                                   : ReadReportArchiveEntry(options.archive, options.compareId, &error);
    if (!other)
        PrintError(ConsoleText(error));
    return other;
}

// Help is answered before any parsing. After Parse succeeds, every failure prints its reason and
// returns Failed before the PDF is written.
int ReportCommand(const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kUsage;
        return cli::Ok;
    }
    ReportOptions options;
    if (const std::optional<int> exit = Parse(args, options))
        return *exit;

    // The application must exist before Lookup and the page catalogue are used. The unique_ptr
    // keeps it alive until the command returns.
    const std::unique_ptr<QApplication> app = cli::MakeHeadlessApplication();
    const cli::ConsoleTexts texts;
    if (!options.lang.isEmpty() && !UseLanguageCode(options.lang)) {
        PrintError("the language file has no language '" + options.lang.toStdString() + "'");
        return cli::Failed;
    }

    const std::optional<TReportConfiguration> configuration = Configuration(options);
    if (!configuration)
        return cli::Failed;
    std::optional<TReportConfiguration> other;
    if (!options.compare.isEmpty() || !options.compareId.isEmpty()) {
        other = Comparison(options);
        if (!other)
            return cli::Failed;
    }

    // One page catalogue for the configuration's device serves both the report and the Changes
    // section, so both show the settings the same way. pages stays alive to the end because both
    // calls use its Catalogue.
    const std::unique_ptr<THeadlessCatalogue> pages = ReportPages(*configuration);
    TReport report = MakeReport(pages->Catalogue(), configuration->Device, configuration->Source,
                                options.showSecrets, true);
    // The comparison adds only its Blocks and Source; its device identity is not used.
    if (other)
        AddReportChanges(report, pages->Catalogue(), other->Blocks, other->Source);
    QString reason;
    int written = 0;
    // On failure, reason fills the second placeholder of ReportNotWritten. On success, the count
    // in written is printed in ReportWritten.
    if (!WriteReportPdf(report, options.output, &reason, &written)) {
        PrintError(ConsoleText(Lookup(QStringLiteral("ReportNotWritten")).arg(options.output, reason)));
        return cli::Failed;
    }
    std::cout << ConsoleText(Lookup(QStringLiteral("ReportWritten")).arg(options.output).arg(written))
              << '\n';
    return cli::Ok;
}

} // namespace

// Registers ReportCommand under the name report. The summary is not null, so main lists the
// command in its usage.
NCONFIG_CLI_COMMAND("report", "the commissioning report of a configuration as a PDF file", ReportCommand);
