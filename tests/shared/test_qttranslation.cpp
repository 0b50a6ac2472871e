// Qt's own dialog and button texts in Chinese once the programs' start-up
// has installed Qt's catalogue; the programs' own texts stay as written.
#include "qttranslation.h"
#include "testmain.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Text of a standard button as a message box shows it.
QString boxButton(QMessageBox::StandardButton which)
{
    // The box holds only the asked-for standard button, so button(which) finds it.
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("x"), which);
    return box.button(which)->text();
}

// Qt's own file dialog (as on a desktop without a native one), save mode.
QString fileDialogText(const QString &what)
{
    QFileDialog dialog(nullptr, QStringLiteral("保存文件"), QDir::currentPath(),
                       QStringLiteral("所有文件(*.*)"));
    // Qt's own widget dialog is forced because a native dialog has no child widgets for findChild
    // to reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (what == QLatin1String("lookIn"))
        return dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    // Any key other than "accept" reads the Cancel button, which is how the "reject" row gets its
    // text.
    const QDialogButtonBox::StandardButton which =
        what == QLatin1String("accept") ? QDialogButtonBox::Save : QDialogButtonBox::Cancel;
    return buttons->button(which)->text();
}

// The four message-box keys build a message box; every other key goes to the file dialog.
QString shownText(const QString &what)
{
    if (what == QLatin1String("ok"))
        return boxButton(QMessageBox::Ok);
    if (what == QLatin1String("cancel"))
        return boxButton(QMessageBox::Cancel);
    if (what == QLatin1String("yes"))
        return boxButton(QMessageBox::Yes);
    if (what == QLatin1String("no"))
        return boxButton(QMessageBox::No);
    return fileDialogText(what);
}

} // namespace

class TestQtTranslation : public QObject
{
    Q_OBJECT
private slots:
    void englishBeforeStartUp();
    void installOnce();
    void qtTextsInChinese_data();
    void qtTextsInChinese();
    void ownTextsUnchanged();
};

// QtTest runs slots in declaration order, so this runs before installOnce has installed any
// translator and sees Qt's English texts.
void TestQtTranslation::englishBeforeStartUp()
{
    QCOMPARE(shownText(QStringLiteral("ok")), QStringLiteral("OK"));
    QCOMPARE(shownText(QStringLiteral("lookIn")), QStringLiteral("Look in:"));
}

void TestQtTranslation::installOnce()
{
    // The first call must load the catalogue, and the second must also succeed, so installing
    // again is accepted; the next check sees the Chinese text at once.
    QVERIFY2(installQtChinese(), "qtbase_zh_CN not found: qttranslations5-l10n missing?");
    QVERIFY(installQtChinese());
    QCOMPARE(shownText(QStringLiteral("ok")), QStringLiteral("确定"));
}

void TestQtTranslation::qtTextsInChinese_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::newRow("message box OK") << "ok" << "确定";
    QTest::newRow("message box Cancel") << "cancel" << "取消";
    // The Yes and No texts keep their mnemonic markers.
    QTest::newRow("message box Yes") << "yes" << "是(&Y)";
    QTest::newRow("message box No") << "no" << "否(&N)";
    QTest::newRow("file dialog Look in") << "lookIn" << "查找范围：";
    QTest::newRow("file dialog Save") << "accept" << "保存(&S)";
    QTest::newRow("file dialog Cancel") << "reject" << "取消";
}

void TestQtTranslation::qtTextsInChinese()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QCOMPARE(shownText(what), text);
}

void TestQtTranslation::ownTextsUnchanged()
{
    // Includes words Qt translates in its own contexts, such as OK, Cancel and Save; in the
    // MainWindow context they must come back exactly as written.
    const char *const texts[] = {"打开串口", "...", "OK", "Cancel", "Save", "6x12"};
    for (const char *t : texts)
        QCOMPARE(QCoreApplication::translate("MainWindow", t), QString::fromUtf8(t));
}

PD_TEST_MAIN(TestQtTranslation)
#include "test_qttranslation.moc"
