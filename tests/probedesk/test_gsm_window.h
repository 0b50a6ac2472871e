// Shared set-up of the GSM tab tests: a window whose GSM port box lists a
// fake modem, and small readers of the views.
#ifndef TEST_GSM_WINDOW_H
#define TEST_GSM_WINDOW_H

#include "dialoganswers.h"
#include "fakemodem.h"
#include "mainwindow.h"
#include "stallprobe.h"
#include "ui_mainwindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <memory>

struct GsmWindow {
    std::unique_ptr<DialogAnswers> answers{new DialogAnswers};
    std::unique_ptr<MainWindow> w;
    Ui::MainWindow *ui = nullptr;

    // Builds the window with `ports` listed (the first one selected).
    bool start(const QStringList &ports)
    {
        qputenv("PROBEDESK_EXTRA_PORTS", ports.join(QLatin1Char(':')).toLocal8Bit());
        w.reset(new MainWindow);
        ui = w->form();
        w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
        if (ports.isEmpty())
            return true;
        ui->gsm_portBox->setCurrentIndex(ui->gsm_portBox->findText(ports.first()));
        return ui->gsm_portBox->currentText() == ports.first();
    }

    bool open(FakeModem &modem)
    {
        if (!start({modem.slavePath()}))
            return false;
        ui->gsm_OpenCloseButton->click();
        return ui->gsm_OpenCloseButton->text() == QStringLiteral("关闭串口");
    }

    QTimer *readTimer() const { return w->findChild<QTimer *>(QStringLiteral("gsmReadTimer")); }

    void scan() { QMetaObject::invokeMethod(w.get(), "com_scan"); }

    ~GsmWindow()
    {
        w.reset();
        qunsetenv("PROBEDESK_EXTRA_PORTS");
    }
};

// Runs a real event loop (no sleeps between passes) until `done` holds or
// `timeoutMs` has passed; `done` is checked every 20 ms.
template <typename Pred>
bool gsmRunUntil(Pred done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check, limit;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(20);
    limit.setSingleShot(true);
    limit.start(timeoutMs);
    if (!done())
        loop.exec();
    return done();
}

// The last characters of a view, without copying all of it.
inline QString gsmViewTail(QTextEdit *view, int chars)
{
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, chars);
    return c.selectedText();
}

inline QByteArray gsmFileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text with every "\n[hh:mm:ss]" stamp taken out, and the number of stamps.
inline QString gsmWithoutStamps(QString text, int *stamps)
{
    static const QRegularExpression re(QStringLiteral("\n\\[\\d\\d:\\d\\d:\\d\\d\\]"));
    *stamps = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++*stamps;
    }
    return text.remove(re);
}

inline QByteArray gsmAllBytes()
{
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

// Quiet time between consecutive chunks, in ms.
inline QList<qint64> gsmGaps(const QList<FakeModem::Chunk> &chunks)
{
    QList<qint64> out;
    for (int i = 1; i < chunks.size(); ++i)
        out << chunks[i].atMs - chunks[i - 1].lastMs;
    return out;
}

inline QList<QByteArray> gsmChunkBytes(const QList<FakeModem::Chunk> &chunks)
{
    QList<QByteArray> out;
    for (const FakeModem::Chunk &c : chunks)
        out << c.bytes;
    return out;
}

inline int gsmTotalSize(const QList<QByteArray> &parts)
{
    int n = 0;
    for (const QByteArray &p : parts)
        n += p.size();
    return n;
}

// Start of the help entry shown after a short message.
const char kGsmSmsDetailStart[] = "AT+CSCS  选择TE字符集。";

// The help view's text as a user reads it, line breaks as LF.
inline QString gsmAsShown(const QString &s)
{
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

#endif
