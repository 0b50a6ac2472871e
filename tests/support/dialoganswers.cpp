/*
 * Installs handlers into Dialogs that record every box and file request and answer them from
 * queues. The destructor sets both handlers back to null, so boxes shown afterwards no longer
 * reach this object.
 */
#include "dialoganswers.h"

DialogAnswers::DialogAnswers()
{
    Dialogs::setBoxHandler([this](const Dialogs::Box &b) {
        boxes.append(b);
        return boxAnswer(b);
    });
    Dialogs::setFileHandler([this](const Dialogs::FileRequest &r) {
        fileRequests.append(r);
        // With nothing queued, a file dialog gets an empty path.
        return files.isEmpty() ? QString() : files.dequeue();
    });
}

DialogAnswers::~DialogAnswers()
{
    Dialogs::setBoxHandler(nullptr);
    Dialogs::setFileHandler(nullptr);
}

int DialogAnswers::boxAnswer(const Dialogs::Box &box)
{
    if (!boxAnswers.isEmpty())
        return boxAnswers.dequeue();
    // Custom buttons take priority: index 0. Otherwise the lowest set bit of standard wins; for
    // example, Yes|No gives Yes. With no bits set, the answer is Ok.
    if (!box.buttons.isEmpty())
        return 0;
    // Lowest standard button present (Ok, Yes, ...).
    for (int bit = 0; bit < 32; ++bit) {
        const int b = 1 << bit;
        if (box.standard & b)
            return b;
    }
    return QMessageBox::Ok;
}
