#pragma once
// Settings a device accepts but cannot work with: a GPRS channel without a
// server or with port 0, the primary and backup on the same channel, SMS events
// ticked for a telephone without a number, a period switched on with the value
// 0. Before a write the window and nconfig-cli write ask once, listing them all;
// the user (or --yes) may write anyway.

#include <QString>
#include <QStringList>
#include <functional>

class TCatalogue;

// One translated line per finding, in the order of the pages; empty when there
// is nothing to warn about.
QStringList WriteWarnings(const TCatalogue& catalogue, const std::function<QString(const QString&)>& lookup);

// The question that lists the findings: a heading, one line each, then whether
// to write anyway.
QString WriteWarningsQuestion(const QStringList& warnings, const std::function<QString(const QString&)>& lookup);
