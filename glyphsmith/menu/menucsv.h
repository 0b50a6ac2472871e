// Menu table CSV: the array name alone on the first line, then one line per
// entry "func,caption[,comment]". GB18030, LF separated, no final LF, no quoting.
#ifndef MENUCSV_H
#define MENUCSV_H

#include "menurow.h"

#include <QByteArray>

// File bytes for the name and the menu rows (a comment only when not empty).
QByteArray menu_csv_bytes(const QString &name, const MenuRows &rows);

enum class MenuCsvStatus {
    Ok,
    Empty,      // no bytes at all
    BadFormat,  // fewer than two lines
};

struct MenuCsvData {
    MenuCsvStatus status = MenuCsvStatus::Empty;
    QString name;
    MenuRows rows; // at most the row limit given to the parser
};

// Reads file bytes; text ends at the first NUL, CRs are dropped. Reading
// stops at the first line with fewer than two fields; lines past maxRows
// are dropped.
MenuCsvData menu_csv_parse(const QByteArray &bytes, int maxRows);

#endif
