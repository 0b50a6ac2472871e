/*
 * Table tests for HexToBytes, Ucs2HexToString and Md5Hex. HexToBytes reads two-digit hex pairs,
 * allowing ASCII spaces before a pair. It stops at the first character that is neither such a
 * space nor part of a whole pair, keeping the bytes read so far. Ucs2HexToString reads the same
 * kind of text as big-endian 16-bit units and drops zero and byte-order units. Md5Hex is checked
 * both against fixed values and against QCryptographicHash over the text's GB18030 bytes.
 */
#include "hextext.h"
#include "md5hex.h"
#include "testmain.h"
#include "textcodec.h"

#include <QCryptographicHash>

class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    // Blanks may only come before a pair: "1 2" gives nothing, while "   7F  80 " gives 7F 80 with
    // the trailing blanks ignored. An odd last digit is dropped, so "123" gives 12, and "0x1F"
    // gives nothing because x breaks the first pair. Tab, CR, no-break space, full-width digits
    // and Chinese characters all end the reading like any other non-digit.
    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("pairs with blanks") << "01 02 0A ff" << QByteArray::fromHex("01020aff");
        QTest::newRow("pairs without blanks") << "0102" << QByteArray::fromHex("0102");
        QTest::newRow("mixed case") << "aB" << QByteArray::fromHex("ab");
        QTest::newRow("all digit values") << "0123456789abcdefABCDEF"
                                          << QByteArray::fromHex("0123456789abcdefabcdef");
        QTest::newRow("several blanks before a pair") << "   7F  80 " << QByteArray::fromHex("7f80");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("blanks only") << "    " << QByteArray();
        QTest::newRow("blank then one digit") << " 1" << QByteArray();
        QTest::newRow("odd tail dropped") << "123" << QByteArray::fromHex("12");
        QTest::newRow("blank inside a pair") << "1 2" << QByteArray();
        QTest::newRow("stops at non-digit pair") << "00G1" << QByteArray::fromHex("00");
        QTest::newRow("non-digit in second place") << "0g12" << QByteArray();
        QTest::newRow("0x prefix") << "0x1F" << QByteArray();
        QTest::newRow("CR LF ends") << "12\r\n34" << QByteArray::fromHex("12");
        QTest::newRow("tab is not a blank") << "12\t34" << QByteArray::fromHex("12");
        QTest::newRow("tab before a pair") << "\t12" << QByteArray();
        QTest::newRow("Chinese character ends") << QString::fromUtf8("AB中CD")
                                                << QByteArray::fromHex("ab");
        QTest::newRow("full-width digits end") << QString::fromUtf8("01０１") << QByteArray::fromHex("01");
        QTest::newRow("no-break space is not a blank") << QString::fromUtf8("01\u00a002")
                                                       << QByteArray::fromHex("01");
        // Zero bytes are kept as data here, unlike the zero units Ucs2HexToString drops.
        QTest::newRow("zero bytes kept") << "00 00" << QByteArray(2, '\0');
    }
    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexToBytes(text), bytes);
    }

    // Units are read high byte first, so "4E2D" is U+4E2D. Zero units are dropped wherever they
    // stand, and a leading byte-order mark in either order is dropped too. Reading stops at the
    // first non-digit, keeping the units already read, and an unpaired byte at the end is ignored,
    // so "004" gives an empty string.
    void ucs2HexToString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");

        QTest::newRow("two hanzi") << "4E2D6587" << QString::fromUtf8("中文");
        QTest::newRow("blanks between units") << "4e2d 6587" << QString::fromUtf8("中文");
        QTest::newRow("zero unit dropped") << "0041 0000 0042" << "AB";
        QTest::newRow("BOM FEFF dropped") << "FEFF0041" << "A";
        QTest::newRow("reversed BOM FFFE dropped") << "FFFE00410042" << "AB";
        QTest::newRow("odd byte dropped") << "004" << "";
        QTest::newRow("odd last byte ignored") << "004100" << "A";
        QTest::newRow("empty") << "" << "";
        // The two surrogates are kept as they come and together form one character above U+FFFF.
        QTest::newRow("surrogate pair kept") << "D840DC00" << QString::fromUtf8("𠀀");
        QTest::newRow("stops at non-digit") << "00410042ZZ0043" << "AB";
        QTest::newRow("ascii and hanzi")
            << "00480069FF01" << QString::fromUtf8("Hi！");
    }
    void ucs2HexToString()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(Ucs2HexToString(text), result);
    }

    // A high surrogate followed by an ordinary unit is kept as a raw unit, not dropped or
    // replaced, so the string has two units.
    void lonelySurrogateKeptAsUnit()
    {
        const QString s = Ucs2HexToString("D8400041");
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.at(0).unicode(), ushort(0xD840));
        QCOMPARE(s.at(1), QChar('A'));
    }

    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");

        // The empty row is the MD5 of no input at all.
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        // The two time forms are the texts the exit tail hashes for the .vbs and .bat names.
        QTest::newRow("time hh:mm:ss") << "12:34:56" << "95456bfe9e360f986a04f249505f8756";
        QTest::newRow("time hhmmss") << "123456" << "e10adc3949ba59abbe56e057f20f883e";
        QTest::newRow("hanzi") << QString::fromUtf8("欢迎使用") << "d115bbe5f741f9befb227c9c40b7957d";
        QTest::newRow("mixed") << QString::fromUtf8("probedesk升级")
                               << "4a9cf15f03fdcede52654cf43be2316e";
        // Characters that GB18030 encodes in four bytes, per the row name, so the hash depends on
        // the codec handling them.
        QTest::newRow("four-byte GB18030") << QString::fromUtf8("€𠀀")
                                           << "aa5163f538662eb5916730f3d56901b2";
    }
    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        const QString got = Md5Hex(text);
        QCOMPARE(got, hex);
        // Pins Md5Hex to the lower-case hex digest of the toGb bytes, so a change of codec or of
        // letter case would break both compares.
        QCOMPARE(got,
                 QString::fromLatin1(
                     QCryptographicHash::hash(toGb(text), QCryptographicHash::Md5).toHex()));
    }
};

PD_TEST_MAIN(TestHexText)
#include "test_hextext.moc"
