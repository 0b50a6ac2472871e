/*
 * Tests menu code generation: menu_header_text turns each row's caption into bitmap arrays through
 * a GlyphRenderer and wraps them in a C header, menu_reference_text emits matching C source,
 * menu_table_rows reads rows from a QTableWidget, and menu_glyph_bytes sizes the glyph data.
 * Golden files fix the preset output byte for byte. The other cases rebuild the expected bytes
 * from font_glyph_split and the renderer, then check array layout, the two bit orders, names
 * inserted exactly as typed, and that row comments stay out of the output. initTestCase must pass
 * first, since every rendered byte depends on the font that sharpFace names.
 */
#include "testmain.h"
#include "glyphtests.h"

#include "menu/menugen.h"
#include "textcodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>

// hasComment follows whether the comment is non-empty, so this helper cannot build a row with a
// present but empty comment.
static MenuRow row(const QString &func, const QString &caption, const QString &comment = QString())
{
    MenuRow r;
    r.func = func;
    r.caption = caption;
    r.comment = comment;
    r.hasComment = !comment.isEmpty();
    return r;
}

static MenuRows presetRows()
{
    return {row(QStringLiteral("main_func"), QStringLiteral("主程序"), QStringLiteral("小车的主函数")),
            row(QStringLiteral("led_func"), QStringLiteral("LED例程"), QStringLiteral("LED流水灯")),
            row(QStringLiteral("cam_func"), QStringLiteral("隼瞳摄像头"),
                QStringLiteral("摄像头测试例程"))};
}

// Uses a fresh renderer for each call, so no renderer state carries over between tests.
static QString header(const QString &name, const MenuRows &rows, const GlyphSettings &s)
{
    GlyphRenderer renderer(s);
    return menu_header_text(name, rows, s, renderer);
}

// Hex values of a text, in order.
static QByteArray values(const QString &text)
{
    QByteArray out;
    // Only "0x" plus two upper-case hex digits and a comma counts, so other text in the output is
    // skipped; "0x0A,0xFF," gives the bytes 0x0A and 0xFF.
    static const QRegularExpression hex(QStringLiteral("0x([0-9A-F]{2}),"));
    auto it = hex.globalMatch(text);
    while (it.hasNext())
        out.append(char(it.next().captured(1).toInt(nullptr, 16)));
    return out;
}

// Bit i moves to bit 7-i, e.g. 0x01 becomes 0x80 and 0x03 becomes 0xC0.
static uchar mirrored(uchar b)
{
    uchar r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= uchar(0x80 >> i);
    return r;
}

class TestMenuGen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void headerMatchesGolden();
    void referenceMatchesGolden();
    void glyphArray_data();
    void glyphArray();
    void bitOrdersMirror();
    void namesUsedAsTyped_data();
    void namesUsedAsTyped();
    void commentsStayOut();
    void tableRows_data();
    void tableRows();
    void glyphBytes();
};

void TestMenuGen::initTestCase()
{
    // QFontInfo reports the family actually resolved, so a missing font shows as a different
    // family and stops the run before any byte comparison.
    QVERIFY2(QFontInfo(QFont(sharpFace)).family() == sharpFace, "fonts-wqy-zenhei is needed");
}

void TestMenuGen::headerMatchesGolden()
{
    const QString text = header(QStringLiteral("main_menu"), presetRows(),
                                sharp(12, 12, 12, true));
    const QByteArray expected = golden("menu_header_12x12.h");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(toGb(text), expected);
}

void TestMenuGen::referenceMatchesGolden()
{
    const QByteArray expected = golden("menu_reference.c");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(toGb(menu_reference_text(QStringLiteral("main_menu"), presetRows())), expected);
}

void TestMenuGen::glyphArray_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("count");

    // count is the number of glyphs font_glyph_split returns: "LED例程" gives 5, one per ASCII
    // letter and one per hanzi, and a four-byte character gives two.
    QTest::newRow("3 hanzi 12x12") << QStringLiteral("主程序") << 12 << 12 << 12 << 3;
    QTest::newRow("ASCII and hanzi 6x12") << QStringLiteral("LED例程") << 6 << 12 << 12 << 5;
    QTest::newRow("16x16: two value lines") << QStringLiteral("隼瞳") << 16 << 16 << 16 << 2;
    QTest::newRow("four-byte char is two glyphs") << QStringLiteral("A𠀀") << 16 << 16 << 16 << 3;
    QTest::newRow("DEL and blank") << QStringLiteral("a\x7f b") << 8 << 16 << 16 << 4;
    QTest::newRow("odd size 20x5") << QStringLiteral("菜单") << 20 << 5 << 12 << 2;
}

// One caption array against the renderer: declaration, comment figures,
// one block per glyph in split order, 16 values per line.
void TestMenuGen::glyphArray()
{
    QFETCH(QString, caption);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, pixels);
    QFETCH(int, count);

    const GlyphSettings s = sharp(pixels, w, h, true);
    // Bytes per bitmap row, rounded up: width 6 gives 1, 12 gives 2, 20 gives 3.
    const int bpr = (w + 7) / 8;
    const QString text = header(QStringLiteral("m"), {row(QStringLiteral("fn"), caption)}, s);

    // The array is named after the row's function plus "_name", and its size is written as an
    // unevaluated product, e.g. [3*2*12] for three 12x12 glyphs.
    const QString head = QStringLiteral("\nstatic unsigned char const fn_name[%1*%2*%3]= //")
                             .arg(count).arg(bpr).arg(h) + caption + QStringLiteral("  \r\n{\r\n");
    const int start = text.indexOf(head);
    QVERIFY2(start >= 0, qPrintable(text));
    // Searching from start finds the "};" that closes this array rather than an earlier one.
    const int end = text.indexOf(QStringLiteral("};\r\n"), start);
    QVERIFY(end > start);
    const QString body = text.mid(start + head.size(), end - start - head.size());

    // For "主程序" at 12x12 this reads 72 bytes in total, (12+7)/8=2 bytes per row, and 12 rows.
    const QString comment = QStringLiteral("    //共%1个字节，一行占用(%2+7)/8=%3个字节，共%4行。\r\n")
                                .arg(count * bpr * h).arg(w).arg(bpr).arg(h);
    QVERIFY2(body.startsWith(comment), qPrintable(body.left(120)));

    // Expected bytes straight from the renderer, glyph by glyph.
    const QList<QByteArray> glyphs = font_glyph_split(toGb(caption));
    QCOMPARE(glyphs.size(), count);
    GlyphRenderer renderer(s);
    QByteArray expected;
    for (const QByteArray &g : glyphs)
        expected += renderer.render(g);
    QCOMPARE(values(body), expected);
    // Each glyph must add exactly bpr*h bytes, so the total is count*bpr*h.
    QCOMPARE(expected.size(), count * bpr * h);

    const QStringList blocks = body.mid(comment.size()).split(QStringLiteral("    /* "),
                                                              Qt::SkipEmptyParts);
    QCOMPARE(blocks.size(), count);
    for (const QString &block : blocks) {
        QVERIFY(block.endsWith(QStringLiteral(",\r\n")));
        const QStringList lines = block.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Rounds up to whole lines of 16: a 12x12 glyph has 24 bytes, so 2 lines of 16 and 8,
        // while a 20x5 glyph has 15 bytes on one line.
        const int valueLines = (bpr * h + 15) / 16;
        // The extra line is the block's opening comment line.
        QCOMPARE(lines.size(), 1 + valueLines);
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY(lines.at(i).startsWith(QStringLiteral("    0x")));
            const int n = lines.at(i).count(QLatin1Char(','));
            // Every line but the last holds 16 values, and the last holds the remainder.
            QCOMPARE(n, i < valueLines ? 16 : bpr * h - 16 * (valueLines - 1));
        }
    }
}

// Same caption in both bit orders: the texts differ only in the values,
// each the bit mirror of the other.
void TestMenuGen::bitOrdersMirror()
{
    const MenuRows rows = presetRows();
    // Widths 12 and 5 are not multiples of 8, so padding bits in each row are mirrored too.
    for (int w : {16, 12, 5}) {
        const QString msb = header(QStringLiteral("m"), rows, sharp(16, w, 16, true));
        const QString lsb = header(QStringLiteral("m"), rows, sharp(16, w, 16, false));
        const QByteArray a = values(msb);
        const QByteArray b = values(lsb);
        QCOMPARE(a.size(), b.size());
        // Rules out all-zero output, for which the mirror check would pass without testing
        // anything.
        QVERIFY(a.count('\0') < a.size());
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(uchar(b.at(i)), mirrored(uchar(a.at(i))));
        static const QRegularExpression hex(QStringLiteral("0x[0-9A-F]{2},"));
        // With every value removed the texts are identical, so the bit order changes nothing but
        // the values.
        QCOMPARE(QString(msb).remove(hex), QString(lsb).remove(hex));
    }
}

void TestMenuGen::namesUsedAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("func");
    QTest::addColumn<QStringList>("headerParts");
    QTest::addColumn<QStringList>("referenceParts");

    // An empty name leaves gaps where it would go; the guard macro is the name in upper case, as
    // "_MAIN_MENU2_H_" shows, while identifiers keep the case as typed.
    QTest::newRow("empty name")
        << "" << "f"
        << QStringList{"\n#ifndef __H_\n#define __H_\n", "extern void        _init(void);",
                       "static menu_t   [] =", "ARR_SIZE(  );", "\n\n#endif   //#ifndef__H_"}
        << QStringList{"\n#include \".h\"\n", "\nvoid _task(void)", "result = _deal();"};
    QTest::newRow("mixed case")
        << "Main_Menu2" << "Led"
        << QStringList{"\n#ifndef _MAIN_MENU2_H_", "static Site_t Main_Menu2_site = {0,0};",
                       "\n    ORVA_MENU(Led_name,Led),", "extern result_e Led(void);"}
        << QStringList{"\nresult_e Led(void)\n{", "LCD_FSTR_CH(site,Led_name,FCOLOUR,BCOLOUR);"};
    // Names holding QString::arg markers must come out unchanged; caption "A" is one glyph, one
    // byte wide at width 6, hence [1*1*12].
    QTest::newRow("markers in names stay literal")
        << "m%1" << "a%2"
        << QStringList{"unsigned char const a%2_name[1*1*12]", "static uint8 m%1_new =  0;",
                       "menu_init(m%1_site,m%1,m%1_new,m%1_new,m%1_max);"}
        << QStringList{"\n#include \"m%1.h\"\n", "\nresult_e a%2(void)\n{"};
}

void TestMenuGen::namesUsedAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, func);
    QFETCH(QStringList, headerParts);
    QFETCH(QStringList, referenceParts);

    const MenuRows rows{row(func, QStringLiteral("A"))};
    const QString text = header(name, rows, sharp(12, 6, 12, true));
    for (const QString &part : headerParts)
        QVERIFY2(text.contains(part), qPrintable(part));
    // The header has no final line break, and the reference ends on its closing braces.
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    const QString ref = menu_reference_text(name, rows);
    for (const QString &part : referenceParts)
        QVERIFY2(ref.contains(part), qPrintable(part));
    QVERIFY(ref.endsWith(QStringLiteral("\n      }\n   }\n}")));
}

void TestMenuGen::commentsStayOut()
{
    MenuRows rows = presetRows();
    // Row 1 gets a marker comment, while row 0 keeps its preset comment; neither may appear in the
    // header.
    rows[1].comment = QStringLiteral("ZZCOMMENTZZ");
    const QString text = header(QStringLiteral("main_menu"), rows, sharp(12, 12, 12, true));
    QVERIFY(!text.contains(QStringLiteral("ZZCOMMENTZZ")));
    QVERIFY(!text.contains(QStringLiteral("小车的主函数")));
    QVERIFY(!menu_reference_text(QStringLiteral("main_menu"), rows)
                 .contains(QStringLiteral("ZZCOMMENTZZ")));
}

void TestMenuGen::tableRows_data()
{
    // Cells "f|c|m"; "~" leaves a cell without an item.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("funcs");
    QTest::addColumn<QList<bool>>("comments");

    // A filled comment cell sets hasComment, even when the item's text is empty, and a missing
    // comment cell leaves it unset.
    QTest::newRow("all rows") << QStringList{"a|A|x", "b|B|~"} << QStringList{"a", "b"}
                              << QList<bool>{true, false};
    // A row without a caption item yields no rows at all, not even those after it.
    QTest::newRow("caption missing in row 0") << QStringList{"a|~|x", "b|B|~"} << QStringList()
                                              << QList<bool>();
    // Reading stops at the first row with an empty function name or a missing row; rows below it
    // are never read, even when filled.
    QTest::newRow("empty function name ends the list")
        << QStringList{"a|A|~", "|B|~", "c|C|~"} << QStringList{"a"} << QList<bool>{false};
    QTest::newRow("gap row: rows below ignored")
        << QStringList{"a|A|~", "~|~|~", "c|C|~"} << QStringList{"a"} << QList<bool>{false};
    QTest::newRow("empty comment item") << QStringList{"a|A|"} << QStringList{"a"}
                                        << QList<bool>{true};
}

void TestMenuGen::tableRows()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, funcs);
    QFETCH(QList<bool>, comments);

    // Cells marked "~" get no item, and the table owns the items passed to setItem.
    QTableWidget table(999, 3);
    for (int r = 0; r < cells.size(); ++r) {
        const QStringList parts = cells.at(r).split(QLatin1Char('|'));
        for (int c = 0; c < 3; ++c)
            if (parts.at(c) != QLatin1String("~"))
                table.setItem(r, c, new QTableWidgetItem(parts.at(c)));
    }
    const MenuRows rows = menu_table_rows(&table);
    QStringList gotFuncs;
    QList<bool> gotComments;
    for (const MenuRow &r : rows) {
        gotFuncs << r.func;
        gotComments << r.hasComment;
    }
    QCOMPARE(gotFuncs, funcs);
    QCOMPARE(gotComments, comments);
}

void TestMenuGen::glyphBytes()
{
    const MenuRows rows = presetRows(); // 3 + 5 + 5 glyphs
    // 13 glyphs of 2 bytes per row and 12 rows give 312 bytes.
    QCOMPARE(menu_glyph_bytes(rows, sharp(12, 12, 12, true)), qint64(13 * 2 * 12));
    // Width 999 gives (999+7)/8 = 125 bytes per row.
    QCOMPARE(menu_glyph_bytes(rows, sharp(12, 999, 999, true)), qint64(13) * 125 * 999);
    MenuRows many;
    for (int i = 0; i < 999; ++i)
        many.append(row(QStringLiteral("f"), QString(1000, QLatin1Char('A'))));
    // 999 x 1000 glyphs of 125 x 999 bytes: far past 32 bits, counted in 64.
    QCOMPARE(menu_glyph_bytes(many, sharp(12, 999, 999, true)),
             qint64(999) * 1000 * 125 * 999);
    // No rows give zero bytes.
    QCOMPARE(menu_glyph_bytes({}, sharp(12, 999, 999, true)), qint64(0));
}

PD_TEST_MAIN(TestMenuGen)
#include "test_menugen.moc"
