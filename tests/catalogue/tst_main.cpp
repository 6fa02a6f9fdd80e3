// One executable for the catalogue layer: the platform controls of the pages and
// the readers and builders, each a test class of its own.
#include <QApplication>
#include <QTest>
#include <memory>

QObject* NewTestControls();
QObject* NewTestCatalogue();
QObject* NewTestGroup0();
QObject* NewTestChannels();
QObject* NewTestPages();
QObject* NewTestDeviceLists();
QObject* NewTestModelMatrix();
QObject* NewTestNames();
QObject* NewTestEventCode();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    for (auto make : {NewTestControls, NewTestCatalogue, NewTestGroup0, NewTestChannels, NewTestPages,
                      NewTestDeviceLists, NewTestModelMatrix, NewTestNames, NewTestEventCode}) {
        std::unique_ptr<QObject> test(make());
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
