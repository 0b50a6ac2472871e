// Glyph split, bitmaps and the C text of the font page's arrays, drawn with
// the real "WenQuanYi Zen Hei Sharp" face (embedded bitmaps at 12 and 16 px).
#include "testmain.h"
#include "dialoganswers.h"
#include "fontarray.h"
#include "glyphrender.h"
#include "glyphtests.h"
#include "textcodec.h"

#include <QFile>
#include <QFontInfo>
#include <QRegularExpression>

// Reverses the bit order of one byte, so bit i moves to bit 7-i. For example 0x01 becomes 0x80,
// 0x03 becomes 0xC0 and 0x0F becomes 0xF0. The tests use it to compare the MSB-first and LSB-first
// renderings byte by byte.
static uchar mirror(uchar b)
{
    uchar r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= uchar(0x80 >> i);
    return r;
}

// The values of a definition text, in order.
static QByteArray valuesOf(const QString &definition)
{
    QByteArray out;
    // Only "0x", then two upper-case hex digits, then a comma, is taken as a value. The text
    // "0x0A,0xFF," gives the bytes 0x0A and 0xFF. A lower-case value, or one without its comma, is
    // not picked up.
    const QRegularExpression re(QStringLiteral("0x([0-9A-F]{2}),"));
    auto it = re.globalMatch(definition);
    while (it.hasNext())
        out.append(char(it.next().captured(1).toInt(nullptr, 16)));
    return out;
}

// Test class for the glyph code. QTest runs each slot X once for every row that the slot X_data
// adds, and QFETCH reads that row's columns.
class TestGlyphRender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void split_data();
    void split();
    void block_data();
    void block();
    void decl_data();
    void decl();
    void bitOrderMirrorsAndPads_data();
    void bitOrderMirrorsAndPads();
    void singleTextGolden_data();
    void singleTextGolden();
    void singleTextInvariants_data();
    void singleTextInvariants();
    void tableGolden();
    void sizeCap();
};

void TestGlyphRender::initTestCase()
{
    // Every bitmap and reference-file comparison depends on this exact face. If the family
    // resolves to a fallback, the run stops here with the package hint instead of failing later on
    // mismatched bytes.
    QVERIFY2(QFontInfo(QFont(sharpFace)).family() == sharpFace, "fonts-wqy-zenhei is needed");
}

void TestGlyphRender::split_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("glyphs");
    using L = QList<QByteArray>;
    // Empty input gives no glyphs and a count of zero.
    QTest::newRow("empty") << QByteArray() << L{};
    QTest::newRow("A and first GB2312 hanzi")
        << toGb(QStringLiteral("A啊")) << L{"A", QByteArray("\xB0\xA1")};
    // The length 4 is passed explicitly so that the embedded NUL stays in the QByteArray. Each
    // control byte then becomes a glyph of its own.
    QTest::newRow("DEL, NUL and line feed are glyphs")
        << QByteArray("\x7F\n\x00z", 4) << L{"\x7F", "\n", QByteArray(1, '\0'), "z"};
    // A four-byte character becomes two two-byte glyphs.
    QTest::newRow("four-byte character")
        << toGb(QStringLiteral("a\U00020000b"))
        << L{"a", QByteArray("\x95\x32"), QByteArray("\x82\x36"), "b"};
    // 0x81 opens a two-byte pair even though 0x40 on its own is a printable ASCII byte, so the
    // splitter keeps the pair together.
    QTest::newRow("GBK lead with ASCII trail byte")
        << QByteArray("\x81\x40x") << L{QByteArray("\x81\x40"), "x"};
    // A lead byte with nothing after it is emitted as a one-byte glyph and is not dropped.
    QTest::newRow("lone lead byte at the end")
        << QByteArray("ab\xB0") << L{"a", "b", QByteArray("\xB0")};
}

void TestGlyphRender::split()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, glyphs);
    // font_glyph_count must agree with the length of the split list for every row, so the two
    // functions cannot drift apart.
    QCOMPARE(font_glyph_split(bytes), glyphs);
    QCOMPARE(font_glyph_count(bytes), glyphs.size());
}

void TestGlyphRender::block_data()
{
    QTest::addColumn<QByteArray>("glyph");
    QTest::addColumn<QByteArray>("bitmap");
    QTest::addColumn<QString>("expected");
    const QByteArray twelve = QByteArray::fromHex("000102030405060708090A0B");
    // Fewer than 16 values fit on one line. The block is an indented comment line holding the
    // glyph, then one indented line of values, each followed by a comma. Every line ends with CR
    // LF.
    QTest::newRow("12 bytes, one line")
        << QByteArray("A") << twelve
        << QStringLiteral("    /* A */\r\n    0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,"
                          "0x08,0x09,0x0A,0x0B,\r\n");
    QByteArray sixteen(16, '\xFF');
    const QString line16 = QStringLiteral("0xFF,").repeated(16);
    // The comment shows the glyph decoded as text: the bytes B0 A1, which the split rows get from
    // toGb("啊"), appear as 啊. At exactly 16 values the line is closed once by the final CR LF, so
    // no empty second line appears.
    QTest::newRow("exactly 16: no break after the last comma")
        << QByteArray("\xB0\xA1") << sixteen
        << QStringLiteral("    /* 啊 */\r\n    ") + line16 + QStringLiteral("\r\n");
    // 32 values make two full lines of 16.
    QTest::newRow("32 bytes, two lines")
        << QByteArray("x") << QByteArray(32, '\xFF')
        << QStringLiteral("    /* x */\r\n    ") + line16 + QStringLiteral("\r\n    ") + line16
               + QStringLiteral("\r\n");
    // 17 values: the 17th starts a new indented line that holds only "0xFF,".
    QTest::newRow("17 bytes")
        << QByteArray("x") << QByteArray(17, '\xFF')
        << QStringLiteral("    /* x */\r\n    ") + line16 + QStringLiteral("\r\n    0xFF,\r\n");
    // A line-feed glyph is copied raw into its comment, so that comment spans two lines of output.
    QTest::newRow("line break glyph keeps its text in the comment")
        << QByteArray("\n") << QByteArray(2, '\0')
        << QStringLiteral("    /* \n */\r\n    0x00,0x00,\r\n");
}

void TestGlyphRender::block()
{
    QFETCH(QByteArray, glyph);
    QFETCH(QByteArray, bitmap);
    QFETCH(QString, expected);
    QCOMPARE(font_glyph_block(glyph, bitmap), expected);
}

void TestGlyphRender::decl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withSize");
    QTest::addColumn<QString>("expected");
    // The format is "unsigned char const NAME[count*bytesPerRow*height]". Bytes per row is
    // (w+7)/8, so width 6 gives 1.
    QTest::newRow("no suffix") << "font" << 6 << 12 << 1 << false
                               << "unsigned char const font[1*1*12]";
    // With withSize, "_WxH" is added to the name, taken from the settings' width and height, so
    // "font" at 6x12 becomes font_6x12.
    QTest::newRow("suffix") << "font" << 6 << 12 << 3 << true
                            << "unsigned char const font_6x12[3*1*12]";
    QTest::newRow("8x16 suffix") << "f" << 8 << 16 << 2 << true
                                 << "unsigned char const f_8x16[2*1*16]";
    // Width 999 gives (999+7)/8 = 125 bytes per row. The height is written as it is, 999.
    QTest::newRow("BPR of 12 and 999") << "x" << 999 << 999 << 5 << false
                                       << "unsigned char const x[5*125*999]";
    // An empty name with the suffix leaves only "_6x12".
    QTest::newRow("empty name") << "" << 6 << 12 << 1 << true
                                << "unsigned char const _6x12[1*1*12]";
    // Markers typed into the name stay as they are.
    QTest::newRow("name holding markers") << "a%1%5" << 16 << 16 << 2 << false
                                          << "unsigned char const a%1%5[2*2*16]";
}

void TestGlyphRender::decl()
{
    QFETCH(QString, name);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, count);
    QFETCH(bool, withSize);
    QFETCH(QString, expected);
    // Pixel size 12 and MSB order are the same in every row; only the name, cell width, cell
    // height, count and suffix flag change.
    QCOMPARE(fontArrayDecl(sharp(12, w, h, true), name, count, withSize), expected);
}

void TestGlyphRender::bitOrderMirrorsAndPads_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // Columns are pixel size, cell width and cell height. The rows cover the four presets plus a
    // cell 13 wide and 9 high, which is smaller than the 16 px face.
    QTest::newRow("6x12") << 12 << 6 << 12;
    QTest::newRow("12x12") << 12 << 12 << 12;
    QTest::newRow("8x16") << 16 << 8 << 16;
    QTest::newRow("16x16") << 16 << 16 << 16;
    QTest::newRow("13x9 clipped") << 16 << 13 << 9;
}

void TestGlyphRender::bitOrderMirrorsAndPads()
{
    QFETCH(int, pixels);
    QFETCH(int, w);
    QFETCH(int, h);
    // The two renderers differ only in bit order, so every byte of one must be the bit mirror of
    // the matching byte of the other.
    GlyphRenderer msb(sharp(pixels, w, h, true));
    GlyphRenderer lsb(sharp(pixels, w, h, false));
    // Rows are padded to whole bytes. Width 13 gives bpr 2 and rest 5, and width 6 gives bpr 1 and
    // rest 6. Widths that are multiples of 8 give rest 0, so there are no padding bits to check.
    const int bpr = (w + 7) / 8;
    const int rest = w % 8;
    bool anyInk = false;
    // The sample mixes ASCII, including g with a descender, two hanzi and a symbol.
    for (const QByteArray &g : font_glyph_split(toGb(QStringLiteral("Ag中啊@")))) {
        const QByteArray a = msb.render(g);
        const QByteArray b = lsb.render(g);
        // A bitmap is h rows of bpr bytes, so the 13x9 row gives 9 * 2 = 18 bytes.
        QCOMPARE(a.size(), h * bpr);
        QCOMPARE(b.size(), h * bpr);
        // In MSB order the padding is the low 8-rest bits of the last byte in each row. With rest
        // 5 the mask is 0xFF >> 5 = 0x07, so the three lowest bits must be clear.
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(uchar(b.at(i)), mirror(uchar(a.at(i))));
            // All-zero bitmaps would pass the mirror and padding checks trivially, so at least one
            // set bit is required somewhere in the sample.
            anyInk |= a.at(i) != 0;
            // Bits beyond the glyph width stay 0.
            if (rest && i % bpr == bpr - 1)
                QCOMPARE(uchar(a.at(i)) & uchar(0xFF >> rest), 0);
        }
    }
    QVERIFY(anyInk);
    // A glyph that draws nothing is all zero.
    QCOMPARE(msb.render("\n"), QByteArray(h * bpr, '\0'));
}

void TestGlyphRender::singleTextGolden_data()
{
    QTest::addColumn<bool>("msb");
    QTest::addColumn<QString>("file");
    // Each bit order has its own reference file, compared byte for byte.
    QTest::newRow("msb") << true << "font_single_msb.c";
    QTest::newRow("lsb") << false << "font_single_lsb.c";
}

// A mixed text at 12x12: ASCII, hanzi, a blank and a four-byte character.
void TestGlyphRender::singleTextGolden()
{
    QFETCH(bool, msb);
    QFETCH(QString, file);
    const GlyphSettings s = sharp(12, 12, 12, msb);
    // The text is "A", "g", a space, two hanzi and U+20000. That last character is four bytes in
    // GB18030 and splits into two glyphs, so the glyph count is 7.
    const QByteArray bytes = toGb(QStringLiteral("Ag 中啊\U00020000"));
    GlyphRenderer r(s);
    // The declaration text is built first and passed to fontSingleArray, which returns it in
    // extern form ending with ";//".
    const QString decl = fontArrayDecl(s, QStringLiteral("font"), font_glyph_count(bytes), true);
    const FontSingleOutput out = fontSingleArray(r, s, decl, bytes);
    // 7 glyphs, 12 px wide (2 bytes per row), 12 rows: font_12x12[7*2*12], which is 168 bytes.
    QCOMPARE(out.declaration, QStringLiteral("extern unsigned char const font_12x12[7*2*12];//"));
    const QByteArray expected = golden(file);
    // Stops with the file name rather than comparing against an empty reference.
    QVERIFY2(!expected.isEmpty(), qPrintable(file));
    QCOMPARE(fontDefinitionFile(out.definition), expected);
    // The raw bytes returned alongside the text must equal, in order, the values parsed back out
    // of that text.
    QCOMPARE(out.glyphBytes, valuesOf(out.definition));
}

void TestGlyphRender::singleTextInvariants_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("msb");
    QTest::newRow("6x12 msb") << 12 << 6 << 12 << true;
    QTest::newRow("16x16 lsb") << 16 << 16 << 16 << false;
    QTest::newRow("20x7 msb") << 16 << 20 << 7 << true;
}

// Holds for any font: the bytes equal the values in the text, the sizes
// follow W, H and the glyph count, and the comment names the byte count.
void TestGlyphRender::singleTextInvariants()
{
    QFETCH(int, pixels);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, msb);
    GlyphSettings s = sharp(pixels, w, h, msb);
    // The face is replaced by a default QFont at the same pixel size, so these checks do not
    // depend on one particular font.
    s.glyphFont = QFont();
    s.glyphFont.setPixelSize(pixels);
    // 0, A, a, the comma, the quote, 中 and 文 are one glyph each. U+1F600 is four bytes in GB18030
    // and splits into two, which gives 9.
    const QByteArray bytes = toGb(QStringLiteral("0Aa,\"中文\U0001F600"));
    const int count = font_glyph_count(bytes);
    QCOMPARE(count, 9);
    GlyphRenderer r(s);
    QList<int> progress;
    // The callback records each progress value it is given; with only 9 glyphs none is reported.
    const FontSingleOutput out =
        fontSingleArray(r, s, fontArrayDecl(s, QStringLiteral("t"), count, false), bytes,
                        [&](int k) { progress.append(k); });
    // For example, 20x7 gives 9 * 3 * 7 = 189 bytes and 16x16 gives 9 * 2 * 16 = 288. The product
    // is taken in qint64 so large cells cannot overflow int.
    const qint64 total = qint64(count) * ((w + 7) / 8) * h;
    QCOMPARE(qint64(out.glyphBytes.size()), total);
    QCOMPARE(out.glyphBytes, valuesOf(out.definition));
    // The closing comment of the definition names the same byte total as computed here.
    QVERIFY(out.definition.contains(QStringLiteral("//共%1个字节，").arg(total)));
    QVERIFY(out.definition.endsWith(QStringLiteral("};\r\n")));
    QCOMPARE(out.definition.count(QStringLiteral("    /* ")), count);
    QVERIFY(progress.isEmpty());
}

// Two rows at 6x12: the second with a comment, the first without.
void TestGlyphRender::tableGolden()
{
    const GlyphSettings s = sharp(12, 6, 12, true);
    GlyphRenderer r(s);
    // Each row is name, text and comment. Row "a" has an empty comment, so its declaration is
    // commented with the text "AB"; row "b" uses its comment "x".
    const QVector<FontTableRow> rows = {{"a", "AB", ""}, {"b", QStringLiteral("中"), "x"}};
    const FontTableOutput out = fontTableArrays(r, s, rows, false);
    QCOMPARE(fontDeclarationFile(out.declaration),
             toGb(QStringLiteral("//数组声明\r\n"
                                 "extern unsigned char const a[2*1*12]; //AB\r\n"
                                 "extern unsigned char const b[1*1*12]; //x\r\n")));
    const QByteArray expected = golden(QStringLiteral("font_table_6x12.c"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(fontDefinitionFile(out.definition), expected);
    // "AB" is 2 glyphs and 中 is 1. At 6x12 that is 1 byte per row and 12 rows, so 3 * 12 = 36
    // bytes.
    QCOMPARE(fontTableGlyphBytes(s, rows), qint64(36));
}

void TestGlyphRender::sizeCap()
{
    // DialogAnswers records the message boxes raised while it exists, so the box count shows
    // whether the size check complained.
    DialogAnswers answers;
    // A size equal to the cap passes and raises no box.
    QVERIFY(font_check_output_size(FontMaxGlyphBytes));
    QVERIFY(answers.boxes.isEmpty());
    // 6768 glyphs at 999x999 would need about 845 MB of glyph data.
    const qint64 huge = font_array_byte_count(sharp(12, 999, 999, true), 6768);
    // 999 px wide gives 125 bytes per row, so 6768 * 125 * 999 = 845,154,000 bytes.
    QCOMPARE(huge, qint64(6768) * 125 * 999);
    // Over the cap, the check returns false and raises exactly one critical box titled 错误.
    QVERIFY(!font_check_output_size(huge));
    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes.at(0).title, QStringLiteral("错误"));
    QCOMPARE(answers.boxes.at(0).icon, QMessageBox::Critical);
}

PD_TEST_MAIN(TestGlyphRender)
#include "test_glyphrender.moc"
