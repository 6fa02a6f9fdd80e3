#pragma once
// Whether the pages hold changes that were neither written to a device nor
// saved to a settings file: the window shows it in its title and asks before a
// command would discard them (Exit, Open, Open last, Read).
//
// The pages are the only store of the configuration, so "changed" is decided
// on what they would write: the item lists of groups 0 to 8 (with the names
// held for rows beyond the tables) as built now, against the same lists when
// the pages last matched a device or a file. An edit taken back is no change;
// a change no builder sees (the port selector, the language list) is none
// either. The controls only say when to compare again: every edit, tick,
// choice and cell of the pages schedules one comparison for the next turn of
// the event loop.

#include "PacketParser.h"

#include <QObject>
#include <QTimer>
#include <functional>

class TCatalogue;

class TPageChanges : public QObject {
    Q_OBJECT
public:
    // Watches the controls of the catalogue's pages; the pages as they are now
    // hold no changes.
    explicit TPageChanges(const TCatalogue& catalogue, QObject* parent = nullptr);

    // As of the last comparison (Check compares now).
    bool Modified() const { return m_modified; }
    // Compares the pages now, instead of at the next turn of the event loop.
    void Check();
    // The pages as they are now match a device or a file: after a read, a
    // write, a restore, a save and an open.
    void MarkUnmodified();
    // A change the tool makes to the pages by itself (a device identified by the
    // status query of a connect): pages without changes stay so, pages with
    // changes keep them.
    void KeepState(const std::function<void()>& change);
    // Something on the pages may have changed: compared at the next turn of the
    // event loop.
    void Changed();

signals:
    void ModifiedChanged(bool modified);

private:
    TPacketArray Current() const;
    void Watch(QWidget* page);
    void SetModified(bool modified);

    const TCatalogue& m_catalogue;
    TPacketArray m_baseline;
    bool m_baselineValid = false;
    bool m_modified = false;
    QTimer m_pending;
};
