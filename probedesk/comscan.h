// Pieces of the one-second port scan that need no window.
#ifndef COMSCAN_H
#define COMSCAN_H

#include <QDate>

// Version-age reminder: due on the 1801st tick and 1800 ticks after each
// reminder; a due tick on or before 1 May 2019 ends the reminders.
class VersionReminder
{
public:
    // One tick of the scan; true when the reminder box is to be shown now.
    bool tick(const QDate &today);

private:
    int ticks = 0;
};

#endif
