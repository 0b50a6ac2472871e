// Base addresses (scheme://host[:port], no trailing slash) of the maker's
// servers. Built-in defaults come from the build configuration; the
// environment variables MAKER_UPDATE_URL and MAKER_FIRMWARE_URL override them.
#ifndef SERVERSETTINGS_H
#define SERVERSETTINGS_H

#include <QString>

QString makerUpdateBase();
QString makerFirmwareBase();

#endif
