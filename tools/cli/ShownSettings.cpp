/*
 * Turns the page walk (TShownPage, TShownGroup, TShownSetting, TShownTable) and settings
 * differences into console text or JSON values. Console text is escaped through ConsoleShownText,
 * while JSON carries the texts unescaped. JSON settings pair each shown value with the stored one,
 * which Stored(packets) collects by id. OnlyItems filters a walk down to given ids, and Shows
 * builds on it. PrintDifferences orders differences by page, and DifferencesJson builds the
 * matching JSON array.
 */
#include "ShownSettings.h"

#include "Console.h"
#include "ConsoleTexts.h"
#include "DeviceIdentity.h"
#include "N_Language.h"
#include "TextCodec.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <iostream>

namespace cli {

const char* const kOutputUsage =
    "  --raw              the items as the device and the file hold them, one\n"
    "                     \"ID<TAB>VALUE\" line each, as before the pages named them\n"
    "  --json             one JSON document (keys described in the README)\n"
    "  --show-secrets     access codes, passwords and the receiver key unmasked\n";

// Returns std::nullopt and fills out on success. When both --raw and --json are given it returns
// the usage error's exit status and leaves out unchanged.
std::optional<int> parseOutputOptions(const Options& options, const std::string& usage, OutputOptions& out) {
    if (options.has("raw") && options.has("json"))
        return usageError("--raw and --json exclude each other", usage);
    // --raw wins over --json here, but both together never reach this line.
    out.output = options.has("raw") ? Output::Raw : options.has("json") ? Output::Json : Output::Shown;
    out.showSecrets = options.has("show-secrets");
    return std::nullopt;
}

namespace {

// Texts from a device or a file as the console shows them (see ConsoleShownText).
QString Escaped(const QString& text) {
    return QString::fromStdString(ConsoleShownText(text));
}

std::string Line(const QString& text) {
    return text.toStdString();
}

// An id missing from the stored values gives an empty string. A secret is masked unless
// showSecrets is set.
QString Stored(const StoredValues& stored, const std::string& id, bool secret, bool showSecrets) {
    const auto it = stored.find(id);
    if (it == stored.end())
        return {};
    const QString text = TextCodec::toQString(it->second);
    return secret && !showSecrets ? MaskedText(text) : text;
}

// Columns of text, each as wide as its widest cell, two blanks apart.
void PrintColumns(std::ostream& out, const QString& indent, const std::vector<QStringList>& rows) {
    // Column widths are measured across all rows, and rows may have different cell counts. A
    // column's width is its widest cell in QString characters.
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (std::size_t(c) >= widths.size())
                widths.push_back(0);
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], row[c].size());
        }
    for (const QStringList& row : rows) {
        QString line = indent;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[std::size_t(c)] + 2) : row[c];
        // Padding of short or blank cells can leave blanks at the end of a line, and they are cut
        // off here.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out << Line(line) << '\n';
    }
}

bool Empty(const QStringList& cells) {
    // A row counts as empty when every cell is blank after trimming, and a row with no cells
    // counts as empty too.
    return std::all_of(cells.begin(), cells.end(),
                       [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

QString Heading(const QString& caption, const std::string& id) {
    // A setting or difference without a caption is headed by its item id.
    return caption.isEmpty() ? QString::fromStdString(id) : caption;
}

} // namespace

std::string ShownText(const QString& text) {
    return ConsoleShownText(text);
}

StoredValues Stored(const TPacketArray& packets) {
    StoredValues values;
    for (const TPacket& packet : packets)
        for (const TPacketData& item : packet.Items)
            values.emplace(item.Id, item.Value);
    return values;
}

void PrintIdentity(std::ostream& out, const Identity& identity, bool raw) {
    // Raw: the texts as before, through the console's one helper for device texts.
    const auto text = [raw](const std::string& value, std::string (*plain)(const std::string&)) {
        // In raw mode a value goes through ConsoleDeviceText unchanged. Otherwise the
        // prefix-stripping function, if one is given, runs first (ModelName, VersionNumber).
        // Serial and IMEI pass nullptr and are shown as they are.
        return raw ? ConsoleDeviceText(value) : ShownText(TextCodec::toQString(plain ? plain(value) : value));
    };
    out << "model:   " << text(identity.model, ModelName) << '\n'
        << "serial:  " << text(identity.serial, nullptr) << '\n'
        << "version: " << text(identity.version, VersionNumber) << '\n'
        << "imei:    " << text(identity.imei, nullptr) << '\n';
}

QJsonObject IdentityJson(const Identity& identity) {
    // Model and version lose their device prefixes here just as in the shown text, but the texts
    // are not escaped, since JSON escapes control characters itself.
    return {{QStringLiteral("model"), TextCodec::toQString(ModelName(identity.model))},
            {QStringLiteral("serial"), TextCodec::toQString(identity.serial)},
            {QStringLiteral("version"), TextCodec::toQString(VersionNumber(identity.version))},
            {QStringLiteral("imei"), TextCodec::toQString(identity.imei)}};
}

void PrintPages(std::ostream& out, const std::vector<TShownPage>& pages) {
    bool first = true;
    for (const TShownPage& page : pages) {
        // A blank line separates pages but does not come before the first.
        if (!first)
            out << '\n';
        first = false;
        out << Line(Escaped(page.Caption)) << '\n';
        for (const TShownGroup& group : page.Groups) {
            out << "  " << Line(Escaped(group.Caption)) << '\n';
            std::vector<QStringList> lines;
            // The settings of a group go in two columns, "caption:" and value, so that values line
            // up within the group.
            for (const TShownSetting& setting : group.Settings)
                lines.push_back({Escaped(Heading(setting.Caption, setting.Id)) + QLatin1Char(':'),
                                 Escaped(setting.Value)});
            PrintColumns(out, QStringLiteral("    "), lines);
            for (const TShownTable& table : group.Tables) {
                QString indent = QStringLiteral("    ");
                // A captioned table is indented two more blanks under its caption.
                if (!table.Caption.isEmpty()) {
                    out << Line(indent + Escaped(table.Caption)) << '\n';
                    indent += QStringLiteral("  ");
                }
                std::vector<QStringList> rows;
                // A table's column header, when it has one, becomes the first row and so takes
                // part in the width measuring.
                if (!table.Columns.isEmpty())
                    rows.push_back(table.Columns);
                for (const TShownTable::TRow& row : table.Rows) {
                    QStringList cells;
                    for (const QString& cell : row.Cells)
                        cells << Escaped(cell);
                    // Rows whose cells are all blank are left out of the text. PagesJson keeps
                    // every row.
                    if (!Empty(cells))
                        rows.push_back(cells);
                }
                PrintColumns(out, indent, rows);
            }
        }
    }
}

QJsonArray PagesJson(const std::vector<TShownPage>& pages, const StoredValues& stored, bool showSecrets) {
    QJsonArray out;
    for (const TShownPage& page : pages) {
        QJsonArray groups;
        for (const TShownGroup& group : page.Groups) {
            QJsonArray settings;
            for (const TShownSetting& setting : group.Settings)
                settings.append(QJsonObject{
                    {QStringLiteral("id"), QString::fromStdString(setting.Id)},
                    {QStringLiteral("caption"), setting.Caption},
                    {QStringLiteral("value"), setting.Value},
                    {QStringLiteral("raw"), Stored(stored, setting.Id, setting.Secret, showSecrets)},
                    {QStringLiteral("secret"), setting.Secret}});
            QJsonArray tables;
            for (const TShownTable& table : group.Tables) {
                QJsonArray rows;
                for (const TShownTable::TRow& row : table.Rows) {
                    QJsonArray ids;
                    QJsonArray raw;
                    for (const std::string& id : row.Ids) {
                        ids.append(QString::fromStdString(id));
                        // The raw array stays parallel to ids: an id with no stored value still
                        // adds an empty string at its place.
                        raw.append(Stored(stored, id, false, showSecrets));
                    }
                    // Cells are the page's texts as they are, unescaped.
                    rows.append(QJsonObject{{QStringLiteral("cells"), QJsonArray::fromStringList(row.Cells)},
                                            {QStringLiteral("ids"), ids},
                                            {QStringLiteral("raw"), raw}});
                }
                tables.append(
                    QJsonObject{{QStringLiteral("caption"), table.Caption},
                                {QStringLiteral("columns"), QJsonArray::fromStringList(table.Columns)},
                                {QStringLiteral("rows"), rows}});
            }
            groups.append(QJsonObject{{QStringLiteral("group"), group.Caption},
                                      {QStringLiteral("settings"), settings},
                                      {QStringLiteral("tables"), tables}});
        }
        out.append(QJsonObject{{QStringLiteral("page"), page.Caption}, {QStringLiteral("groups"), groups}});
    }
    return out;
}

std::vector<TShownPage> OnlyItems(const std::vector<TShownPage>& pages, const std::set<std::string>& ids) {
    std::vector<TShownPage> out;
    for (const TShownPage& page : pages) {
        // Page, group and table captions, and table columns, are copied. Only settings and rows
        // are filtered.
        TShownPage kept{page.Caption, {}};
        for (const TShownGroup& group : page.Groups) {
            TShownGroup keptGroup{group.Caption, {}, {}};
            for (const TShownSetting& setting : group.Settings)
                if (ids.count(setting.Id))
                    keptGroup.Settings.push_back(setting);
            for (const TShownTable& table : group.Tables) {
                TShownTable keptTable{table.Caption, table.Columns, {}};
                for (const TShownTable::TRow& row : table.Rows)
                    if (std::any_of(row.Ids.begin(), row.Ids.end(),
                                    [&ids](const std::string& id) { return ids.count(id) > 0; }))
                        keptTable.Rows.push_back(row);
                if (!keptTable.Rows.empty())
                    keptGroup.Tables.push_back(std::move(keptTable));
            }
            // Groups with nothing left, and then pages with no groups left, are dropped, so an
            // empty result means no page shows any of the ids.
            if (!keptGroup.Settings.empty() || !keptGroup.Tables.empty())
                kept.Groups.push_back(std::move(keptGroup));
        }
        if (!kept.Groups.empty())
            out.push_back(std::move(kept));
    }
    return out;
}

bool Shows(const std::vector<TShownPage>& pages, const std::string& id) {
    // Builds a filtered copy of the whole walk for the one id, so repeated calls cost a walk each.
    return !OnlyItems(pages, {id}).empty();
}

void PrintDifferences(std::ostream& out, const std::vector<TShownDifference>& differences,
                      const std::vector<TShownPage>& pageOrder) {
    // Pages in the order the pages have, then any other, then items no page shows.
    std::vector<QString> order;
    for (const TShownPage& page : pageOrder)
        order.push_back(page.Caption);
    // Pages that only differences name are added in the order they first appear, once each, and
    // empty page names are skipped here.
    for (const TShownDifference& d : differences)
        if (std::find(order.begin(), order.end(), d.Page) == order.end() && !d.Page.isEmpty())
            order.push_back(d.Page);
    // The empty page name last collects the differences no page shows, printed under the NoPage
    // message.
    order.push_back(QString());

    // These texts are indexed by the difference's kind, so their order has to follow that kind's
    // values: added, removed, changed.
    const QString kinds[] = {QString::fromStdString(MessageText(QStringLiteral("DiffAdded"))),
                             QString::fromStdString(MessageText(QStringLiteral("DiffRemoved"))),
                             QString::fromStdString(MessageText(QStringLiteral("DiffChanged")))};
    qsizetype kindWidth = 0;
    for (const QString& kind : kinds)
        kindWidth = std::max(kindWidth, kind.size());
    const auto quoted = [](const QString& value) {
        return QString::fromStdString(ConsoleShownText(value, true));
    };

    for (const QString& page : order) {
        // A page gets its heading only once, and only when at least one difference falls on it.
        bool heading = false;
        for (const TShownDifference& d : differences) {
            if (d.Page != page)
                continue;
            if (!heading)
                out << (page.isEmpty() ? MessageText(QStringLiteral("NoPage")) : Line(Escaped(page))) << '\n';
            heading = true;
            QString line = QStringLiteral("  ") + kinds[d.Difference.kind].leftJustified(kindWidth + 1) +
                           Escaped(Heading(d.Caption, d.Difference.id)) + QStringLiteral(": ");
            if (d.HasLeft())
                line += quoted(d.LeftValue);
            // The arrow appears only for a change. An added item shows just its right value and a
            // removed one just its left.
            if (d.HasLeft() && d.HasRight())
                line += QStringLiteral(" -> ");
            if (d.HasRight())
                line += quoted(d.RightValue);
            out << Line(line) << '\n';
        }
    }
}

QJsonArray DifferencesJson(const std::vector<TShownDifference>& differences) {
    // Indexed by the difference's kind, in the same order as the texts in PrintDifferences.
    static const char* const kinds[] = {"added", "removed", "changed"};
    QJsonArray out;
    for (const TShownDifference& d : differences) {
        const auto side = [](bool present, const QString& value, const QString& raw) -> QJsonValue {
            if (!present)
                return QJsonValue::Null;
            return QJsonObject{{QStringLiteral("value"), value}, {QStringLiteral("raw"), raw}};
        };
        out.append(QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(kinds[d.Difference.kind])},
                               {QStringLiteral("block"), QString(QLatin1Char(d.Difference.group))},
                               {QStringLiteral("id"), TextCodec::toQString(d.Difference.id)},
                               {QStringLiteral("page"), d.Page},
                               {QStringLiteral("group"), d.Group},
                               {QStringLiteral("caption"), d.Caption},
                               {QStringLiteral("shown"), d.Shown},
                               {QStringLiteral("secret"), d.Secret},
                               {QStringLiteral("left"), side(d.HasLeft(), d.LeftValue, d.LeftStored)},
                               {QStringLiteral("right"), side(d.HasRight(), d.RightValue, d.RightStored)}});
    }
    return out;
}

void PrintJson(const QJsonObject& document) {
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Writes the indented JSON bytes straight to stdout and flushes, so the document is complete
    // on stdout before anything later is written.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace cli
