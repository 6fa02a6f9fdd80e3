/*
 * Converts a "|"-separated Windows filter into the ";;"-separated Qt form by walking the parts in
 * pairs of description and pattern list. The three-argument form builds such a string with a
 * catch-all pair and passes it to the first.
 */
#include "FileDialogFilter.h"

#include <QRegularExpression>
#include <QStringList>

QString FileDialogFilter(const QString& windowsFilter) {
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList entries;
    // The loop steps two parts at a time and ignores a trailing description that has no pattern
    // part: "A|*.a|B" yields only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // "N settings (*.nst)": the parenthesised part is rebuilt from the patterns below.
        static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        // Only a group at the very end is removed: "Data (*.d) files" keeps its text.
        description.remove(trailingPatterns);
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // A pair whose pattern part is empty or holds only ";" lists every file.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString FileDialogFilter(const QString& description, const QString& pattern, const QString& allFilesDescription) {
    return FileDialogFilter(description + QLatin1Char('|') + pattern + QLatin1Char('|') + allFilesDescription +
                            QStringLiteral("|*.*"));
}
