// Where a relative name really leads.
#ifndef FOLDERPATH_H
#define FOLDERPATH_H

#include <QString>

// True when `name` (relative, '/' or '\' separators) stays inside `folder`
// once every symbolic link on its way is followed. The last component is
// not followed: a link named there is itself the file meant. A dangling
// link on the way counts as outside.
bool staysInFolder(const QString &name, const QString &folder);

#endif
