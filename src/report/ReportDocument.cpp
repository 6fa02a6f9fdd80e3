/*
 * Lays a TReport out as a rich text document (TReportBody) and paints it page by page onto a paged
 * paint device, with TPageFrame drawing the head and foot around each page's body. The body is
 * built whole in its constructor. Paginate must then run before the page count is read or anything
 * is drawn, because its forced breaks change both. PaintReport gives the body and the frame the
 * same body height, so the document's pages and the frame's footer line up. ReportPdf runs this on
 * a PDF writer over an in-memory buffer, and WriteReportPdf saves those bytes.
 */
#include "ReportDocument.h"

#include "BoundedFile.h"
#include "DeviceIdentity.h"
#include "N_Language.h"
#include "Report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace {

// ------------------------------------------------------------------ look

const QColor kAccent(0x1F, 0x3A, 0x5F); // headings, title
const QColor kMuted(0x55, 0x5D, 0x6B);  // captions, head and foot
const QColor kRule(0xB4, 0xBA, 0xC4);   // lines
// Background of the header rows of grid tables.
const QColor kHeaderFill(0xE7, 0xEB, 0xF0);
const QColor kRowRule(0xE2, 0xE5, 0xEA); // between the rows of a settings list
// Background of every cell of the identity table.
const QColor kIdentityFill(0xF1, 0xF4, 0xF8);

// kBodyPt is used for the body text and table cells, and kSmallPt for the running head and the
// footer; the secrets note uses kSmallPt + 0.5, which is 8 pt.
constexpr double kBodyPt = 9.0;
constexpr double kSmallPt = 7.5;
// An empty value, shown so that it is seen to be empty.
const QString kEmpty = QStringLiteral("\u2013");

// Looks the key up as a translated text in the language in force.
QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

// Qt uses the first family in the list that is installed; the sans-serif style hint chooses a
// fallback when none of them are.
QFont ReportFont(double points, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Segoe UI"), QStringLiteral("Arial"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // No ligatures: the PDF's text reads (and is found) as it is written,
    // "off" rather than a ligature glyph. Any letter spacing turns them off.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return font;
}

QTextCharFormat CharFormat(double points, bool bold = false, const QColor& color = Qt::black) {
    QTextCharFormat format;
    // FontPropertiesAll makes the format carry every font property, so it fully overrides the
    // document's default font instead of merging with it.
    format.setFont(ReportFont(points, bold), QTextCharFormat::FontPropertiesAll);
    format.setForeground(color);
    return format;
}

// "N20D" for "Dev: N20D"; "not known" for nothing.
QString Known(const QString& text) {
    // A text of only whitespace also counts as not known.
    return text.trimmed().isEmpty() ? Text("ReportNotKnown") : text;
}

QString ModelShown(const QString& model) {
    // Whatever ModelName makes of the model text, an empty result still shows as "not known".
    return Known(QString::fromStdString(ModelName(model.toStdString())));
}

QString VersionShown(const QString& version) {
    return Known(QString::fromStdString(VersionNumber(version.toStdString())));
}

// A secret as a report shows it: the same mask whatever its length, so that
// paper tells nothing of it; an empty secret stays visibly empty.
QString ReportSecret(const QString& value) {
    // Every non-empty secret becomes the mask of eight 'x', so a two-letter code and a long
    // password print alike.
    return value.isEmpty() ? value : MaskedText(QString(8, QLatin1Char('x')));
}

// ------------------------------------------------------------------ body

// The report's body as a text document.
class TReportBody {
public:
    // m_cursor is built on m_doc, so m_doc must stay declared before it. The layout uses the
    // target device so that the metrics and the later pagination match the printer or PDF
    // resolution, not the screen.
    TReportBody(const TReport& report, QPaintDevice* device) : m_report(report), m_cursor(&m_doc) {
        m_doc.documentLayout()->setPaintDevice(device);
        m_doc.setDefaultFont(ReportFont(kBodyPt));
        m_doc.setDocumentMargin(0);
        m_doc.setUndoRedoEnabled(false);
        // Measured on the same device, so Paginate can turn a heading's Follow (in lines) into
        // layout units.
        m_lineHeight = QFontMetricsF(ReportFont(kBodyPt), device).lineSpacing();
        // One edit: the layout hears of the document once, not of every cell.
        m_cursor.beginEditBlock();
        Build();
        m_cursor.endEditBlock();
    }

    QTextDocument& Document() { return m_doc; }

    // Pages of this height; headings that would end a page go to the next.
    void Paginate(const QSizeF& pageSize) {
        // Setting the page size lays the document out in pages of this height; the headings are
        // checked afterwards in document order, so each one is measured after earlier breaks have
        // moved it.
        m_doc.setPageSize(pageSize);
        const double pageHeight = pageSize.height();
        QAbstractTextDocumentLayout* layout = m_doc.documentLayout();
        for (const THeading& heading : m_headings) {
            QTextBlock block = m_doc.findBlock(heading.Position);
            const QRectF rect = layout->blockBoundingRect(block);
            // Start of the page the heading's top falls on: with pageHeight 1000 and a top at
            // 2350, pageTop is 2000.
            const double pageTop = std::floor(rect.top() / pageHeight) * pageHeight;
            // Less than one unit below the page's top counts as already at the top, so no break is
            // forced there.
            if (rect.top() - pageTop < 1.0)
                continue; // already at the top of a page
            // The heading, plus Follow lines after it, must fit before the page ends: with a
            // bottom of 2950, Follow 4.5 and a line height of 12, 3004 > 3000, so the heading is
            // moved to the next page.
            if (rect.bottom() + heading.Follow * m_lineHeight > pageTop + pageHeight) {
                QTextCursor cursor(block);
                QTextBlockFormat format = block.blockFormat();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.setBlockFormat(format);
                // The whole document again: laid out only from the change on,
                // the blocks after it kept the places they had before (and
                // were not painted there).
                m_doc.markContentsDirty(0, m_doc.characterCount());
            }
        }
    }

private:
    // Position is the heading block's character position in m_doc, taken when the heading was
    // added. Follow is multiplied by m_lineHeight in Paginate.
    struct THeading {
        int Position;
        double Follow; // lines of what follows that must stand on its page
    };

    // Sections in reading order; the changes come only when AddReportChanges marked the report as
    // compared.
    void Build() {
        Title();
        Identity();
        for (const TShownPage& page : m_report.Pages)
            Page(page);
        if (m_report.Compared)
            Changes();
    }

    // ---------------------------------------------------------- paragraphs

    void Paragraph(const QString& text, const QTextCharFormat& chars, double top = 0, double bottom = 0) {
        // A new document already holds one empty block. The first paragraph takes that block over;
        // inserting another would leave an empty line at the very top.
        QTextBlockFormat block;
        block.setTopMargin(top);
        block.setBottomMargin(bottom);
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(chars);
            m_first = false;
        } else {
            m_cursor.insertBlock(block, chars);
        }
        m_cursor.insertText(text, chars);
    }

    void Heading(const QString& text, double points, const QColor& color, double top, double follow,
                 bool rule = false) {
        // A heading with a rule gets a smaller bottom margin (2 instead of 3), since the rule
        // drawn under it already separates it from what follows.
        Paragraph(text, CharFormat(points, true, color), top, rule ? 2 : 3);
        QTextBlockFormat format = m_cursor.blockFormat();
        // Paginate relies on headings starting as Auto and switches single ones to AlwaysBefore.
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        if (rule)
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
        m_cursor.setBlockFormat(format);
        // Recorded for Paginate; the position is stable because blocks are only ever appended
        // after it.
        m_headings.push_back({m_cursor.block().position(), follow});
    }

    // ---------------------------------------------------------- tables

    // A table over the whole width; a grid has a little more room in its cells.
    QTextTable* Table(int rows, int columns, const std::vector<double>& widths, bool grid, int headerRows) {
        // Widths are percentages of the page width. Header rows repeat at the top of each page the
        // table runs onto. With border 0, the only lines drawn are the cells' own bottom rules.
        QTextTableFormat format;
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(grid ? 3 : 2.5);
        format.setBorder(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setHeaderRowCount(headerRows);
        format.setTopMargin(2);
        format.setBottomMargin(4);
        QList<QTextLength> lengths;
        for (double width : widths)
            lengths << QTextLength(QTextLength::PercentageLength, width);
        format.setColumnWidthConstraints(lengths);
        QTextTable* table = m_cursor.insertTable(rows, columns, format);
        return table;
    }

    static void Cell(QTextTable* table, int row, int column, const QString& text,
                     const QTextCharFormat& chars, const QColor& fill = QColor(), bool rule = false) {
        QTextTableCell cell = table->cellAt(row, column);
        // Writes into the cell's first block and gives that block the same character format, so
        // even an empty cell takes the given size. The cell's format is changed only when a fill
        // or a rule is asked for.
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setBlockCharFormat(chars);
        cursor.insertText(text, chars);
        if (fill.isValid() || rule) {
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            if (fill.isValid())
                format.setBackground(fill);
            if (rule) {
                format.setBottomBorder(0.6);
                format.setBottomBorderBrush(kRowRule);
                format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            }
            cell.setFormat(format);
        }
    }

    // Leaves the table: the cursor after it, in a new paragraph.
    void AfterTable() { m_cursor.movePosition(QTextCursor::End); }

    // A grid with a header row: the special event codes, the events each
    // telephone receives, the names, the changes.
    void GridTable(const QStringList& header, const std::vector<QStringList>& rows,
                   const std::vector<double>& widths) {
        // One row more than the data, for the header; a data row shorter than the header gets
        // empty cells. Every data row except the last gets a hairline: with 3 rows, only rows 1
        // and 2 are ruled.
        QTextTable* table = Table(int(rows.size()) + 1, int(header.size()), widths, true, 1);
        for (int column = 0; column < header.size(); ++column)
            Cell(table, 0, column, header[column], CharFormat(kBodyPt, true, kAccent), kHeaderFill);
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (int column = 0; column < header.size(); ++column)
                Cell(table, int(row) + 1, column, column < rows[row].size() ? rows[row][column] : QString(),
                     CharFormat(kBodyPt), {}, row + 1 < rows.size());
        AfterTable();
    }

    // ---------------------------------------------------------- parts

    void Title() {
        Paragraph(Text("ReportTitle"), CharFormat(20, true, kAccent), 0, 2);
        // The serial joins the subtitle only when known; the model always shows, as "not known" if
        // empty.
        QStringList subtitle{ModelShown(m_report.Device.Model)};
        if (!m_report.Device.Serial.isEmpty())
            subtitle << Text("ReportSerial") + QLatin1Char(' ') + m_report.Device.Serial;
        Paragraph(subtitle.join(QStringLiteral("  \u00B7  ")), CharFormat(11, false, kMuted), 0, 8);
    }

    void Identity() {
        const TDeviceIdentity& device = m_report.Device;
        std::vector<std::pair<QString, QString>> fields{
            {Text("ReportModel"), ModelShown(device.Model)},
            {Text("ReportSerial"), Known(device.Serial)},
            {Text("ReportVersion"), VersionShown(device.Version)},
            {Text("ReportImei"), Known(device.Imei)},
            {Text("ReportAccount"), Known(device.Account)},
            {Text("ReportOperator"), Known(m_report.Operator)},
            {Text("ReportDate"), ReportDateTime(m_report.CreatedAt)},
        };
        if (!m_report.Source.isEmpty())
            fields.push_back({Text("ReportSource"), m_report.Source});
        // Two fields per row, filled left to right, then down: 7 fields give 4 rows with the last
        // right pair empty, and 8 (with a source) give 4 full rows.
        const int rows = int(fields.size() + 1) / 2;
        QTextTable* table = Table(rows, 4, {17, 33, 17, 33}, false, 0);
        QTextTableFormat format = table->format();
        // Table() gives non-grid tables 2.5 padding; the identity box is set more loosely after
        // insertion.
        format.setCellPadding(3.5);
        table->setFormat(format);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 4; column += 2) {
                // For row 1, column 2, this gives field index 3, the second field of the second
                // row.
                const std::size_t i = std::size_t(row * 2 + column / 2);
                const bool field = i < fields.size();
                Cell(table, row, column, field ? fields[i].first : QString(),
                     CharFormat(kBodyPt, false, kMuted), kIdentityFill);
                Cell(table, row, column + 1, field ? fields[i].second : QString(), CharFormat(kBodyPt, true),
                     kIdentityFill);
            }
        AfterTable();
        // States on paper whether secret values were printed or masked.
        Paragraph(Text(m_report.SecretsShown ? "ReportSecretsShown" : "ReportSecretsHidden"),
                  CharFormat(kSmallPt + 0.5, false, kMuted), 3, 4);
    }

    // The lines a heading needs after it on its page: the first rows of a
    // settings list, or a small table whole (and the first rows of a large one).
    static double RowsFollowing(std::size_t rows) { return double(std::min<std::size_t>(rows, 6)) * 1.5; }
    static std::size_t TableRows(const TShownTable& table) {
        // A names table without column headers prints two rows side by side, so 7 rows need 4
        // lines plus the header, 5 in all; another table needs its rows plus the header.
        const bool names = table.Columns.isEmpty();
        return (names ? (table.Rows.size() + 1) / 2 : table.Rows.size()) + 1;
    }
    static double GroupFollowing(const TShownGroup& group) {
        // A settings list needs at most its first 3 rows on the page. A group of tables needs its
        // first table, plus 2 lines for that table's caption heading. An empty group needs
        // nothing.
        if (!group.Settings.empty())
            return RowsFollowing(std::min<std::size_t>(group.Settings.size(), 3));
        if (!group.Tables.empty())
            return RowsFollowing(TableRows(group.Tables.front())) +
                   (group.Tables.front().Caption.isEmpty() ? 0 : 2);
        return 0;
    }

    void Page(const TShownPage& page) {
        // A page heading must keep the first group's need, plus 2.5 lines, on its page.
        const double first = page.Groups.empty() ? 0 : GroupFollowing(page.Groups.front());
        Heading(page.Caption, 14, kAccent, 16, first + 2.5, true);
        for (const TShownGroup& group : page.Groups) {
            // A group heading is left out when it is empty or repeats the page's caption.
            if (!group.Caption.isEmpty() && group.Caption != page.Caption)
                Heading(group.Caption, 10.5, Qt::black, 8, GroupFollowing(group));
            Settings(group.Settings);
            for (const TShownTable& table : group.Tables)
                ShownTable(table);
        }
    }

    // Settings as "caption: value" in two columns, a hairline between the rows.
    void Settings(const std::vector<TShownSetting>& settings) {
        if (settings.empty())
            return;
        // The captions are muted and the values are in black. An empty value shows as the dash,
        // and a secret is masked unless the report shows secrets.
        QTextTable* table = Table(int(settings.size()), 2, {44, 56}, false, 0);
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const TShownSetting& setting = settings[i];
            const bool rule = i + 1 < settings.size();
            Cell(table, int(i), 0, setting.Caption, CharFormat(kBodyPt, false, kMuted), {}, rule);
            if (setting.Value.isEmpty())
                Cell(table, int(i), 1, kEmpty, CharFormat(kBodyPt, false, kMuted), {}, rule);
            else
                Cell(table, int(i), 1,
                     setting.Secret && !m_report.SecretsShown ? ReportSecret(setting.Value) : setting.Value,
                     CharFormat(kBodyPt), {}, rule);
        }
        AfterTable();
    }

    void ShownTable(const TShownTable& table) {
        if (!table.Caption.isEmpty())
            Heading(table.Caption, 9.5, Qt::black, 6, RowsFollowing(TableRows(table)));
        // The two-pair names layout is used only for a table without headers whose first row has
        // two cells; any other table becomes a grid.
        if (table.Columns.isEmpty() && !table.Rows.empty() && table.Rows.front().Cells.size() == 2) {
            Names(table);
            return;
        }
        std::vector<QStringList> rows;
        for (const TShownTable::TRow& row : table.Rows)
            rows.push_back(row.Cells);
        const int columns = int(table.Columns.size());
        std::vector<double> widths;
        // Other column counts give the first column 28% and share the rest: 4 columns give 28, 24,
        // 24, 24, and a single column takes 100.
        if (columns == 3) {
            widths = {46, 27, 27}; // the special event codes: the event, its two codes
        } else {
            const double first = columns > 1 ? 28 : 100;
            widths.push_back(first);
            for (int c = 1; c < columns; ++c)
                widths.push_back((100 - first) / (columns - 1));
        }
        GridTable(table.Columns, rows, widths);
    }

    // A names table: the rows that hold a number or a name, two pairs of
    // columns side by side (the first half of the rows on the left).
    void Names(const TShownTable& table) {
        std::vector<QStringList> named;
        for (const TShownTable::TRow& row : table.Rows)
            if (!row.Cells.join(QString()).trimmed().isEmpty())
                named.push_back(row.Cells);
        if (named.empty()) {
            Paragraph(Text("ReportNoNames"), CharFormat(kBodyPt, false, kMuted), 0, 4);
            return;
        }
        const QString number = Text("ReportNumberColumn");
        const QString name = Text("ReportNameColumn");
        if (named.size() == 1) {
            GridTable({number, name}, named, {9, 91});
            return;
        }
        // The first half goes on the left: 5 named rows give half = 3 and the lines (1,4), (2,5),
        // (3, blank).
        const std::size_t half = (named.size() + 1) / 2;
        std::vector<QStringList> rows;
        for (std::size_t i = 0; i < half; ++i) {
            QStringList row = named[i];
            row += i + half < named.size() ? named[i + half] : QStringList{QString(), QString()};
            rows.push_back(row);
        }
        GridTable({number, name, number, name}, rows, {9, 41, 9, 41});
    }

    void Changes() {
        const TReportChanges& changes = m_report.Changes;
        // The heading must keep the intro and the first rows of the table, header included, on its
        // page.
        Heading(Text("ReportChanges"), 14, kAccent, 16, 2 + RowsFollowing(changes.Differences.size() + 1),
                true);
        if (changes.Differences.empty()) {
            Paragraph(Text("ReportNoChanges").arg(changes.Against), CharFormat(kBodyPt), 2, 4);
            return;
        }
        Paragraph(Text("ReportChangesIntro").arg(changes.Against), CharFormat(kBodyPt), 2, 4);
        std::vector<QStringList> rows;
        for (const TShownDifference& d : changes.Differences) {
            // A side the difference lacks shows the "no value" text. An empty value shows as the
            // dash. A secret is masked unless the report shows secrets.
            const auto side = [&](bool has, const QString& value) {
                if (!has)
                    return Text("ReportNoValue");
                if (value.isEmpty())
                    return kEmpty;
                return d.Secret && !m_report.SecretsShown ? ReportSecret(value) : value;
            };
            QString caption = d.Caption;
            if (caption.isEmpty())
                caption = Text("ReportItem").arg(QString::fromStdString(d.Difference.id));
            rows.push_back(
                {d.Page, caption, side(d.HasRight(), d.RightValue), side(d.HasLeft(), d.LeftValue)});
        }
        GridTable({Text("ReportChangePage"), Text("ReportChangeSetting"), Text("ReportBefore"),
                   Text("ReportAfter")},
                  rows, {20, 32, 24, 24});
    }

    const TReport& m_report;
    QTextDocument m_doc;
    QTextCursor m_cursor;
    bool m_first = true;
    double m_lineHeight = 12;
    std::vector<THeading> m_headings;
};

// ------------------------------------------------------------------ pages

// The running head and the footer of a page.
class TPageFrame {
public:
    TPageFrame(const TReport& report, QPaintDevice* device, double width)
        : m_width(width), m_mm(device->logicalDpiY() / 25.4), m_font(ReportFont(kSmallPt)) {
        m_font.setPointSizeF(kSmallPt);
        m_headLeft = Text("ReportTitle") + QStringLiteral("  \u00B7  ") + ModelShown(report.Device.Model);
        if (!report.Device.Serial.isEmpty())
            m_headLeft +=
                QStringLiteral("  \u00B7  ") + Text("ReportSerial") + QLatin1Char(' ') + report.Device.Serial;
        m_headRight = ReportDateTime(report.CreatedAt);
        m_footLeft = ReportToolName() + QLatin1Char(' ') + ReportToolVersion();
    }

    // The head and the foot each take 9 mm of the printable height, outside the body.
    double HeadHeight() const { return 9 * m_mm; }
    double FootHeight() const { return 9 * m_mm; }

    // page is zero-based. The head is drawn only from the second page on, with a 0.25 mm rule 1.5
    // mm below its text. The page number is shown one-based.
    void Paint(QPainter& painter, int page, int pages, double bodyHeight) const {
        painter.save();
        painter.setFont(m_font);
        QPen rule(kRule);
        rule.setWidthF(0.25 * m_mm);
        const double text = QFontMetricsF(m_font, painter.device()).height();
        if (page > 0) {
            painter.setPen(kMuted);
            const QRectF line(0, 0, m_width, text);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_headLeft);
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, m_headRight);
            painter.setPen(rule);
            painter.drawLine(QPointF(0, text + 1.5 * m_mm), QPointF(m_width, text + 1.5 * m_mm));
        }
        // Places the footer text so that it ends exactly at the bottom of the head + body + foot
        // band, with its rule 1.5 mm above.
        const double footTop = HeadHeight() + bodyHeight + FootHeight() - text;
        painter.setPen(rule);
        painter.drawLine(QPointF(0, footTop - 1.5 * m_mm), QPointF(m_width, footTop - 1.5 * m_mm));
        painter.setPen(kMuted);
        const QRectF line(0, footTop, m_width, text);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_footLeft);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         Text("ReportPageOf").arg(page + 1).arg(pages));
        painter.restore();
    }

private:
    double m_width;
    double m_mm;
    QFont m_font;
    QString m_headLeft, m_headRight, m_footLeft;
};

// Takes the first set variable of LC_ALL, LC_PAPER and LANG, without its codeset and modifier:
// "de_DE.UTF-8@euro" gives "de_DE".
QString PaperTerritory() {
    // The POSIX order of the paper's locale; Qt's system locale elsewhere.
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    }
    return QLocale::system().name();
}

} // namespace

QPageSize ReportPageSize() {
    static const QLocale::Territory kLetter[] = {QLocale::UnitedStates,
                                                 QLocale::Canada,
                                                 QLocale::Mexico,
                                                 QLocale::Chile,
                                                 QLocale::Colombia,
                                                 QLocale::CostaRica,
                                                 QLocale::DominicanRepublic,
                                                 QLocale::ElSalvador,
                                                 QLocale::Guatemala,
                                                 QLocale::Nicaragua,
                                                 QLocale::Panama,
                                                 QLocale::PuertoRico,
                                                 QLocale::Venezuela,
                                                 QLocale::Philippines};
    // A territory that is not in the list, including one the locale name does not resolve to, gets
    // A4.
    const QLocale::Territory territory = QLocale(PaperTerritory()).territory();
    for (QLocale::Territory letter : kLetter)
        if (territory == letter)
            return QPageSize(QPageSize::Letter);
    return QPageSize(QPageSize::A4);
}

QMarginsF ReportMargins() {
    // Left, top, right and bottom in that order: 18 mm at the sides, 14 mm at the top and 12 mm at
    // the bottom, read as millimetres where ReportPdf applies them.
    return QMarginsF(18, 14, 18, 12);
}

int PaintReport(const TReport& report, QPagedPaintDevice& device) {
    QPainter painter;
    // Returning 0 tells ReportPdf that nothing was painted.
    if (!painter.begin(&device))
        return 0;
    // The printable area in device pixels. Its width is the body's and the frame's width; its
    // height, less the head and foot, is the height of each body page.
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    TPageFrame frame(report, &device, paint.width());
    const double bodyHeight = paint.height() - frame.HeadHeight() - frame.FootHeight();
    TReportBody body(report, &device);
    body.Paginate(QSizeF(paint.width(), bodyHeight));
    QTextDocument& doc = body.Document();
    const int pages = doc.pageCount();

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.palette.setColor(QPalette::Dark, kRule); // the rule under a page's heading
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        // Moves the document down so that document height page * bodyHeight lands just under the
        // head. The clip keeps the rows of the neighbouring pages out.
        painter.translate(0, frame.HeadHeight() - page * bodyHeight);
        context.clip = QRectF(0, page * bodyHeight, paint.width(), bodyHeight);
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        // Drawn after the restore, so the frame is painted in the untranslated, unclipped
        // coordinates.
        frame.Paint(painter, page, pages, bodyHeight);
    }
    painter.end();
    return pages;
}

QByteArray ReportPdf(const TReport& report, int* pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PDF is written into bytes in memory; nothing touches the disk here.
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in this inner scope, so that it finishes the PDF into bytes before they
        // are returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(ReportPageSize());
        writer.setPageMargins(ReportMargins(), QPageLayout::Millimeter);
        writer.setTitle(
            Text("ReportTitle") + QLatin1Char(' ') + ModelShown(report.Device.Model) +
            (report.Device.Serial.isEmpty() ? QString() : QLatin1Char(' ') + report.Device.Serial));
        writer.setCreator(ReportToolName() + QLatin1Char(' ') + ReportToolVersion());
        const int painted = PaintReport(report, writer);
        // The page count is reported even when it is 0.
        if (pages)
            *pages = painted;
        if (painted == 0)
            return {};
    }
    return bytes;
}

// An empty PDF means layout or painting failed; writing the file is left to
// BoundedFile::SaveWholeFile, which also reports its own error.
bool WriteReportPdf(const TReport& report, const QString& fileName, QString* error, int* pages) {
    const QByteArray pdf = ReportPdf(report, pages);
    if (pdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("the report could not be laid out");
        return false;
    }
    return BoundedFile::SaveWholeFile(fileName, pdf, error);
}
