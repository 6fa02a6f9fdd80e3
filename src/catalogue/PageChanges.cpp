/*
 * Tracks whether the pages differ from a kept baseline. Watch connects change signals of line
 * edits, combo boxes, checkable buttons and tables on four pages to Changed, which restarts a
 * zero-interval single-shot timer, so a burst of edits leads to one Check at the next event loop
 * turn. Check rebuilds all group items through the catalogue and compares them with m_baseline;
 * MarkUnmodified replaces the baseline. ModifiedChanged is emitted only when the flag flips.
 */
#include "PageChanges.h"

#include "Catalogue.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <exception>

TPageChanges::TPageChanges(const TCatalogue& catalogue, QObject* parent) : QObject(parent), m_catalogue(catalogue) {
    // Restarting a single-shot zero-interval timer merges every signal before the next turn into
    // one comparison.
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &TPageChanges::Check);
    const TCatalogueControls& pages = catalogue.Controls();
    for (QWidget* page : std::initializer_list<QWidget*>{pages.MainTbs, pages.GPRSGSMReportingTbs,
                                                         pages.TextSMSreportingTbs, pages.ComportTbs})
        Watch(page);
    MarkUnmodified();
}

void TPageChanges::Watch(QWidget* page) {
    const auto changed = [this] { Changed(); };
    // Only controls present when Watch runs are connected; widgets created later are not watched.
    for (QWidget* control : page->findChildren<QWidget*>()) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textChanged, this, changed); // also the edits inside spin boxes
        else if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::currentIndexChanged, this, changed);
        else if (auto* box = qobject_cast<QAbstractButton*>(control); box && box->isCheckable())
            connect(box, &QAbstractButton::toggled, this, changed);
        else if (auto* grid = qobject_cast<QTableWidget*>(control))
            connect(grid, &QTableWidget::itemChanged, this, changed);
    }
}

TPacketArray TPageChanges::Current() const {
    TPacketArray packets(9);
    // Nine packets, groups 0 to 8, each with its held names appended, so a held row counts toward
    // a change too.
    for (int group = 0; group <= 8; ++group) {
        m_catalogue.BuildGroup(group, packets[std::size_t(group)].Items);
        m_catalogue.AppendHeldItems(group, packets[std::size_t(group)].Items);
    }
    return packets;
}

void TPageChanges::Changed() {
    m_pending.start();
}

void TPageChanges::Check() {
    m_pending.stop();
    try {
        // Without a valid baseline every comparison reports a change.
        SetModified(!m_baselineValid || Current() != m_baseline);
    } catch (const std::exception&) {
        // Pages a builder refuses cannot be compared: they are not what was kept.
        SetModified(true);
    }
}

void TPageChanges::MarkUnmodified() {
    m_pending.stop();
    try {
        m_baseline = Current();
        m_baselineValid = true;
    } catch (const std::exception&) {
        // Each later Check then reports modified until a baseline is kept.
        m_baselineValid = false;
    }
    SetModified(false);
}

void TPageChanges::KeepState(const std::function<void()>& change) {
    // Compares first so the state before the change is current, then either keeps comparing
    // against the old baseline or takes the changed pages as the new one.
    Check();
    const bool modified = m_modified;
    change();
    if (modified)
        Check();
    else
        MarkUnmodified();
}

void TPageChanges::SetModified(bool modified) {
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit ModifiedChanged(modified);
}
