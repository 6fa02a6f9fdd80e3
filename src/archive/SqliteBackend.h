#pragma once
// The archive in one SQLite file (Qt's QSQLITE driver).
//
// - A new archive is made whole in a temporary file beside the target and then
//   renamed into place without replacing anything, so that no program ever sees
//   a half-made archive and two programs making it at once end with one.
// - The file and the folder the tool makes are private to the user (0600 and
//   0700): the archive holds access codes, keys and APN credentials.
// - Ours is told before SQLite even opens the file: a regular file whose
//   header is SQLite's and carries the application id below. Anything else
//   (another SQLite database, any other file) is left exactly as it was.
// - Write-ahead logging (set when the file is made, kept by the file) and a
//   busy time-out let the window and nconfig-cli write at the same time.

#include "ArchiveBackend.h"

class TSqliteBackend final : public TArchiveBackend {
public:
    // PRAGMA application_id of our files: "NCFA".
    static constexpr qint32 kApplicationId = 0x4E434641;

    explicit TSqliteBackend(TArchiveLocation location) : m_location(std::move(location)) {}

    const TArchiveDialect& Dialect() const override { return SqliteDialect(); }
    QString Where() const override { return m_location.Path; }
    bool Connect(const QString& connectionName, bool create, TArchiveError* error) override;
    bool AdoptsEmptyDatabase() const override { return false; }

private:
    bool Fail(TArchiveFault fault, const QString& detail, TArchiveError* error) const;
    bool MakeFolder(TArchiveError* error) const;
    bool MakeFile(const QString& connectionName, TArchiveError* error) const;
    bool CheckOurs(TArchiveError* error) const;

    TArchiveLocation m_location;
};
