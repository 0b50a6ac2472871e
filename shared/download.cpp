#include "download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

int getWaitSlice = 10;
int waitDataSlice = 10;
const int waitDoneSlice = 10;

// Lets the application process events for sliceMs milliseconds.
void runSlice(int sliceMs)
{
    QEventLoop loop;
    QTimer::singleShot(sliceMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void Download::setSlices(int getWaitMs, int waitDataMs)
{
    getWaitSlice = qMax(1, getWaitMs);
    waitDataSlice = qMax(1, waitDataMs);
}

Download::Download(const QUrl &url, QWidget *parent)
    : QDialog(parent), manager(new QNetworkAccessManager(this))
{
    connect(manager, &QNetworkAccessManager::finished, this, &Download::replyFinished);
    if (!url.isEmpty())
        get(url);
}

Download::~Download()
{
    // No reply may reach a half-destroyed object.
    manager->disconnect(this);
    delete manager;
}

void Download::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    manager->get(request);
}

QByteArray Download::takeData()
{
    QByteArray data = replyData;
    replyData.clear();
    finished = false;
    return data;
}

void Download::replyFinished(QNetworkReply *reply)
{
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        done = true;
        reply->deleteLater();
        emit downerror();
        emit downresult(false);
        return;
    }
    replyData = reply->readAll();
    finished = true;
    done = true;
    reply->deleteLater();
    emit downfinshed();
    emit downresult(true);
}

void Download::waitDone()
{
    while (!done)
        runSlice(waitDoneSlice);
}

QByteArray Download::getWait(const QUrl &url, qint64 timeoutMs)
{
    get(url);
    return waitFor(timeoutMs, getWaitSlice);
}

QByteArray Download::waitData(qint64 timeoutMs)
{
    return waitFor(timeoutMs, waitDataSlice);
}

QByteArray Download::waitFor(qint64 timeoutMs, int sliceMs)
{
    if (timeoutMs <= 0)
        return QByteArray();
    if (finished)
        return takeData();
    qint64 elapsed = sliceMs;
    for (;;) {
        runSlice(sliceMs);
        if (timeoutMs <= elapsed)
            return QByteArray();
        elapsed += sliceMs;
        if (finished)
            return takeData();
    }
}
