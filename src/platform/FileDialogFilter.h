#pragma once
// File dialog filters are specified the Windows way, "Description|pattern|
// Description|pattern": pairs separated by "|", patterns separated by ";".
// Qt's file dialogs want "Description (pattern pattern);;Description (pattern)".

#include <QString>

// The Qt form of a "|"-separated filter. Each description keeps its text; the
// patterns in parentheses are the pair's own patterns (a description's own
// parenthesised patterns, if any, are replaced by them). "*.*" becomes "*", so
// "All files" also lists files without an extension.
QString FileDialogFilter(const QString& windowsFilter);

// The filter of a dialog for one kind of file: "Description (pattern)" first,
// then every file under the description of all files.
QString FileDialogFilter(const QString& description, const QString& pattern, const QString& allFilesDescription);
