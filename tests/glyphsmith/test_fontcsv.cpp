// Font table CSV text: quoting, line ends, and reading back what the writer
// and users produce, including broken lines.
#include "testmain.h"
#include "fontcsv.h"
#include "glyphtests.h"
#include "textcodec.h"

#include <QFile>

using Lines = QVector<FontCsvLine>;
// Lets QTest::addColumn and QFETCH carry these types, and vectors of them, as rows of test data.
Q_DECLARE_METATYPE(FontCsvCells)
Q_DECLARE_METATYPE(FontCsvLine)

static FontCsvLine line(const QString &name, const QString &text)
{
    // A read-back line without a comment field: hasComment is false, so show() prints it
    // differently from a line whose comment is empty.
    return FontCsvLine{name, text, QString(), false};
}

static FontCsvLine line(const QString &name, const QString &text, const QString &comment)
{
    // hasComment is set even when the comment is empty, so line("d", "e", "") and line("d", "e")
    // do not compare equal through show().
    return FontCsvLine{name, text, comment, true};
}

// Lines are compared as one string so a failing QCOMPARE prints readable text. A line with no
// comment shows "-" in the third slot, e.g. line("d", "e") gives "[d|e|-]" while line("d", "e",
// "") gives "[d|e|]".
static QString show(const Lines &lines)
{
    QStringList out;
    for (const FontCsvLine &l : lines)
        out << QStringLiteral("[%1|%2|%3]").arg(l.name, l.text,
                                                l.hasComment ? l.comment : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

class TestFontCsv : public QObject
{
    Q_OBJECT
private slots:
    void writeGolden();
    void writeEdges_data();
    void writeEdges();
    void readBack();
    void parse_data();
    void parse();
    void parseStopsAtTableEnd();
    void roundTrip_data();
    void roundTrip();
};

// Reading stops at the row with an empty text, so readBack expects only the four rows before it.
static const QVector<FontCsvCells> goldenRows = {
    {"a", "b", "c"},
    {"d", "e", ""},
    {"x,y", "\"q", "mid\"dle"},
    {QStringLiteral("汉字"), QStringLiteral("中文"), QStringLiteral("注,释")},
    {"n", "", "never written"},
    {"after", "the", "end"},
};

void TestFontCsv::writeGolden()
{
    // fontCsvText returns a QString and the golden file holds GB18030 bytes, so the text is
    // encoded before the comparison.
    QCOMPARE(toGb(fontCsvText(goldenRows)), golden("font_table.csv"));
}

void TestFontCsv::writeEdges_data()
{
    QTest::addColumn<QVector<FontCsvCells>>("rows");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral("数组名,显示内容,注释");
    // With no rows or a nameless first row, only the header comes out, without a line end.
    QTest::newRow("empty table: header without line end") << QVector<FontCsvCells>{} << head;
    QTest::newRow("first row without name") << QVector<FontCsvCells>{{"", "t", "c"}} << head;
    // Rows are joined by CR LF with none after the last. An empty comment still leaves both
    // commas, as in "d,e,,".
    QTest::newRow("no comment: two commas, no final line end")
        << QVector<FontCsvCells>{{"a", "b", "c"}, {"d", "e", ""}}
        << head + QStringLiteral("\r\na,b,c\r\nd,e,,");
    QTest::newRow("name without text ends with its comma")
        << QVector<FontCsvCells>{{"a", "b", "c"}, {"z", "", ""}}
        << head + QStringLiteral("\r\na,b,c\r\nz,");
    // A cell is quoted only when it starts with a quote or holds a comma, with inner quotes
    // doubled: "\"" becomes four quotes, while a"b stays bare.
    QTest::newRow("quote only at the start or with a comma")
        << QVector<FontCsvCells>{{"\"", "\"\"", "a\"b"}}
        << head + QStringLiteral("\r\n\"\"\"\",\"\"\"\"\"\",a\"b");
}

void TestFontCsv::writeEdges()
{
    QFETCH(QVector<FontCsvCells>, rows);
    QFETCH(QString, expected);
    QCOMPARE(fontCsvText(rows), expected);
}

void TestFontCsv::readBack()
{
    // The second argument caps how many lines come back (see parseStopsAtTableEnd); 999 is above
    // every row count here.
    const Lines lines = fontCsvParse(golden("font_table.csv"), 999);
    QCOMPARE(show(lines), show({line("a", "b", "c"), line("d", "e"),
                                line("x,y", "\"q", "mid\"dle"),
                                line(QStringLiteral("汉字"), QStringLiteral("中文"),
                                     QStringLiteral("注,释"))}));
}

void TestFontCsv::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Lines>("expected");
    const QByteArray head = toGb(QStringLiteral("数组名,显示内容,注释"));
    QTest::newRow("empty file") << QByteArray() << Lines{};
    QTest::newRow("header only") << head << Lines{};
    // The first line is always skipped as the header, whatever it holds; parseStopsAtTableEnd uses
    // just "h".
    QTest::newRow("LF and CR LF read alike")
        << head + "\na,b,c\r\nd,e,,\r\n" << Lines{line("a", "b", "c"), line("d", "e")};
    QTest::newRow("line without a comment field") << head + "\r\na,b" << Lines{line("a", "b")};
    QTest::newRow("line of only a name ends the import")
        << head + "\r\na,b\r\nc\r\nd,e" << Lines{line("a", "b")};
    QTest::newRow("empty line ends the import")
        << head + "\r\na,b\r\n\r\nd,e" << Lines{line("a", "b")};
    // An unclosed quote keeps its opening quote and runs to the line end; the next line is still
    // read.
    QTest::newRow("unclosed quote takes the rest of the line")
        << head + "\r\na,\"b,c,d\r\ne,f" << Lines{line("a", "\"b,c,d"), line("e", "f")};
    QTest::newRow("unclosed quote in the comment")
        << head + "\r\na,b,\"c,d" << Lines{line("a", "b", "\"c,d")};
    QTest::newRow("single quote cell comes back and later rows too")
        << head + "\r\na,\"\"\"\",c\r\nd,e" << Lines{line("a", "\"", "c"), line("d", "e")};
    QTest::newRow("two quotes come back as two")
        << head + "\r\na,\"\"\"\"\"\",c" << Lines{line("a", "\"\"", "c")};
    QTest::newRow("quoted cell ending in a quote")
        << head + "\r\n\"x,\"\"\",b" << Lines{line("x,\"", "b")};
    QTest::newRow("quote in the middle stays")
        << head + "\r\nmid\"dle,b" << Lines{line("mid\"dle", "b")};
    QTest::newRow("fields after the third are ignored")
        << head + "\r\na,b,c,d,e" << Lines{line("a", "b", "c")};
    // The length is given because the literal holds a zero byte: 2+3+2+3+1+2+3 makes 16 bytes.
    QTest::newRow("reading stops at a zero byte")
        << head + QByteArray("\r\na,b\r\nc,d\0\r\ne,f", 16) << Lines{line("a", "b"), line("c", "d")};
    QTest::newRow("GB18030 cells")
        << head + toGb(QStringLiteral("\r\n名,\"文,字\",注"))
        << Lines{line(QStringLiteral("名"), QStringLiteral("文,字"), QStringLiteral("注"))};
}

void TestFontCsv::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(Lines, expected);
    QCOMPARE(show(fontCsvParse(file, 999)), show(expected));
}

void TestFontCsv::parseStopsAtTableEnd()
{
    // 1005 data lines n0..n1004 after a one-letter header; with a cap of 999, only n0..n998 come
    // back.
    QByteArray file = "h";
    for (int i = 0; i < 1005; ++i)
        file += "\r\nn" + QByteArray::number(i) + ",t";
    const Lines lines = fontCsvParse(file, 999);
    QCOMPARE(lines.size(), 999);
    QCOMPARE(lines.last().name, QStringLiteral("n998"));
}

// Whatever the writer writes comes back cell for cell, and no row is lost
// after an awkward one.
void TestFontCsv::roundTrip_data()
{
    QTest::addColumn<QVector<FontCsvCells>>("rows");
    QTest::newRow("quote-only cells") << QVector<FontCsvCells>{
        {"\"", "\"\"", "\"\"\""}, {"\"\"\"\"", "\"", ""}, {"after", "row", "kept"}};
    QTest::newRow("quotes around commas") << QVector<FontCsvCells>{
        {"\",", "\",\"", ",\""}, {"\"a\"", "\"a,b\"", "a\"b"}, {"x", "y", ""}};
    QTest::newRow("quotes at both ends") << QVector<FontCsvCells>{
        {"\"x\"", "\"\"y\"\"", "\"z"}, {"last", "one", "c"}};
}

void TestFontCsv::roundTrip()
{
    QFETCH(QVector<FontCsvCells>, rows);
    Lines expected;
    for (const FontCsvCells &r : rows)
        expected << (r.comment.isEmpty() ? line(r.name, r.text) : line(r.name, r.text, r.comment));
    // The text goes through GB18030 bytes, as a saved file would.
    QCOMPARE(show(fontCsvParse(toGb(fontCsvText(rows)), 999)), show(expected));
}

PD_TEST_MAIN(TestFontCsv)
#include "test_fontcsv.moc"
