#pragma once
// The text of a PDF as a reader gets it, through pdftotext (poppler-utils):
// "raw" keeps the order in which each page was painted (a table row by row,
// the lines of a cell together), "layout" the lines as they stand on the page.
// Pages end with a form feed.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

inline bool PdfToolsFound() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString PdfText(const QString& pdfFile, bool layout = false) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {layout ? QStringLiteral("-layout") : QStringLiteral("-raw"), QStringLiteral("-enc"),
                   QStringLiteral("UTF-8"), pdfFile, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>")
            .arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of a text, one space between them: a sentence can be looked for
// whatever lines and cells it was broken into.
inline QString Words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
}
