// Self-update shared by every program: the update list, the known-files
// table, the temporary files and the lines of the replace-at-exit script.
// The window of each program holds the two downloads and the list state and
// calls these functions from its slots.
#ifndef SELFUPDATE_H
#define SELFUPDATE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

class Download;
class QObject;

struct UpdataFileEntry {
    int version;        // version of the file this build carries
    QString serverName; // name in the update list
    QString localName;  // name in the working directory
};

enum class UpdateProgram { Probedesk, ProbedeskLarge, Glyphsmith, Flashkit };

struct UpdateConfig {
    QString folder;   // server folder, e.g. "/software/assistant/"
    QString listName; // "updata.cfg" or "updatab.cfg"
    QVector<UpdataFileEntry> knownFiles;
};

UpdateConfig updateConfig(UpdateProgram program);
// Update server address + folder.
QString updateBase(const UpdateConfig &config);

// Known-files table of the running program (set by its updata_init).
extern QVector<UpdataFileEntry> updata_file_table;
// Counts every seeding of the random generator.
extern int randomCounter;

QString updata_local_name(const QString &serverName);
int updata_local_version(const QString &serverName);
int RandomInt(int n);

// Script lines (each piece starts with CR LF).
void scriptAddDelete(QString &script, const QString &name);
void scriptAddReplace(QString &script, const QString &target, const QString &temp);

// A name that may go into a path and a batch line: relative, inside the
// working directory, no drive, no "..", no control or shell characters, no
// component with leading or trailing blanks.
bool updataSafeName(const QString &name);
// A safe name whose real location, symbolic links on the way followed,
// lies in the working directory (checked before download and store).
bool updataTargetSafe(const QString &name);

// Lines of an update list body (GB18030 up to the first NUL, split at CR LF).
QStringList updataSplitList(const QByteArray &body);

// Field 3 of an action-1 line: its GB18030 bytes read as UTF-8.
QString updataTargetName(const QString &field);

// The program file relative to the working directory; empty when the
// program does not lie inside it.
QString updataProgramTarget(const QString &programPath, const QString &workDir);

// Scans the list from `index`: delete lines are appended to `script`, up-to-
// date and unusable lines are passed over. Returns the address of the next
// newer file, with its line in `fields` and `index` still at it; an empty
// URL when the scan is over.
QUrl updataScan(const QStringList &lines, int &index, QStringList &fields,
                const QString &base, QString &script);

// Handles the end of one file download for the line in `fields`: stores a
// complete 200 body in a fresh temporary file of the working directory and
// appends its replace block. Returns the temporary name, empty when nothing
// was stored.
QString updataStoreFile(const QStringList &fields, bool ok, int httpStatus,
                        const QByteArray &body, QString &script);

// Start of a window's self-update: sets the known-files table, requests the
// update list with a new `list` download and creates the idle `file`
// download; their results go to the window's slots
// updatacfg_downresult(bool) and updata_downresult(bool).
void updataStart(const UpdateConfig &config, QObject *window, Download *&list, Download *&file);

// The bodies of a window's two update slots; the list state lives in the
// window. The list slot starts the scan, the file slot stores the file and
// resumes it; both request the next newer file with `file` and return
// true when they did (false: the scan is over).
bool updataListResult(bool ok, Download *list, Download *file, const QString &base,
                      QStringList &lines, QStringList &fields, int &index);
bool updataFileResult(bool ok, Download *file, const QString &base,
                      const QStringList &lines, QStringList &fields, int &index);

#endif
