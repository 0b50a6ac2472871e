// Fetches one picture by HTTP GET and keeps it as a pixmap.
#ifndef CIMAGE_H
#define CIMAGE_H

#include <QDialog>
#include <QImage>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QPixmap;

class CImage : public QDialog
{
    Q_OBJECT

public:
    CImage(const QUrl &url, QWidget *parent = nullptr);
    ~CImage() override;

    // True once a reply without error has arrived.
    bool isFinished() const { return finished; }
    // The picture; a null image while nothing (or no picture) has arrived.
    QImage toImage() const;

public slots:
    void replyFinished(QNetworkReply *reply);

private:
    bool finished = false;
    QNetworkAccessManager *manager;
    QPixmap *pixmap;
};

#endif
