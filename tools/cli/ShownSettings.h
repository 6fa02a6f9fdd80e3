#pragma once
// The configuration on the console as the pages show it (TSettingsDisplay):
// read and restore print the pages read, nst dump a settings file, nst diff
// the differences of two; each as text (page, group, "caption: value"), as
// today's item lines (--raw) or as one JSON document (--json).
//
// JSON documents, keys in alphabetical order:
//   setting     {"id", "caption", "value", "raw", "secret"}
//   table       {"caption", "columns": [...], "rows": [{"cells": [...], "ids": [...], "raw": [...]}]}
//   page        {"page", "groups": [{"group", "settings": [setting...], "tables": [table...]}]}
//   read        {"device": {"model", "serial", "version", "imei"}, "pages": [page...]}
//   nst dump    {"file", "model", "version", "pages": [page...], "other": [{"id", "caption", "value", "raw",
//   "secret"}]} nst diff    {"left", "right", "model", "version", "differences": [{"kind":
//   "changed"|"removed"|"added",
//               "block", "id", "page", "group", "caption", "shown", "secret",
//               "left": {"value", "raw"} or null, "right": {"value", "raw"} or null}]}
// "value" is as the pages display it, "raw" as the device and the settings
// file hold it; secrets are masked in both unless --show-secrets.

#include "Cli.h"
#include "PacketParser.h"
#include "SettingsCompare.h"
#include "SettingsDisplay.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace cli {

enum class Output { Shown, Raw, Json };

// --raw and --json (one of them, or neither) with --show-secrets.
struct OutputOptions {
    Output output = Output::Shown;
    bool showSecrets = false;
};
// The output flags of a command's options; a usage error when both are given.
std::optional<int> parseOutputOptions(const Options& options, const std::string& usage, OutputOptions& out);
// The usage lines of the output flags.
extern const char* const kOutputUsage;

// A text shown on the pages, for the console: control characters, which a
// device or a file may have put into a name, as \xNN.
std::string ShownText(const QString& text);

// The values as stored, by item id (the first of a repeated id).
using StoredValues = std::map<std::string, std::string>;
StoredValues Stored(const TPacketArray& packets);

// The device's identity: the status bar's texts without the device's
// prefixes ("N20D", not "Dev: N20D"), unless raw.
struct Identity {
    std::string model, serial, version, imei;
};
void PrintIdentity(std::ostream& out, const Identity& identity, bool raw);
QJsonObject IdentityJson(const Identity& identity);

// The pages' walk: a line per page and group, "caption: value" per setting,
// the tables in columns (rows with nothing in them left out).
void PrintPages(std::ostream& out, const std::vector<TShownPage>& pages);
QJsonArray PagesJson(const std::vector<TShownPage>& pages, const StoredValues& stored, bool showSecrets);
// The walk limited to the settings and table rows of the given items.
std::vector<TShownPage> OnlyItems(const std::vector<TShownPage>& pages, const std::set<std::string>& ids);
// Whether the walk shows the item.
bool Shows(const std::vector<TShownPage>& pages, const std::string& id);

// The differences page by page in the order of `pageOrder`, each as
// "changed CAPTION: "LEFT" -> "RIGHT"".
void PrintDifferences(std::ostream& out, const std::vector<TShownDifference>& differences,
                      const std::vector<TShownPage>& pageOrder);
QJsonArray DifferencesJson(const std::vector<TShownDifference>& differences);

// A JSON document on stdout.
void PrintJson(const QJsonObject& document);

} // namespace cli
