#include "fontsubst.h"

#include <QApplication>
#include <QFont>

QString simSunSubstitute()
{
    return QStringLiteral("WenQuanYi Zen Hei Sharp");
}

void applyWindowsLook()
{
    const QString face = simSunSubstitute();
    QFont::insertSubstitution(QStringLiteral("宋体"), face);
    QFont::insertSubstitution(QStringLiteral("SimSun"), face);
    QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
    // Without this, a style sheet gives every widget a palette of its own when
    // it is first polished, so a palette set on a view later never reaches its
    // viewport.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
}
