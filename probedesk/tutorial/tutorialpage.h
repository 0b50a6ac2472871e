// Web page of a tutorial tab: loads only http and https pages, runs no
// plugins, hands every link click to its view's linkClicked signal.
#ifndef TUTORIALPAGE_H
#define TUTORIALPAGE_H

#include <QWebPage>

class TutorialPage : public QWebPage
{
    Q_OBJECT

public:
    explicit TutorialPage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
};

#endif
