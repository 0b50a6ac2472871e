// Whole-file reads and writes for tests.
#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>

// The file's bytes; "<missing>" when it cannot be read, so a missing file
// never equals the contents a test expects, empty ones included.
QByteArray readFileBytes(const QString &path);

// Replaces the file's contents; true when every byte was written.
bool writeFileBytes(const QString &path, const QByteArray &bytes);

#endif
