// Answers modal boxes and file dialogs in tests without blocking, and records
// what was asked. Installed for the lifetime of the object.
#ifndef DIALOGANSWERS_H
#define DIALOGANSWERS_H

#include "dialogs.h"

#include <QList>
#include <QQueue>

class DialogAnswers
{
public:
    DialogAnswers();
    ~DialogAnswers();

    // Answer for the next box (custom-button index or standard button).
    // Without a queued answer a box gets its first custom button, or its
    // lowest standard button.
    void queueBoxAnswer(int answer) { boxAnswers.enqueue(answer); }
    void queueFile(const QString &path) { files.enqueue(path); }

    QList<Dialogs::Box> boxes;         // every box shown, in order
    QList<Dialogs::FileRequest> fileRequests;

    int boxAnswer(const Dialogs::Box &box);

private:
    QQueue<int> boxAnswers;
    QQueue<QString> files;
};

#endif
