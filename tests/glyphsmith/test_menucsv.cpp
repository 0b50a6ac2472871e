/*
 * Tests the menu CSV format in both directions: menu_csv_bytes writes a name line, then one
 * comma-separated line per row, as bytes encoded by toGb, and menu_csv_parse reads bytes back into
 * a status, a name and rows, keeping at most a given number of rows. Expected rows are written as
 * pipe-joined strings; rowsFrom turns them into MenuRow values and linesOf turns parsed rows back,
 * so both sides compare as plain string lists. The data-driven cases fix the edge rules of each
 * direction, and roundTrip feeds the writer's output straight into the parser.
 */
#include "testmain.h"

#include "menu/menucsv.h"
#include "textcodec.h"

#include <QFile>

// Rows are written "func|caption" or "func|caption|comment".
static MenuRows rowsFrom(const QStringList &lines)
{
    MenuRows rows;
    for (const QString &line : lines) {
        // A caption holding '|' cannot be written here; parts.value gives an empty string for a
        // missing part, and "f|c|" yields an empty third part, so it builds a row with hasComment
        // set but no comment text.
        const QStringList parts = line.split(QLatin1Char('|'));
        MenuRow row;
        row.func = parts.value(0);
        row.caption = parts.value(1);
        if (parts.size() > 2) {
            row.comment = parts.at(2);
            row.hasComment = true;
        }
        rows.append(row);
    }
    return rows;
}

// Inverse of rowsFrom: a row with hasComment but an empty comment prints a trailing '|', so "f|c|"
// and "f|c" stay distinct in comparisons.
static QStringList linesOf(const MenuRows &rows)
{
    QStringList lines;
    for (const MenuRow &row : rows) {
        QString line = row.func + QLatin1Char('|') + row.caption;
        if (row.hasComment)
            line += QLatin1Char('|') + row.comment;
        lines.append(line);
    }
    return lines;
}

// The same three rows feed the golden-file check and roundTrip.
static const QStringList presetRows = {
    QStringLiteral("main_func|主程序|小车的主函数"),
    QStringLiteral("led_func|LED例程|LED流水灯"),
    QStringLiteral("cam_func|隼瞳摄像头|摄像头测试例程"),
};

class TestMenuCsv : public QObject
{
    Q_OBJECT
private slots:
    void presetMatchesGolden();
    void write_data();
    void write();
    void parse_data();
    void parse();
    void parseStopsAtRowLimit();
    void roundTrip();
};

void TestMenuCsv::presetMatchesGolden()
{
    QFile golden(QStringLiteral(TEST_SOURCE_DIR "/glyphsmith/golden/menu_table.csv"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The whole output must equal the golden file byte for byte, including encoding and line
    // endings.
    QCOMPARE(menu_csv_bytes(QStringLiteral("main_menu"), rowsFrom(presetRows)), golden.readAll());
}

void TestMenuCsv::write_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("text");

    // Lines are joined by a bare "\n" with no newline after the last one, so a table without rows
    // is just the name.
    QTest::newRow("no rows: name alone") << "main_menu" << QStringList() << "main_menu";
    QTest::newRow("empty name") << "" << QStringList{"f|c"} << "\nf,c";
    QTest::newRow("no comment cell") << "m" << QStringList{"f|c"} << "m\nf,c";
    // A present but empty comment writes no third cell, so such a row reads back as "f|c".
    QTest::newRow("empty comment cell: no trailing comma")
        << "m" << QStringList{"f|c|", "g|d|x"} << "m\nf,c\ng,d,x";
    // The writer adds no quoting or escaping; commas inside a caption become extra cells.
    QTest::newRow("comma and quotes written as they are")
        << "m" << QStringList{"f|a,\"b\"|c\"d"} << "m\nf,a,\"b\",c\"d";
}

void TestMenuCsv::write()
{
    QFETCH(QString, name);
    QFETCH(QStringList, rows);
    QFETCH(QString, text);
    // The expected text is encoded with toGb before comparing, so the check covers the encoding as
    // well.
    QCOMPARE(menu_csv_bytes(name, rowsFrom(rows)), toGb(text));
}

void TestMenuCsv::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rows");

    const int ok = int(MenuCsvStatus::Ok);
    const int bad = int(MenuCsvStatus::BadFormat);
    const int empty = int(MenuCsvStatus::Empty);

    // Only zero bytes give Empty; a name with no line break after it, a leading NUL, or lone CRs
    // all give BadFormat.
    QTest::newRow("no bytes") << QByteArray() << empty << "" << QStringList();
    QTest::newRow("one line") << QByteArray("main_menu") << bad << "" << QStringList();
    QTest::newRow("NUL first") << QByteArray("\0m\nf,c", 6) << bad << "" << QStringList();
    QTest::newRow("only CRs") << QByteArray("m\r\r") << bad << "" << QStringList();
    // A name followed by a line break is enough for Ok with zero rows.
    QTest::newRow("name and LF: empty table") << QByteArray("m\n") << ok << "m" << QStringList();
    QTest::newRow("name and CR LF") << QByteArray("m\r\n") << ok << "m" << QStringList();
    QTest::newRow("first field of line 1 is the name")
        << QByteArray("m,x,y\nf,c") << ok << "m" << QStringList{"f|c"};
    QTest::newRow("line 1 starting with a comma") << QByteArray(",x\nf,c") << ok << ""
                                                  << QStringList{"f|c"};
    QTest::newRow("CR LF reads like LF")
        << QByteArray("m\r\nf,c,x\r\ng,d\r\n") << ok << "m" << QStringList{"f|c|x", "g|d"};
    QTest::newRow("CR inside a cell is dropped") << QByteArray("m\nf\r,c") << ok << "m"
                                                 << QStringList{"f|c"};
    // Parsing stops at the first NUL, which also explains the "NUL first" case: nothing is left
    // before it.
    QTest::newRow("text ends at NUL")
        << QByteArray("m\nf,c\0\ng,d", 10) << ok << "m" << QStringList{"f|c"};
    QTest::newRow("fields past the third ignored")
        << QByteArray("m\nf,c,x,y,z") << ok << "m" << QStringList{"f|c|x"};
    QTest::newRow("two fields: no comment cell")
        << QByteArray("m\nf,c") << ok << "m" << QStringList{"f|c"};
    QTest::newRow("trailing comma: empty comment cell")
        << QByteArray("m\nf,c,") << ok << "m" << QStringList{"f|c|"};
    QTest::newRow("empty fields kept") << QByteArray("m\n,\nf,") << ok << "m"
                                       << QStringList{"|", "f|"};
    // A line with fewer than two fields ends the import with status Ok; rows after it are dropped.
    QTest::newRow("one-field line ends the import")
        << QByteArray("m\nf,c\nlonely\ng,d") << ok << "m" << QStringList{"f|c"};
    QTest::newRow("empty line ends the import")
        << QByteArray("m\nf,c\n\ng,d") << ok << "m" << QStringList{"f|c"};
    QTest::newRow("no quoting: quotes split like any text")
        << QByteArray("m\n\"a,b\",c,\"d") << ok << "m" << QStringList{"\"a|b\"|c"};
    // Characters outside the BMP must survive decoding as single characters.
    QTest::newRow("GB18030 text")
        << toGb(QStringLiteral("菜单\n主_func,主程序,小车\n𠀀,𠀀𠀁")) << ok << "菜单"
        << QStringList{"主_func|主程序|小车", "𠀀|𠀀𠀁"};
}

void TestMenuCsv::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, name);
    QFETCH(QStringList, rows);

    // The limit of 999 is above every row count in the data table.
    const MenuCsvData data = menu_csv_parse(bytes, 999);
    QCOMPARE(int(data.status), status);
    QCOMPARE(data.name, name);
    QCOMPARE(linesOf(data.rows), rows);
}

void TestMenuCsv::parseStopsAtRowLimit()
{
    QByteArray bytes("big");
    // 1005 rows, six more than the limit, named f0 to f1004.
    for (int i = 0; i < 1005; ++i)
        bytes += "\nf" + QByteArray::number(i) + ",c";
    const MenuCsvData data = menu_csv_parse(bytes, 999);
    QCOMPARE(int(data.status), int(MenuCsvStatus::Ok));
    QCOMPARE(data.rows.size(), 999);
    // Rows are kept in file order, so the 999th kept row is f998.
    QCOMPARE(data.rows.last().func, QStringLiteral("f998"));

    QCOMPARE(menu_csv_parse(bytes, 3).rows.size(), 3);
    QCOMPARE(menu_csv_parse(bytes, 0).rows.size(), 0);
}

void TestMenuCsv::roundTrip()
{
    // These rows have either a non-empty comment or none, since an empty comment cell is not
    // written and would not survive the trip.
    const MenuRows rows = rowsFrom(presetRows + QStringList{"x|y", "p|q|r"});
    const MenuCsvData data = menu_csv_parse(menu_csv_bytes(QStringLiteral("main_menu"), rows), 999);
    QCOMPARE(int(data.status), int(MenuCsvStatus::Ok));
    QCOMPARE(data.name, QStringLiteral("main_menu"));
    QCOMPARE(linesOf(data.rows), linesOf(rows));
}

PD_TEST_MAIN(TestMenuCsv)
#include "test_menucsv.moc"
