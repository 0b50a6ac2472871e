/*
 * Fetches a picture on construction: the manager's finished signal goes to replyFinished, which
 * loads the reply body into the pixmap and sets finished only when the reply had no error.
 */
#include "cimage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>

CImage::CImage(const QUrl &url, QWidget *parent)
    : QDialog(parent), manager(new QNetworkAccessManager(this)), pixmap(new QPixmap)
{
    connect(manager, &QNetworkAccessManager::finished, this, &CImage::replyFinished);
    manager->get(QNetworkRequest(url));
}

CImage::~CImage()
{
    delete pixmap;
}

void CImage::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    pixmap->loadFromData(reply->readAll());
    finished = true;
}

QImage CImage::toImage() const
{
    return pixmap->toImage();
}
