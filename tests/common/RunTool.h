#pragma once
// Runs one of the built tools (beside the test executable) as a user would and
// collects what it reported.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

struct TToolRun {
    // -1: the tool did not start or did not finish in time; -2: it crashed.
    int exitCode = -1;
    QString out;         // standard output, decoded as UTF-8
    QString err;         // standard error, decoded as UTF-8
    QByteArray outBytes; // standard output as written
};

// Path of a built tool beside the test executable.
inline QString ToolPath(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Whether the command-line tool and the device emulator were built beside the
// test executable; the tests that run them are skipped otherwise.
inline bool CliAndDevsimBuilt() {
    return QFile::exists(ToolPath(QStringLiteral("nconfig-cli"))) &&
           QFile::exists(ToolPath(QStringLiteral("nconfig-devsim")));
}

inline TToolRun RunTool(const QString& name, const QStringList& args, int timeoutMs = 30000) {
    QProcess process;
    process.start(ToolPath(name), args);
    TToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("<did not finish>");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.outBytes = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Table-driven checks of a tool's printed output: the columns "language" (the
// language the tool speaks), "extra" (arguments to add), "lines" (whole lines
// that must stand in the output) and "missing" (texts that must not appear).
inline void AddOutputColumns() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("missing");
}

// The first expectation of those columns the output does not meet, with the
// output; empty when it meets them all.
inline QString UnmetOutputLine(const QString& out, const QStringList& lines, const QStringList& missing) {
    const QStringList printed = out.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (!printed.contains(line))
            return QStringLiteral("no line \"%1\" in:\n%2").arg(line, out);
    for (const QString& text : missing)
        if (out.contains(text))
            return QStringLiteral("\"%1\" in:\n%2").arg(text, out);
    return {};
}
