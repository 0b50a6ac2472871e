/*
 * Loads qtbase_zh_CN from Qt's translations folder and installs it at most once per application
 * object.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool installQtChinese()
{
    // Owned by the application object, so it goes with it.
    static QPointer<QTranslator> installed;
    // The QPointer turns null when the application object deletes the translator, so a later
    // application object gets it installed again.
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
