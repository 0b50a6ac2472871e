/*
 * Checks the tutorial page of the main window against a local HTTP server: the index text is
 * decoded and parsed into categories and pages, and the window fetches it on start, fills a tree,
 * opens some pages as web-view tabs and routes link clicks out. The helpers flatten both the
 * parsed index and the tree into one string form, "#title" for a category and "title|address" for
 * a page, so a single expected list can check either. initTestCase starts the shared server once
 * and points MAKER_UPDATE_URL at it. Each window test then serves its own index through serveIndex
 * before it builds its MainWindow, because the window requests the index once it has started.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "httpserver.h"

#include "mainwindow.h"
#include "textcodec.h"
#include "tutorial/infoindex.h"
#include "ui_mainwindow.h"
#include "urlopener.h"

#include <QTreeWidget>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace {

// Categories as "#title", pages as "title|address".
QStringList flatten(const QList<InfoCategory> &categories)
{
    QStringList out;
    for (const InfoCategory &c : categories) {
        out << QLatin1Char('#') + c.title;
        // Pages follow their own category, so the flat list keeps both grouping and order; a
        // category without pages gives only its "#" entry.
        for (const InfoPageLine &p : c.pages)
            out << p.title + QLatin1Char('|') + p.address;
    }
    return out;
}

// Builds the same form as flatten: top-level items count as categories and their direct children
// as pages, with the address taken from the Qt::UserRole data of column 0; deeper levels are not
// visited.
QStringList treeOf(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        out << QLatin1Char('#') + top->text(0);
        for (int j = 0; j < top->childCount(); ++j)
            out << top->child(j)->text(0) + QLatin1Char('|')
                       + top->child(j)->data(0, Qt::UserRole).toString();
    }
    return out;
}

QStringList tabTitles(QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// Returns the QWebView that is a direct child of the tab's page widget, or null if there is none;
// index must name an existing tab, since widget(index) is dereferenced.
QWebView *viewOf(QTabWidget *tabs, int index)
{
    return tabs->widget(index)->findChild<QWebView *>(QString(), Qt::FindDirectChildrenOnly);
}

// Searches every level for column-0 text equal to text; value(0) gives null when nothing matches
// and the first hit when several do.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// Served as page1 to page3: one relative web link that resolves against the server, one file: link
// and one mail link, each with an id so clickElement can click it.
const QByteArray pageHtml =
    "<html><body><a id=\"web\" href=\"/other.html\">web</a>"
    "<a id=\"file\" href=\"file:///etc/hostname\">file</a>"
    "<a id=\"mail\" href=\"mailto:a@b.c\">mail</a></body></html>";

// Records the addresses handed to the system browser.
struct OpenedUrls {
    QList<QUrl> urls;
    // The handler captures this, records each URL and reports success, so no real browser starts;
    // the destructor removes it, so the handler never outlives the recorded list.
    OpenedUrls()
    {
        UrlOpener::setHandler([this](const QUrl &u) {
            urls.append(u);
            return true;
        });
    }
    ~OpenedUrls() { UrlOpener::setHandler(nullptr); }
};

// Dispatches a synthetic click that bubbles and can be cancelled, so the page's link handling runs
// as it would for a user click; the element must already be in the loaded DOM.
void clickElement(QWebView *view, const QString &id)
{
    view->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("var e = document.createEvent('MouseEvents');"
                       "e.initMouseEvent('click', true, true, window, 1, 0, 0, 0, 0,"
                       " false, false, false, false, 0, null);"
                       "document.getElementById('%1').dispatchEvent(e);")
            .arg(id));
}

} // namespace

class TestTutorial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseIndex_data();
    void parseIndex();
    void indexBuildsTreeAndOpensAssistantPages();
    void failedIndexLeavesTreeEmpty();
    void clickOpensOrSelects();
    void closeTab_data();
    void closeTab();
    void linksGoToBrowserOnlyForWeb();
    void manyAssistantPagesOpenOnlyFirstEight();

private:
    void serveIndex(const QByteArray &index, int status = 200);
    // One server for all tests; the pages served in initTestCase stay served, and each test serves
    // the index again before it opens a window.
    HttpTestServer server;
};

void TestTutorial::initTestCase()
{
    QVERIFY(server.start());
    // Set before any MainWindow exists, because every window fetches its index from this base when
    // it starts.
    qputenv("MAKER_UPDATE_URL", server.baseUrl().toUtf8());
    server.serve(QStringLiteral("/page1.html"), pageHtml, 200, "text/html");
    server.serve(QStringLiteral("/page2.html"), pageHtml, 200, "text/html");
    server.serve(QStringLiteral("/page3.html"), pageHtml, 200, "text/html");
    server.serve(QStringLiteral("/other.html"), "<html>other</html>", 200, "text/html");
}

// status lets a test serve an error reply; failedIndexLeavesTreeEmpty uses 404.
void TestTutorial::serveIndex(const QByteArray &index, int status)
{
    server.serve(QStringLiteral("/software/assistant/info.txt"), index, status, "text/plain");
}

void TestTutorial::parseIndex_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");

    // The "junk|..." line comes before any '*' and is dropped; the text goes through toGb, so
    // decodeInfoIndex has to turn the bytes back into these titles.
    QTest::newRow("two sections, text before the first star ignored")
        << toGb(QStringLiteral("junk|http://x/\n*基础\na|http://h/a\nb|http://h/b\n*进阶\nc|u\n"))
        << QStringList{"#基础", "a|http://h/a", "b|http://h/b", "#进阶", "c|u"};
    QTest::newRow("no star at all") << QByteArray("a|http://h/a\nb|c\n") << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    // "no bar" and the blank line have no '|' and "x|y|z" has two, so all three are skipped; "|"
    // alone is a page with an empty title and an empty address.
    QTest::newRow("skipped lines")
        << QByteArray("*Cat\nno bar\n\nx|y|z\nok|addr\n|\n")
        << QStringList{"#Cat", "ok|addr", "|"};
    // A category stays even when none of its lines make a page.
    QTest::newRow("category without pages kept")
        << QByteArray("*Empty\nnothing here\n*Next\np|q\n")
        << QStringList{"#Empty", "#Next", "p|q"};
    QTest::newRow("CR LF reads as LF")
        << QByteArray("*A\r\np|http://h/p\r\n*B\r\nq|r\r\n")
        << QStringList{"#A", "p|http://h/p", "#B", "q|r"};
    QTest::newRow("CR inside a line is dropped")
        << QByteArray("*A\np|ht\rtp://h\n") << QStringList{"#A", "p|http://h"};
    // Reading stops at the "*B*C" line, so neither that category nor the "r|s" after it appears.
    QTest::newRow("section without line end ends the reading")
        << QByteArray("*A\np|q\n*B*C\nr|s\n") << QStringList{"#A", "p|q"};
    QTest::newRow("last section without line end")
        << QByteArray("*A\np|q\n*B") << QStringList{"#A", "p|q"};
    QTest::newRow("index ending with a star")
        << QByteArray("*A\np|q\n*") << QStringList{"#A", "p|q"};
    // The explicit length 15 keeps the NUL and the bytes after it in the array; the reading stops
    // at the NUL.
    QTest::newRow("read up to the first NUL")
        << QByteArray("*A\np|q\n\0*B\nr|s\n", 15) << QStringList{"#A", "p|q"};
    // Neither titles nor page fields are trimmed.
    QTest::newRow("blank title kept as written")
        << QByteArray("* A \n t | u \n") << QStringList{"# A ", " t | u "};
}

void TestTutorial::parseIndex()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QCOMPARE(flatten(parseInfoIndex(decodeInfoIndex(body))), expected);
}

void TestTutorial::indexBuildsTreeAndOpensAssistantPages()
{
    DialogAnswers answers;
    const QString base = server.baseUrl();
    serveIndex(toGb(QStringLiteral("*入门\r\n串口调试助手说明|%1/page1.html\r\n电机|%1/page2.html\r\n"
                                   "*工具\r\n本地调试助手|file:///etc/hostname\r\n"
                                   "网络调试助手|%1/page3.html\r\n")
                        .arg(base)));
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    // The tree fills only after the index has downloaded, so the count is polled for up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(ui->info_treeWidget->topLevelItemCount(), 2, 20000);

    QCOMPARE(treeOf(ui->info_treeWidget),
             (QStringList{"#入门", "串口调试助手说明|" + base + "/page1.html",
                          "电机|" + base + "/page2.html", "#工具",
                          "本地调试助手|file:///etc/hostname",
                          "网络调试助手|" + base + "/page3.html"}));
    // Categories start expanded and carry no address in their UserRole data.
    QVERIFY(ui->info_treeWidget->topLevelItem(0)->isExpanded());
    QVERIFY(ui->info_treeWidget->topLevelItem(1)->isExpanded());
    QVERIFY(!ui->info_treeWidget->topLevelItem(0)->data(0, Qt::UserRole).isValid());

    // The two web pages with "调试助手" are open; the file page is not.
    QCOMPARE(tabTitles(ui->info_tabWidget), (QStringList{"串口调试助手说明", "网络调试助手"}));
    // The tab opened last becomes current.
    QCOMPARE(ui->info_tabWidget->currentIndex(), 1);
    QWebView *view = viewOf(ui->info_tabWidget, 0);
    QVERIFY(view);
    QCOMPARE(view->url(), QUrl(base + "/page1.html"));
    // The view hands every link to the application and does not follow it, and plugins are off.
    QCOMPARE(view->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    QVERIFY(!view->page()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    // Waits until the second page has really been requested, which shows that its tab loads as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestedPaths().contains("/page3.html"), 20000);

    // Clicking the file page does nothing.
    emit ui->info_treeWidget->itemClicked(findItem(ui->info_treeWidget, "本地调试助手"), 0);
    QCOMPARE(ui->info_tabWidget->count(), 2);
}

void TestTutorial::failedIndexLeavesTreeEmpty()
{
    DialogAnswers answers;
    serveIndex("*A\np|q\n", 404);
    // The shared server keeps its request log across tests, so earlier fetches are counted first
    // and the wait below sees this window's own request.
    const int before = server.requestedPaths().count("/software/assistant/info.txt");
    MainWindow w;
    QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().count("/software/assistant/info.txt"),
                              before + 1, 20000);
    QTest::qWait(500); // the error reply arrives; nothing may change
    QCOMPARE(w.form()->info_treeWidget->topLevelItemCount(), 0);
    QCOMPARE(w.form()->info_tabWidget->count(), 0);
}

void TestTutorial::clickOpensOrSelects()
{
    DialogAnswers answers;
    const QString base = server.baseUrl();
    serveIndex(QStringLiteral("*A\none|%1/page1.html\ntwo|%1/page2.html\n*B\none|%1/page3.html\n")
                   .arg(base)
                   .toUtf8());
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    QTRY_COMPARE_WITH_TIMEOUT(ui->info_treeWidget->topLevelItemCount(), 2, 20000);
    // No title here contains 调试助手, so nothing opens on start.
    QCOMPARE(ui->info_tabWidget->count(), 0);

    QTreeWidgetItem *one = ui->info_treeWidget->topLevelItem(0)->child(0);
    QTreeWidgetItem *two = ui->info_treeWidget->topLevelItem(0)->child(1);
    QTreeWidgetItem *otherOne = ui->info_treeWidget->topLevelItem(1)->child(0);

    // Clicking a category opens nothing.
    emit ui->info_treeWidget->itemClicked(ui->info_treeWidget->topLevelItem(0), 0);
    QCOMPARE(ui->info_tabWidget->count(), 0);
    emit ui->info_treeWidget->itemClicked(one, 0);
    emit ui->info_treeWidget->itemClicked(two, 0);
    QCOMPARE(tabTitles(ui->info_tabWidget), (QStringList{"one", "two"}));
    QCOMPARE(ui->info_tabWidget->currentIndex(), 1);

    // An open title is only selected, also for another page of that title.
    emit ui->info_treeWidget->itemClicked(one, 0);
    QCOMPARE(ui->info_tabWidget->currentIndex(), 0);
    ui->info_tabWidget->setCurrentIndex(1);
    // otherOne has the same title as one but a different address; tabs are matched by title, so
    // the first tab is selected and keeps page1.
    emit ui->info_treeWidget->itemClicked(otherOne, 0);
    QCOMPARE(tabTitles(ui->info_tabWidget), (QStringList{"one", "two"}));
    QCOMPARE(ui->info_tabWidget->currentIndex(), 0);
    QCOMPARE(viewOf(ui->info_tabWidget, 0)->url(), QUrl(base + "/page1.html"));

    // Closed titles can be opened again.
    emit ui->info_tabWidget->tabCloseRequested(0);
    emit ui->info_treeWidget->itemClicked(otherOne, 0);
    QCOMPARE(tabTitles(ui->info_tabWidget), (QStringList{"two", "one"}));
    QCOMPARE(viewOf(ui->info_tabWidget, 1)->url(), QUrl(base + "/page3.html"));
}

// Each closed index is tried with each of the three tabs current, and the expected result does not
// depend on which was current: closing tab 0 or 1 leaves index 0 current, closing tab 2 leaves
// index 1 current.
void TestTutorial::closeTab_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("newCurrent");

    for (int current = 0; current < 3; ++current) {
        const QByteArray suffix = " (current " + QByteArray::number(current) + ")";
        QTest::newRow("first" + suffix) << current << 0 << QStringList{"b", "c"} << 0;
        QTest::newRow("second" + suffix) << current << 1 << QStringList{"a", "c"} << 0;
        QTest::newRow("third" + suffix) << current << 2 << QStringList{"a", "b"} << 1;
    }
}

void TestTutorial::closeTab()
{
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(QStringList, remaining);
    QFETCH(int, newCurrent);

    DialogAnswers answers;
    const QString base = server.baseUrl();
    serveIndex(QStringLiteral("*T\na|%1/page1.html\nb|%1/page2.html\nc|%1/page3.html\n")
                   .arg(base)
                   .toUtf8());
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    QTRY_COMPARE_WITH_TIMEOUT(ui->info_treeWidget->topLevelItemCount(), 1, 20000);
    // Opens a, b and c as tabs 0, 1 and 2, in tree order.
    for (int i = 0; i < 3; ++i)
        emit ui->info_treeWidget->itemClicked(ui->info_treeWidget->topLevelItem(0)->child(i), 0);
    ui->info_tabWidget->setCurrentIndex(current);

    // A QPointer turns null when its object is deleted, so the checks below show that the close
    // destroys the page and its view, not just removes the tab.
    QPointer<QWidget> page = ui->info_tabWidget->widget(closed);
    QPointer<QWebView> view = viewOf(ui->info_tabWidget, closed);
    emit ui->info_tabWidget->tabCloseRequested(closed);
    QCOMPARE(tabTitles(ui->info_tabWidget), remaining);
    QCOMPARE(ui->info_tabWidget->currentIndex(), newCurrent);
    QVERIFY(page.isNull());
    QVERIFY(view.isNull());
}

void TestTutorial::linksGoToBrowserOnlyForWeb()
{
    DialogAnswers answers;
    OpenedUrls opened;
    const QString base = server.baseUrl();
    serveIndex(toGb(QStringLiteral("*T\n调试助手|%1/page1.html\n").arg(base)));
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    QTRY_COMPARE_WITH_TIMEOUT(ui->info_tabWidget->count(), 1, 20000);
    QWebView *view = viewOf(ui->info_tabWidget, 0);
    QSignalSpy loaded(view, &QWebView::loadFinished);
    // Waits for the links to be in the DOM, since clickElement needs them there.
    QTRY_VERIFY_WITH_TIMEOUT(!view->page()->mainFrame()->findFirstElement("#web").isNull(),
                             20000);

    // Only the relative web link reaches the handler, resolved against the server; the file: and
    // mail clicks hand it nothing.
    clickElement(view, QStringLiteral("file"));
    clickElement(view, QStringLiteral("mail"));
    clickElement(view, QStringLiteral("web"));
    QTRY_COMPARE_WITH_TIMEOUT(opened.urls.size(), 1, 20000);
    QCOMPARE(opened.urls.at(0), QUrl(base + "/other.html"));

    // The page stays, and the view follows a script to no other scheme.
    view->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("window.location.href = 'data:text/html,<p>replaced</p>';"));
    // A fixed wait, because the check is that nothing happens.
    QTest::qWait(300);
    QCOMPARE(view->url(), QUrl(base + "/page1.html"));
    QVERIFY(!view->page()->mainFrame()->findFirstElement("#web").isNull());
    // The view itself never fetched other.html, so the web link went only to the handler.
    QVERIFY(!server.requestedPaths().contains("/other.html"));
    QCOMPARE(opened.urls.size(), 1);
}

// An index with thousands of "调试助手" titles: every title is in the tree,
// only the first eight web pages open at start, the rest on click.
void TestTutorial::manyAssistantPagesOpenOnlyFirstEight()
{
    DialogAnswers answers;
    const QString base = server.baseUrl();
    QString index = QStringLiteral("*多\n本地调试助手|file:///etc/hostname\n");
    QStringList expected;
    // All 3000 titles point at page1; with the file page as first child the tree has 3001
    // children, and only i < 8 are expected as open tabs.
    for (int i = 0; i < 3000; ++i) {
        const QString title = QStringLiteral("调试助手%1").arg(i);
        index += QStringLiteral("%1|%2/page1.html\n").arg(title, base);
        if (i < 8)
            expected << title;
    }
    serveIndex(toGb(index));
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    QTRY_COMPARE_WITH_TIMEOUT(ui->info_treeWidget->topLevelItemCount(), 1, 20000);
    QCOMPARE(ui->info_treeWidget->topLevelItem(0)->childCount(), 3001);
    QCOMPARE(tabTitles(ui->info_tabWidget), expected);

    // A title past the first eight opens on click as the ninth tab, index 8.
    emit ui->info_treeWidget->itemClicked(findItem(ui->info_treeWidget, "调试助手2999"), 0);
    QCOMPARE(ui->info_tabWidget->count(), 9);
    QCOMPARE(ui->info_tabWidget->tabText(8), QStringLiteral("调试助手2999"));
}

PD_TEST_MAIN(TestTutorial)
#include "test_tutorial.moc"
