// Helpers for the tests of the network tab's pages.
#ifndef NETPAGE_H
#define NETPAGE_H

#include "dialoganswers.h"
#include "mainwindow.h"
#include "net/netlog.h"
#include "netpeer.h"
#include "stallprobe.h"
#include "ui_mainwindow.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

// Keeps start-up downloads on this machine.
inline void netQuietStartup()
{
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
}

// A fresh main window per test, with its dialogs answered.
struct NetWindow {
    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
    Ui::MainWindow *ui = nullptr;

    void openWindow()
    {
        answers = new DialogAnswers;
        w = new MainWindow;
        ui = w->form();
    }
    void closeWindow()
    {
        delete w;
        delete answers;
        w = nullptr;
        answers = nullptr;
    }
};

// The server page listening on a free port with the given client limit.
inline void netListen(Ui::MainWindow *ui, int limit, quint16 *port)
{
    *port = unusedTcpPort();
    ui->tcp_port_s->setValue(*port);
    ui->tcp_link_maxnum->setValue(limit);
    ui->tcp_server_link->click();
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("停止"));
}

// The message area's text once everything waiting is rendered.
inline QString netShown(QTextEdit *view)
{
    view->findChild<NetLog *>()->flush();
    return view->toPlainText();
}

// The shown lines, with every time stamp written as "TT".
inline QStringList netLines(QTextEdit *view)
{
    QString text = netShown(view);
    text.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")), QStringLiteral("TT"));
    return text.split(QLatin1Char('\n'));
}

inline int netLineCount(QTextEdit *view)
{
    return netShown(view).isEmpty() ? 0 : view->document()->blockCount();
}

// Colour of the first character of each message (one block per message).
inline QStringList netColours(QTextEdit *view)
{
    netShown(view);
    QStringList colours;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
        colours << b.begin().fragment().charFormat().foreground().color().name();
    return colours;
}

#endif
