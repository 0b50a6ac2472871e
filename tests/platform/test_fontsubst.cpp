// The Windows look on Linux: the SimSun names resolve to the installed
// stand-in, which is also the default face, and a palette given to a view
// after its window's style sheet polished it still paints.
#include "testmain.h"
#include "fontsubst.h"

#include <QFontInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QVBoxLayout>

class TestFontSubst : public QObject
{
    Q_OBJECT
private slots:
    void families_data();
    void families();
    void defaultFace();
    void paletteUnderStyleSheet();
};

void TestFontSubst::families_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("宋体") << "宋体" << simSunSubstitute();
    QTest::newRow("SimSun") << "SimSun" << simSunSubstitute();
    // Installed faces stay themselves.
    QTest::newRow("DejaVu Sans") << "DejaVu Sans"
                                 << "DejaVu Sans";
}

void TestFontSubst::families()
{
    QFETCH(QString, family);
    QFETCH(QString, resolved);
    QCOMPARE(QFontInfo(QFont(family, 9)).family(), resolved);
}

void TestFontSubst::defaultFace()
{
    QCOMPARE(QApplication::font().family(), QStringLiteral("宋体"));
    QCOMPARE(QApplication::font().pointSize(), 9);
    QLabel label(QStringLiteral("端口:"));
    QCOMPARE(QFontInfo(label.font()).family(), simSunSubstitute());
    // 12 pixels for 9 points at 96 dpi: the face's bitmap strike.
    QFont strike(QStringLiteral("宋体"));
    strike.setPixelSize(12);
    QFontMetrics m(strike);
    QCOMPARE(m.height(), 12);
    QCOMPARE(m.horizontalAdvance(QStringLiteral("中")), 12);
}

void TestFontSubst::paletteUnderStyleSheet()
{
    QMainWindow window;
    window.setStyleSheet(QStringLiteral("font: 9pt \"宋体\";"));
    auto *central = new QWidget;
    auto *view = new QPlainTextEdit(central);
    (new QVBoxLayout(central))->addWidget(view);
    window.setCentralWidget(central);
    window.resize(300, 200);
    window.ensurePolished();
    view->ensurePolished();
    view->viewport()->ensurePolished();

    QPalette pal = view->palette();
    pal.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::black));
    pal.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::white));
    view->setPalette(pal);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage image = view->grab().toImage();
    QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(Qt::black));
}

PD_TEST_MAIN(TestFontSubst)
#include "test_fontsubst.moc"
