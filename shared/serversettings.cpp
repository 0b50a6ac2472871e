/*
 * Reads each base address from its environment variable and falls back to the built-in default
 * when the variable is unset or empty.
 */
#include "serversettings.h"

#include <QByteArray>

namespace {

QString baseFrom(const char *var, const char *fallback)
{
    QString base = QString::fromLocal8Bit(qgetenv(var));
    if (base.isEmpty())
        base = QString::fromUtf8(fallback);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

QString makerUpdateBase()
{
    return baseFrom("MAKER_UPDATE_URL", MAKER_UPDATE_URL_DEFAULT);
}

QString makerFirmwareBase()
{
    return baseFrom("MAKER_FIRMWARE_URL", MAKER_FIRMWARE_URL_DEFAULT);
}
