// The reply dispatcher: which reader a reply reaches.
#include "Catalogue.h"
#include "StatusPanel.h"

#include <QTest>

// Each slot builds its own headless pages and catalogue, so no state carries from one test to the
// next; QtTest feeds the rows of a slot ending in _data to the slot of the same name without that
// suffix.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // An F1 reply keeps its item 000 as the model text and its item 002 as the version, passes the
    // version to the DeviceVersion service, and replaces whatever the IMEI panel showed with
    // "IMEI: N/A".
    void dispatch_statusReplyResetsImeiAndReadsIdentity() {
        THeadlessPages pages;
        std::string version;
        TCatalogueServices services;
        services.DeviceVersion = [&](const std::string& v) { version = v; };
        TCatalogue catalogue(pages.Controls(), services);
        pages.Controls().StatusImeiPanel->setText(QStringLiteral("IMEI: 1"));
        catalogue.DispatchReply("F1", {{"000", "Dev: N20D"}, {"001", "123"}, {"002", "Ver: 1.27"}});
        QCOMPARE(pages.Controls().StatusImeiPanel->text(), QStringLiteral("IMEI: N/A"));
        QCOMPARE(catalogue.ModelText(), std::string("Dev: N20D"));
        QCOMPARE(catalogue.VersionText(), std::string("Ver: 1.27"));
        QCOMPARE(version, std::string("Ver: 1.27"));
    }

    // Only an F3 reply whose first item id begins with the digit 0 reaches the group 0 reader that
    // takes item 000, even though every row carries that item.
    void dispatch_firstItemPicksTheReader_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<bool>("modelRead");
        QTest::newRow("group 0 reply") << "F3" << "010" << true;
        QTest::newRow("group 1 reply holding a model item") << "F3" << "100" << false;
        QTest::newRow("not a digit") << "F3" << "H10" << false;
        QTest::newRow("other command") << "F5" << "010" << false;
    }
    void dispatch_firstItemPicksTheReader() {
        QFETCH(QString, command);
        QFETCH(QString, firstId);
        QFETCH(bool, modelRead);
        THeadlessPages pages;
        TCatalogue catalogue(pages.Controls(), {});
        // The model item comes second, so the row's first id alone decides which reader runs.
        catalogue.DispatchReply(command.toStdString(), {{firstId.toStdString(), "x"}, {"000", "Dev: N05"}});
        QCOMPARE(catalogue.ModelText() == "Dev: N05", modelRead);
        // Only a status reply resets the IMEI.
        QVERIFY(pages.Controls().StatusImeiPanel->text().isEmpty());
    }

    void dispatch_replyWithoutItemsReadsNothing() {
        THeadlessPages pages;
        TCatalogue catalogue(pages.Controls(), {});
        // With no first item there is nothing to pick a reader by, so the model text stays empty.
        catalogue.DispatchReply("F3", {});
        QVERIFY(catalogue.ModelText().empty());
    }
};

// Creates the test object on the heap for a test runner to execute.
QObject* NewTestCatalogue() {
    return new TestCatalogue;
}

#include "tst_catalogue.moc"
