// One entry of the menu table.
#ifndef MENUROW_H
#define MENUROW_H

#include <QList>
#include <QString>

struct MenuRow {
    QString func;        // column 0: handler function name
    QString caption;     // column 1: text shown on the LCD
    QString comment;     // column 2: free comment, may be empty
    bool hasComment = false; // column 2 holds a cell
};

using MenuRows = QList<MenuRow>;

#endif
