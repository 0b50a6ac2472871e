/*
 * Tests CIPLineEdit, an IPv4 editor made of four QLineEdit fields separated by three dot labels.
 * Helpers find fields by object name, read their raw texts and build the limit message the editor
 * shows. The tests cover the layout, how setText parses and clamps input, and the message boxes
 * raised, captured through DialogAnswers or a box handler. They also cover focus moving after
 * three digits, on a dot or on Tab, the digit validator, the first-octet limit switch and
 * enabling.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "net/ciplineedit.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>

namespace {

// Finds field i (1 to 4) by its object name. Callers dereference the result, so every use assumes
// the editor created all four fields.
QLineEdit *field(CIPLineEdit &e, int i)
{
    return e.findChild<QLineEdit *>(QStringLiteral("m_pLED_IP%1").arg(i));
}

// Raw field texts in order, as stored, which can differ from text(): "010" stays "010" here but
// reads as 10 there.
QStringList fieldTexts(CIPLineEdit &e)
{
    QStringList t;
    for (int i = 1; i <= 4; ++i)
        t << field(e, i)->text();
    return t;
}

// Expected message body: the offending value, fixed wording, then the range ending in the limit,
// e.g. limitText("300", 223) starts with "300" and contains "1-223".
QString limitText(const QString &value, int limit)
{
    return value + QStringLiteral("不是有效项，请指定 1-") + QString::number(limit)
           + QStringLiteral("之间的值.");
}

// A shown, active editor so that focus moves can be observed.
struct ShownEditor {
    QWidget host;
    // Owned by host through its parent, so it is deleted with host.
    CIPLineEdit *edit;
    QLineEdit *after; // next widget in the focus chain
    // after is constructed after edit, so the default tab order puts it after the editor's fields;
    // the "tab in field 4" row relies on this.
    ShownEditor() : edit(new CIPLineEdit(&host)), after(new QLineEdit(&host))
    {
        edit->setGeometry(10, 10, 160, 24);
        after->setGeometry(10, 40, 60, 20);
        host.resize(200, 70);
        // Focus only moves inside an active window, so each test waits with qWaitForWindowActive
        // before clicking or typing.
        host.show();
        host.activateWindow();
    }
};

} // namespace

class TestCIPLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void setTextReadsBack_data();
    void setTextReadsBack();
    void setTextMovesFocus();
    void clearedFieldReadsZero();
    void typingOverLimit_data();
    void typingOverLimit();
    void validatorRefusesNonDigits();
    void dotAndTabMoveOn_data();
    void dotAndTabMoveOn();
    void keyboardFocusSetsCurrentField();
    void firstOctetFlag();
    void disabledEditsKeepText();
};

void TestCIPLineEdit::construction()
{
    QWidget parent;
    QPointer<CIPLineEdit> e = new CIPLineEdit(&parent);
    QCOMPARE(e->parentWidget(), &parent);
    QVERIFY(!e->isWindow());
    QCOMPARE(e->text(), QStringLiteral("1.1.1.1"));

    auto *layout = e->layout();
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    const QStringList order = {"m_pLED_IP1", "m_LbDot1", "m_pLED_IP2", "m_LbDot2",
                               "m_pLED_IP3", "m_LbDot3", "m_pLED_IP4"};
    QCOMPARE(layout->count(), order.size());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(layout->itemAt(i)->widget()->objectName(), order[i]);
    for (int i = 1; i <= 4; ++i) {
        QLineEdit *f = field(*e, i);
        QVERIFY(!f->hasFrame());
        QCOMPARE(f->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // Each field carries a dynamic "index" property equal to its position, 1 to 4.
        QCOMPARE(f->property("index").toInt(), i);
        QVERIFY(f->validator());
    }
    for (int i = 1; i <= 3; ++i) {
        auto *dot = e->findChild<QLabel *>(QStringLiteral("m_LbDot%1").arg(i));
        QCOMPARE(dot->text(), QStringLiteral("."));
        QCOMPARE(dot->alignment(), Qt::AlignCenter);
    }
    // The QPointer turning null confirms the delete, and no QLineEdit left under parent shows the
    // fields were children of the editor.
    delete e;
    QVERIFY(e.isNull());
    QVERIFY(parent.findChildren<QLineEdit *>().isEmpty());
}

void TestCIPLineEdit::setTextReadsBack_data()
{
    // address goes to setText, fields are the expected raw texts, text is what text() returns, and
    // boxes are the expected message texts in order.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("plain") << "192.168.1.10" << QStringList{"192", "168", "1", "10"}
                           << "192.168.1.10" << QStringList();
    QTest::newRow("zeros") << "0.0.0.0" << QStringList{"0", "0", "0", "0"} << "0.0.0.0"
                           << QStringList();
    // Fields keep the text as given, but text() reads each as a number, so "010" becomes 10.
    QTest::newRow("leading zero kept in field") << "010.1.1.1" << QStringList{"010", "1", "1", "1"}
                                                << "10.1.1.1" << QStringList();
    QTest::newRow("fifth part ignored") << "1.2.3.4.5" << QStringList{"1", "2", "3", "4"}
                                        << "1.2.3.4" << QStringList();
    QTest::newRow("limits") << "223.255.255.255" << QStringList{"223", "255", "255", "255"}
                            << "223.255.255.255" << QStringList();
    // By default the first field is limited to 223: a larger value is clamped to 223 and raises
    // one box naming limit 223.
    QTest::newRow("first over 223") << "300.1.1.1" << QStringList{"223", "1", "1", "1"}
                                    << "223.1.1.1" << QStringList{limitText("300", 223)};
    QTest::newRow("224 in first") << "224.0.0.1" << QStringList{"223", "0", "0", "1"}
                                  << "223.0.0.1" << QStringList{limitText("224", 223)};
    // Each field over 255 raises its own box, in field order, and is clamped to 255.
    QTest::newRow("others over 255") << "1.256.999.300" << QStringList{"1", "255", "255", "255"}
                                     << "1.255.255.255"
                                     << QStringList{limitText("256", 255), limitText("999", 255),
                                                    limitText("300", 255)};
    // An empty or non-numeric field reads as 0 in text(), while the field itself keeps its text.
    QTest::newRow("empty part") << "1..3.4" << QStringList{"1", "", "3", "4"} << "1.0.3.4"
                                << QStringList();
    QTest::newRow("two parts") << "1.2" << QStringList{"1", "2", "", ""} << "1.2.0.0"
                               << QStringList();
    QTest::newRow("empty text") << "" << QStringList{"", "", "", ""} << "0.0.0.0" << QStringList();
    QTest::newRow("no dots") << "12" << QStringList{"12", "", "", ""} << "12.0.0.0"
                             << QStringList();
    // setText writes the fields directly, so letters the validator would refuse still land in them
    // and read as 0.
    QTest::newRow("not a number") << "a.b.1.2" << QStringList{"a", "b", "1", "2"} << "0.0.1.2"
                                  << QStringList();
}

void TestCIPLineEdit::setTextReadsBack()
{
    QFETCH(QString, address);
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    QFETCH(QStringList, boxes);

    DialogAnswers answers;
    QWidget parent;
    CIPLineEdit e(&parent);
    e.setText(address);
    QCOMPARE(fieldTexts(e), fields);
    QCOMPARE(e.text(), text);
    // Fifteen characters is four three-digit numbers plus three dots; clamping keeps every number
    // at three digits or fewer.
    QVERIFY(e.text().size() <= 15);
    QCOMPARE(answers.boxes.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i) {
        const Dialogs::Box &b = answers.boxes[i];
        QCOMPARE(b.title, QStringLiteral("提示"));
        QCOMPARE(b.text, boxes[i]);
        QCOMPARE(b.icon, QMessageBox::Information);
        // Boxes are parented to the editor itself, not to the field that overflowed, and offer
        // only Ok.
        QCOMPARE(b.parent, static_cast<QWidget *>(&e));
        QCOMPARE(b.standard, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(b.defaultButton, QMessageBox::NoButton);
    }
}

void TestCIPLineEdit::setTextMovesFocus()
{
    ShownEditor s;
    QVERIFY(QTest::qWaitForWindowActive(&s.host));
    s.edit->setText(QStringLiteral("192.168.1.10"));
    // After setText on a shown editor, focus ends in the third field; QTRY allows the focus change
    // to arrive through the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), field(*s.edit, 3));
    QCOMPARE(s.edit->text(), QStringLiteral("192.168.1.10"));
}

void TestCIPLineEdit::clearedFieldReadsZero()
{
    QWidget parent;
    CIPLineEdit e(&parent);
    field(e, 3)->clear();
    QCOMPARE(e.text(), QStringLiteral("1.1.0.1"));
}

void TestCIPLineEdit::typingOverLimit_data()
{
    // focusAtBox is the field focused while the box is raised, 0 where no box is expected; box is
    // the expected message, or empty for none.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("focusAtBox");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<QString>("box");

    // The third digit makes 300, over 223. The box is raised with focus already in field 2, and
    // the field is clamped to 223.
    QTest::newRow("300 in field 1") << 1 << "300" << "223" << 2 << 2 << limitText("300", 223);
    // Field 4 has no next field, so focus stays there both during the box and after it.
    QTest::newRow("256 in field 4") << 4 << "256" << "255" << 4 << 4 << limitText("256", 255);
    QTest::newRow("999 in field 2") << 2 << "999" << "255" << 3 << 3 << limitText("999", 255);
    // Exactly the limit raises no box, but three digits still move focus to field 2.
    QTest::newRow("223 in field 1") << 1 << "223" << "223" << 0 << 2 << QString();
    // One or two digits never move focus on.
    QTest::newRow("0 accepted") << 3 << "0" << "0" << 0 << 3 << QString();
    QTest::newRow("25 in field 4") << 4 << "25" << "25" << 0 << 4 << QString();
}

void TestCIPLineEdit::typingOverLimit()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(int, focusAtBox);
    QFETCH(int, focusAfter);
    QFETCH(QString, box);

    ShownEditor s;
    QVERIFY(QTest::qWaitForWindowActive(&s.host));
    QLineEdit *f = field(*s.edit, index);
    QTest::mouseClick(f, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), f);
    // The field is cleared after it gains focus so the typed text starts from empty.
    f->clear();

    QStringList texts;
    QList<QWidget *> focusAtBoxes;
    // The handler records each box's text and the focus at that moment and answers Ok so nothing
    // blocks. It is reset afterwards because it captures these local lists by reference.
    Dialogs::setBoxHandler([&](const Dialogs::Box &b) {
        texts << b.text;
        focusAtBoxes << QApplication::focusWidget();
        return int(QMessageBox::Ok);
    });
    QTest::keyClicks(f, typed);
    Dialogs::setBoxHandler(nullptr);

    QCOMPARE(f->text(), result);
    QCOMPARE(QApplication::focusWidget(), field(*s.edit, focusAfter));
    if (box.isEmpty()) {
        QVERIFY(texts.isEmpty());
    } else {
        QCOMPARE(texts, QStringList{box});
        QCOMPARE(focusAtBoxes.first(), field(*s.edit, focusAtBox));
    }
    // When focus moves on, the next field's whole text is selected, so typing replaces it.
    if (focusAfter != index) {
        QLineEdit *next = field(*s.edit, focusAfter);
        QCOMPARE(next->selectedText(), next->text());
    }
}

void TestCIPLineEdit::validatorRefusesNonDigits()
{
    ShownEditor s;
    QVERIFY(QTest::qWaitForWindowActive(&s.host));
    QLineEdit *f4 = field(*s.edit, 4);
    QTest::mouseClick(f4, Qt::LeftButton);
    f4->clear();
    // Only the digits 1, 2 and 3 get through the validator.
    QTest::keyClicks(f4, QStringLiteral("1x2-3 4"));
    QCOMPARE(f4->text(), QStringLiteral("123"));
    // A fourth digit is refused, so a field holds at most three digits; field 4 is last, so focus
    // does not move on.
    QTest::keyClicks(f4, QStringLiteral("9"));
    QCOMPARE(f4->text(), QStringLiteral("123"));
    QCOMPARE(s.edit->text(), QStringLiteral("1.1.1.123"));
}

void TestCIPLineEdit::dotAndTabMoveOn_data()
{
    // focusAfter 5 means the plain line edit after the editor rather than a field.
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focusAfter");

    QTest::newRow("dot in field 2") << 2 << false << int(Qt::Key_Period) << 3;
    QTest::newRow("dot in field 1") << 1 << false << int(Qt::Key_Period) << 2;
    // A dot in an empty field does not move on.
    QTest::newRow("dot in empty field") << 2 << true << int(Qt::Key_Period) << 2;
    QTest::newRow("dot in field 4") << 4 << false << int(Qt::Key_Period) << 4;
    QTest::newRow("tab in field 3") << 3 << false << int(Qt::Key_Tab) << 4;
    // Where the editor does not move on, Tab follows the normal focus chain.
    QTest::newRow("tab in empty field") << 3 << true << int(Qt::Key_Tab) << 4;
    // From the last field, Tab leaves the editor for the next widget in the host.
    QTest::newRow("tab in field 4") << 4 << false << int(Qt::Key_Tab) << 5;
}

void TestCIPLineEdit::dotAndTabMoveOn()
{
    QFETCH(int, clicked);
    QFETCH(bool, emptied);
    QFETCH(int, key);
    QFETCH(int, focusAfter);

    ShownEditor s;
    QVERIFY(QTest::qWaitForWindowActive(&s.host));
    s.edit->setText(QStringLiteral("10.20.30.40"));
    QLineEdit *f = field(*s.edit, clicked);
    QTest::mouseClick(f, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), f);
    if (emptied)
        f->clear();
    // The snapshot is taken after the optional clearing; the key must leave every field's text
    // unchanged.
    const QStringList expected = fieldTexts(*s.edit);

    QTest::keyClick(f, Qt::Key(key));
    QCOMPARE(fieldTexts(*s.edit), expected);
    // The dot must be consumed by the editor, never inserted into a field.
    QVERIFY(!fieldTexts(*s.edit).join(QString()).contains(QLatin1Char('.')));
    QLineEdit *now = focusAfter == 5 ? s.after : field(*s.edit, focusAfter);
    QCOMPARE(QApplication::focusWidget(), now);
    if (focusAfter != clicked)
        QCOMPARE(now->selectedText(), now->text());
}

void TestCIPLineEdit::keyboardFocusSetsCurrentField()
{
    ShownEditor s;
    QVERIFY(QTest::qWaitForWindowActive(&s.host));
    s.edit->setText(QStringLiteral("10.20.30.40"));
    QTest::mouseClick(field(*s.edit, 3), Qt::LeftButton);
    // Shift+Tab moves focus by the normal chain, not by a click. The following dot moving to field
    // 3 shows the editor's current field follows keyboard focus too.
    QTest::keyClick(field(*s.edit, 3), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), field(*s.edit, 2));
    QTest::keyClick(field(*s.edit, 2), Qt::Key_Period);
    QCOMPARE(QApplication::focusWidget(), field(*s.edit, 3));
}

void TestCIPLineEdit::firstOctetFlag()
{
    DialogAnswers answers;
    QWidget parent;
    CIPLineEdit e(&parent);
    // Passing 0 raises the first field's limit from 223 to 255: 250 is accepted silently, while
    // 256 is clamped to 255 with a box naming limit 255.
    e.setUnicastFirstOctet(0);
    e.setText(QStringLiteral("250.1.1.1"));
    QCOMPARE(e.text(), QStringLiteral("250.1.1.1"));
    QVERIFY(answers.boxes.isEmpty());
    e.setText(QStringLiteral("256.1.1.1"));
    QCOMPARE(e.text(), QStringLiteral("255.1.1.1"));
    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes[0].text, limitText("256", 255));
}

void TestCIPLineEdit::disabledEditsKeepText()
{
    QWidget parent;
    CIPLineEdit e(&parent);
    // Only the seven children, four fields and three dot labels, are disabled; the editor itself
    // stays enabled.
    e.setEditsEnabled(false);
    QVERIFY(e.isEnabled());
    const QList<QWidget *> parts = e.findChildren<QWidget *>();
    QCOMPARE(parts.size(), 7);
    for (QWidget *w : parts)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // setText still writes every field while editing is disabled.
    e.setText(QStringLiteral("172.16.0.9"));
    QCOMPARE(e.text(), QStringLiteral("172.16.0.9"));
    e.setEditsEnabled(true);
    for (QWidget *w : parts)
        QVERIFY(w->isEnabled());
}

PD_TEST_MAIN(TestCIPLineEdit)
#include "test_ciplineedit.moc"
