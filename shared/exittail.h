// Program entry helpers shared by all four programs: the window title and
// the exit-time update script (a .bat with a .vbs launcher).
#ifndef EXITTAIL_H
#define EXITTAIL_H

#include <QString>
#include <QTime>

extern QString appTitle;    // window title
extern QString batScript;   // update script lines; the self-update appends here
extern QString batFileName;
extern QString vbsScript;
extern QString vbsFileName;

struct ProgramInfo {
    const char *title;         // product title, e.g. "probedesk"
    const char *versionFormat; // "V%1.%2.%3" or "V%1.%2"
    int numbers[3];            // filled into the format, lowest placeholder first
    int numberCount;           // 3 or 2
};

// Version text, e.g. "V1.1.9".
QString programVersion(const ProgramInfo &info);
// Product title followed by the version text, e.g. "probedeskV1.1.9".
QString programTitle(const ProgramInfo &info);

struct ExitScripts {
    QString batName, batText, vbsName, vbsText;
};

// The two script texts and names for the queued lines `lines` (non-empty),
// with `vbsTime` and `batTime` the two readings of the time of day.
ExitScripts exitScripts(const ProgramInfo &info, const QString &lines,
                        const QTime &vbsTime, const QTime &batTime);

// When batScript is not empty: wraps it, writes the .vbs then the .bat into
// the working directory (GB18030) and starts the launcher. Does nothing
// otherwise. Both files are created new: when a name is taken (by a file,
// a link or anything else) the next second's name is tried, up to
// exitScriptTries names; when either file cannot be created, nothing is
// left and nothing is started.
const int exitScriptTries = 10;
void runExitTail(const ProgramInfo &info);

#endif
