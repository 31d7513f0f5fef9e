// Value conversions between display text, register form and file text.
#include "formats.h"
#include "identification.h"
#include "instrument_text.h"
#include "register_text.h"
#include "texts.h"
#include "value_lists.h"

#include <QtTest>

using namespace mixora;

class TestFormats : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs each slot ending in _data with the slot of the same name without it: the data
    // slot adds columns and rows, and the test slot runs once per row, reading that row's columns
    // with QFETCH by the same names and types.
    void scaled_sent_data();
    void scaled_sent();
    void rejected_text_data();
    void rejected_text();
    void received_shown_data();
    void received_shown();
    void weight_register_pair();
    void general_and_formatted_floats_data();
    void general_and_formatted_floats();
    void plain_decimal_data();
    void plain_decimal();
    void register_text_form();
    void instrument_text_data();
    void instrument_text();
    void choices_and_lists();
    void generations_data();
    void generations();
};

// kind: w = weight, t = tenths, n = number; activity = rounded half to even, else cut to zero
void TestFormats::scaled_sent_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("activity");
    QTest::addColumn<qlonglong>("sent");
    // The first row guards against binary float error: 12.34 scaled by 100 must give exactly 1234
    // under cut toward zero, not 1233.
    QTest::newRow("d2 exact parameter, never 1233") << "w" << "12.34" << 2 << false << 1234LL;
    QTest::newRow("d2 extra digit cut") << "w" << "12.349" << 2 << false << 1234LL;
    QTest::newRow("d2 negative") << "w" << "-1.5" << 2 << true << -150LL;
    // Cut toward zero drops the extra digit, so -2.37 at one decimal gives -23 as a parameter,
    // while the next row rounds the same text to -24.
    QTest::newRow("d1 parameter cut toward zero") << "w" << "-2.37" << 1 << false << -23LL;
    QTest::newRow("d1 activity rounded") << "w" << "-2.37" << 1 << true << -24LL;
    // Half to even sends a tie to the even neighbour: 12.5 gives 12 and 13.5 gives 14, while 12.51
    // is past the tie and gives 13.
    QTest::newRow("d0 half to even down") << "w" << "12.5" << 0 << true << 12LL;
    QTest::newRow("d0 half to even up") << "w" << "13.5" << 0 << true << 14LL;
    QTest::newRow("d0 above half") << "w" << "12.51" << 0 << true << 13LL;
    QTest::newRow("d0 unscaled") << "w" << "125" << 0 << false << 125LL;
    QTest::newRow("d3 many digits exact") << "w" << "0.001" << 3 << false << 1LL;
    QTest::newRow("d2 short fraction") << "w" << "7.1" << 2 << false << 710LL;
    QTest::newRow("d2 leading point") << "w" << ".5" << 2 << false << 50LL;
    QTest::newRow("d2 plus sign and spaces") << "w" << " +3.25 " << 2 << false << 325LL;
    // Exponent notation is accepted, so 1.5e1 is 15 and gives 1500 at two decimals.
    QTest::newRow("d2 exponent") << "w" << "1.5e1" << 2 << false << 1500LL;
    // The weight result is kept as a signed 32-bit value, so 3000000000 wraps to 3000000000 -
    // 4294967296 = -1294967296 instead of failing.
    QTest::newRow("d0 wraps as 32-bit") << "w" << "3000000000" << 0 << false << -1294967296LL;
    // Tenths are scaled by ten: 22.5 and 27.5 are ties that round to the even 22 and 28.
    QTest::newRow("tenths activity 2.25") << "t" << "2.25" << 1 << true << 22LL;
    QTest::newRow("tenths activity 2.75") << "t" << "2.75" << 1 << true << 28LL;
    QTest::newRow("tenths parameter cut") << "t" << "2.79" << 1 << false << 27LL;
    // Tenths and plain numbers keep only the low 16 bits: 6553.6 gives 65536 and becomes 0, 70000
    // becomes 4464, and -1 becomes 65535.
    QTest::newRow("tenths low 16 bits") << "t" << "6553.6" << 1 << false << 0LL;
    QTest::newRow("number") << "n" << "12" << 0 << false << 12LL;
    QTest::newRow("number low 16 bits") << "n" << "70000" << 0 << false << 4464LL;
    QTest::newRow("number negative") << "n" << "-1" << 0 << false << 65535LL;
}

void TestFormats::scaled_sent() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, activity);
    QFETCH(qlonglong, sent);
    // The activity column chooses half to even and the parameter case chooses cut toward zero, and
    // the kind column chooses which converter gets that rounding.
    const Rounding r = activity ? Rounding::HalfEven : Rounding::TowardZero;
    if (kind == "w") QCOMPARE(qlonglong(weight_to_raw(text, decimals, r)), sent);
    if (kind == "t") QCOMPARE(qlonglong(tenths_to_register(text, r)), sent);
    if (kind == "n") QCOMPARE(qlonglong(number_to_register(text)), sent);
}

void TestFormats::rejected_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("message");
    // Floating point text must use a point as the decimal mark, so a comma is refused along with
    // empty, sign-only, doubled-point and bare-exponent text.
    QTest::newRow("comma") << "12,5" << false << "'12,5' is not a valid floating point value";
    QTest::newRow("empty") << "" << false << "'' is not a valid floating point value";
    QTest::newRow("letters") << "abc" << false << "'abc' is not a valid floating point value";
    QTest::newRow("sign only") << "-" << false << "'-' is not a valid floating point value";
    QTest::newRow("two points") << "1.2.3" << false << "'1.2.3' is not a valid floating point value";
    QTest::newRow("bare exponent") << "1e" << false << "'1e' is not a valid floating point value";
    // The integer message wraps the text in two quote marks on each side, where the floating point
    // message uses one, and a value past the integer range is refused, not wrapped.
    QTest::newRow("integer with point") << "1.5" << true << "''1.5'' is not a valid integer value";
    QTest::newRow("integer empty") << "" << true << "'''' is not a valid integer value";
    QTest::newRow("integer too large") << "99999999999" << true << "''99999999999'' is not a valid integer value";
}

void TestFormats::rejected_text() {
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QFETCH(QString, message);
    // Each row must throw ConversionError. Returning normally reaches QFAIL, and the caught
    // message must match the expected text exactly.
    try {
        if (integer)
            number_to_register(text);
        else
            weight_to_raw(text, 2, Rounding::TowardZero);
        QFAIL("conversion accepted an invalid text");
    } catch (const ConversionError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestFormats::received_shown_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("d2 negative") << "w" << -150 << 2 << "0.00" << "-1.50";
    QTest::newRow("d0 format 0") << "w" << 125 << 0 << "0" << "125";
    // An empty format, used when the decimals are not yet known, still shows the raw value as an
    // integer.
    QTest::newRow("no decimals known yet") << "w" << 125 << 0 << "" << "125";
    // Six decimals show only five: 1234567 is 1.234567 and prints as 1.23457, matching
    // weight_format_for(6).
    QTest::newRow("d6 shows five decimals") << "w" << 1234567 << 6 << "0.00000" << "1.23457";
    QTest::newRow("d3 small") << "w" << 5 << 3 << "0.000" << "0.005";
    QTest::newRow("tenths max") << "t" << 65535 << 1 << "0.0" << "6553.5";
    QTest::newRow("tenths zero") << "t" << 0 << 1 << "0.0" << "0.0";
    QTest::newRow("number") << "n" << 65535 << 0 << "" << "65535";
}

void TestFormats::received_shown() {
    QFETCH(QString, kind);
    QFETCH(int, raw);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    if (kind == "w") QCOMPARE(weight_from_raw(raw, decimals, format), shown);
    // Tenths and numbers come from one unsigned 16-bit register, so 65535 shows as 6553.5 or 65535
    // and never as a negative.
    if (kind == "t") QCOMPARE(tenths_from_register(uint16_t(raw)), shown);
    if (kind == "n") QCOMPARE(number_from_register(uint16_t(raw)), shown);
}

void TestFormats::weight_register_pair() {
    uint16_t high = 0, low = 0;
    // -1.50 at two decimals gives raw -150, which is 0xFFFFFF6A in 32 bits, so the high register
    // is 0xFFFF and the low register is 0xFF6A.
    split_registers(weight_to_raw("-1.5", 2, Rounding::TowardZero), high, low);
    QCOMPARE(high, uint16_t(0xFFFF));
    QCOMPARE(low, uint16_t(0xFF6A));
    // Joining the pair gives back the signed value, so the weight shows as -1.50 again.
    QCOMPARE(weight_from_raw(join_registers(0xFFFF, 0xFF6A), 2, weight_format_for(2)), QString("-1.50"));
    // The format has one zero after the point per decimal, and stops at five decimals even when
    // six are asked for.
    QCOMPARE(weight_format_for(0), QString("0"));
    QCOMPARE(weight_format_for(1), QString("0.0"));
    QCOMPARE(weight_format_for(3), QString("0.000"));
    QCOMPARE(weight_format_for(6), QString("0.00000"));
}

void TestFormats::general_and_formatted_floats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // An empty format selects format_general, which prints the shortest usual form without
    // exponent notation, even for 1e20 and 0.000012.
    QTest::newRow("general half") << 12.5 << "" << "12.5";
    QTest::newRow("general sum") << (0.1 + 0.2) << "" << "0.3";
    QTest::newRow("general large") << 1e20 << "" << "100000000000000000000";
    QTest::newRow("general small") << 0.000012 << "" << "0.000012";
    QTest::newRow("general integer") << -7.0 << "" << "-7";
    // A fixed format rounds half away from zero, so 12.345 gives 12.35 and -0.5 gives -1.
    QTest::newRow("format two decimals") << 12.345 << "0.00" << "12.35";
    QTest::newRow("format pads") << 3.0 << "0.000" << "3.000";
    QTest::newRow("format negative") << -0.5 << "0" << "-1";
    // A value that rounds to zero is shown without a minus sign.
    QTest::newRow("format negative zero") << -0.001 << "0.00" << "0.00";
}

void TestFormats::general_and_formatted_floats() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // The second check reads format_general of the value back on every row, including the rows
    // with a format.
    QCOMPARE(format.isEmpty() ? format_general(value) : format_float(value, format), text);
    // The general text reads back to the same double.
    QCOMPARE(parse_float(format_general(value)), value);
}

void TestFormats::plain_decimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    // A plain decimal is an optional sign, ASCII digits, and optionally a point with digits on
    // both sides of it.
    QTest::newRow("integer") << "12" << true;
    QTest::newRow("signed fraction") << "-12.50" << true;
    QTest::newRow("plus") << "+1" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("exponent") << "1e5" << false;
    QTest::newRow("trailing point") << "1." << false;
    QTest::newRow("leading point") << ".5" << false;
    // Whitespace, exponents and any other characters make the text not plain, including a number
    // followed by SQL text and non-ASCII digits such as the Arabic-Indic one.
    QTest::newRow("space") << "1 " << false;
    QTest::newRow("statement") << "1); DROP TABLE Activity;--" << false;
    QTest::newRow("arabic digits") << QString::fromUtf8("\u0661") << false;
}

void TestFormats::plain_decimal() {
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(is_plain_decimal(text), plain);
}

void TestFormats::register_text_form() {
    // Each register holds two characters, the first in the low byte: 'A' 0x41 and 'B' 0x42 give
    // 0x4241, a lone 'C' gives 0x0043, and the unused registers are zero.
    const QVector<uint16_t> abc = pack_text("ABC", 7);
    QCOMPARE(abc, (QVector<uint16_t>{0x4241, 0x0043, 0, 0, 0, 0, 0}));
    QCOMPARE(unpack_text(abc), QString("ABC"));
    const QString full = "ABCDEFGHIJKLMN"; // 14 characters fill all seven registers
    const QVector<uint16_t> regs = pack_text(full, 7);
    QCOMPARE(regs.last(), uint16_t('M' | ('N' << 8)));
    QCOMPARE(unpack_text(regs), full);
    // Characters beyond two per register are dropped, so 17 characters in seven registers read
    // back as the first 14.
    QCOMPARE(unpack_text(pack_text(full + "XYZ", 7)), full);
    // Windows-1252 round trip of accented letters and the euro sign.
    const QString accented = QString::fromUtf8("Però €5");
    // Characters are stored as Windows-1252 bytes, so accented letters and the euro sign, byte
    // 0x80, survive a round trip.
    QCOMPARE(unpack_text(pack_text(accented, 12)), accented);
    QCOMPARE(pack_text(QString::fromUtf8("€"), 1).first(), uint16_t(0x80));
    // A zero inside the text does not cut it short.
    QCOMPARE(unpack_text(pack_text(QString("A") + QChar(0) + "B", 2)), QString("AB"));
}

void TestFormats::choices_and_lists() {
    ValueLists lists;
    // For variant "15" the display name "ATT.CONF" stands for the stored value "DOS.MAN", so
    // looking up "DOS.MAN" among the display names gives -1.
    lists.build("15");
    QCOMPARE(lists.activity_type.position("DOS.MAN"), -1);
    // choice_to_register turns the -1 of a missing choice into 0xFFFF.
    QCOMPARE(choice_to_register(lists.activity_type.position("DOS.MAN")), uint16_t(0xFFFF));
    QCOMPARE(lists.activity_type.position("ATT.CONF"), 1);
    QCOMPARE(lists.activity_type.display_to_stored("ATT.CONF"), QString("DOS.MAN"));
    QCOMPARE(lists.activity_type.stored_to_display("DOS.MAN"), QString("ATT.CONF"));
    // A stored value that is not in the list maps to position 0.
    QCOMPARE(lists.activity_type.position_of_stored("unknown"), 0);
    QCOMPARE(lists.on_off.display_to_stored("ON"), QString("On"));
    // After building for variant "07", "DOS.MAN" is itself a display name at position 1, and the
    // activity type list has nine entries.
    lists.build("07");
    QCOMPARE(lists.activity_type.position("DOS.MAN"), 1);
    QCOMPARE(lists.activity_type.display.size(), 9);
}

void TestFormats::generations_data() {
    QTest::addColumn<int>("reg9500");
    QTest::addColumn<int>("reg9505");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("input1");
    QTest::addColumn<int>("input6");
    QTest::addColumn<QString>("title");
    QTest::newRow("07 rel 20") << 0x0714 << 1 << "0720" << 18 << 1000 << 16 << 17 << " - QZR4850 Pr.07 Rel.2.0";
    QTest::newRow("07 rel 18") << 0x0712 << 0 << "0718" << 18 << 100 << 15 << 16 << " - QZR4850 Pr.07 Rel.1.8";
    QTest::newRow("07 rel 12") << 0x070C << 2 << "0712" << 17 << 100 << 11 << 12 << " - QZR4850 Pr.07 Rel.1.2";
    QTest::newRow("07 rel 10") << 0x070A << 1 << "0710" << 15 << 1000 << 11 << 12 << " - QZR4850 Pr.07 Rel.1.0";
    QTest::newRow("15") << 0x0F1E << 1 << "1530" << 15 << 1000 << 12 << 13 << " - QZR4850 Pr.15 Rel.3.0";
    QTest::newRow("other, 3 digits") << 0x7B05 << 1 << "2305" << 15 << 1000 << 0 << 0 << " - QZR4850 Pr.23 Rel.0.5";
}

void TestFormats::generations() {
    QFETCH(int, reg9500);
    QFETCH(int, reg9505);
    QFETCH(QString, code);
    QFETCH(int, columns);
    QFETCH(int, capacity);
    QFETCH(int, input1);
    QFETCH(int, input6);
    QFETCH(QString, title);
    Identification ident;
    // Before apply_identification runs, the generation reports 15 columns.
    QCOMPARE(ident.generation().sg1_columns, 15);
    // The two identification registers set the code, the generation, the recipe capacity and the
    // title suffix that the row then checks.
    ident.apply_identification(uint16_t(reg9500), uint16_t(reg9505));
    QCOMPARE(ident.code, code);
    QCOMPARE(ident.generation().sg1_columns, columns);
    QCOMPARE(ident.recipe_capacity, capacity);
    QCOMPARE(ident.title_suffix(), title);
    ValueLists lists;
    // The lists are built for the variant taken from the identification, because the input
    // functions depend on both.
    lists.build(ident.variant);
    QCOMPARE(int(lists.input_functions_for(ident, 1).size()), input1);
    QCOMPARE(int(lists.input_functions_for(ident, 6).size()), input6);
    // Only rows with input functions for input 6 check that the last of them is "Sel. Ric".
    if (input6) QCOMPARE(lists.input_functions_for(ident, 6).last(), QString("Sel. Ric"));
}

void TestFormats::instrument_text_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refused"); // empty: the text fits
    // The refused column is empty when the text fits; otherwise it is the part the message names,
    // either a character with its code point or a code point alone.
    QTest::newRow("plain") << "FARINA 00" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("Caffè àü ñ") << "";
    // Characters from Windows-1252 bytes 0x80 to 0x9F are accepted, but U+0081, which has no
    // character in that code page, is refused, as are NUL and tab.
    QTest::newRow("code page 0x80 to 0x9F") << QString::fromUtf8("€ „ Œ ™") << "";
    QTest::newRow("Greek") << QString::fromUtf8("Ωmega") << QString::fromUtf8("Ω (U+03A9)");
    QTest::newRow("Chinese") << QString::fromUtf8("面粉") << QString::fromUtf8("面 (U+9762)");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("a😀") << QString::fromUtf8("😀 (U+1F600)");
    QTest::newRow("undefined byte 0x81") << QString(QChar(0x81)) << "U+0081";
    QTest::newRow("NUL") << QString("ab") + QChar(0) + "c" << "U+0000";
    QTest::newRow("tab") << "a\tb" << "U+0009";
}

void TestFormats::instrument_text() {
    QFETCH(QString, typed);
    QFETCH(QString, refused);
    // The reason starts as "unchanged" so the check can prove that an accepted text leaves it
    // untouched.
    QString why = "unchanged";
    QCOMPARE(fits_instrument_text(typed, &why), refused.isEmpty());
    // A refused text fills the reason with the T_CarattereNonAmmesso text, with the refused part
    // put in for its placeholder.
    QCOMPARE(why, refused.isEmpty() ? QString("unchanged") : text(T_CarattereNonAmmesso).arg(refused));
    // What fits goes through the code page unchanged, so it never becomes "?" at save.
    if (refused.isEmpty()) QCOMPARE(from_cp1252(to_cp1252(typed)), typed);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
