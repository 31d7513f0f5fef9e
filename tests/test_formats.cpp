#include "formats.h"
#include "register_text.h"

#include <QtTest>

using namespace mixora;

class TestFormats : public QObject {
    Q_OBJECT
private slots:
    void weight_sent_data();
    void weight_sent();
};

void TestFormats::weight_sent_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("activity");
    QTest::addColumn<int>("raw");
    QTest::newRow("d2 parameter exact") << "12.34" << 2 << false << 1234;
}

void TestFormats::weight_sent() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, activity);
    QFETCH(int, raw);
    QCOMPARE(weight_to_raw(text, decimals, activity ? Rounding::HalfEven : Rounding::TowardZero), raw);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
