/*
 * Presents an IPv4 address as four small line edits separated by dot labels inside a frame, and
 * reads or writes it as dotted text. Each edit carries an "index" property from 1 to 4 that
 * field(), the event filter and focusNextEdit use to find its neighbours. Typing is steered by the
 * event filter, where period and Tab jump ahead, and by editChanged, which each edit's textChanged
 * reaches through its own slot. There, three characters move focus on, and a value over the limit
 * opens a dialog and is replaced by the limit. m_pCurrentLED holds the edit that focus jumps start
 * from.
 */
#include "ciplineedit.h"

#include "dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>
#include <QVariant>

namespace {

// Reads a field as a decimal number; an empty or unparsable field counts as 0, so "010" gives 10
// and "" gives 0.
int fieldValue(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

CIPLineEdit::CIPLineEdit(QWidget *parent)
    : QFrame(parent)
{
    createEdits();
    connectEdits();
}

CIPLineEdit::~CIPLineEdit()
{
    m_pCurrentLED = nullptr;
    delete m_pLED_IP1;
    m_pLED_IP1 = nullptr;
    delete m_pLED_IP2;
    m_pLED_IP2 = nullptr;
    delete m_pLED_IP3;
    m_pLED_IP3 = nullptr;
    delete m_pLED_IP4;
    m_pLED_IP4 = nullptr;
    delete m_LbDot1;
    m_LbDot1 = nullptr;
    delete m_LbDot2;
    m_LbDot2 = nullptr;
    delete m_LbDot3;
    m_LbDot3 = nullptr;
}

void CIPLineEdit::createEdits()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    // Accepts one to three digits only; the numeric limit is checked later in editChanged, not by
    // the validator.
    const QRegExp pattern(QStringLiteral("[0-9]{1,3}$"), Qt::CaseSensitive, QRegExp::RegExp);

    auto makeEdit = [&](int index) {
        auto *e = new QLineEdit(this);
        e->setFrame(false);
        e->setAlignment(Qt::AlignHCenter);
        e->setObjectName(QStringLiteral("m_pLED_IP%1").arg(index));
        e->setValidator(new QRegExpValidator(pattern, this));
        // The position 1 to 4 that eventFilter and focusNextEdit read back to find the next field.
        e->setProperty("index", index);
        e->installEventFilter(this);
        // Set before connectEdits runs, so this initial text reaches no slot and is not checked.
        e->setText(QStringLiteral("1"));
        layout->addWidget(e);
        return e;
    };
    auto makeDot = [&](int index) {
        auto *l = new QLabel(this);
        l->setScaledContents(true);
        l->setMargin(0);
        l->setObjectName(QStringLiteral("m_LbDot%1").arg(index));
        l->setAlignment(Qt::AlignCenter);
        l->setText(QStringLiteral("."));
        layout->addWidget(l);
        return l;
    };

    m_pLED_IP1 = makeEdit(1);
    m_LbDot1 = makeDot(1);
    m_pLED_IP2 = makeEdit(2);
    m_LbDot2 = makeDot(2);
    m_pLED_IP3 = makeEdit(3);
    m_LbDot3 = makeDot(3);
    m_pLED_IP4 = makeEdit(4);

    m_pLED_IP1->setFocus(Qt::OtherFocusReason);
    m_pCurrentLED = m_pLED_IP1;
}

void CIPLineEdit::connectEdits()
{
    connect(m_pLED_IP1, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED1EditChange);
    connect(m_pLED_IP2, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED2EditChange);
    connect(m_pLED_IP3, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED3EditChange);
    connect(m_pLED_IP4, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED4EditChange);
}

// Maps a position to its edit; anything outside 1 to 4 gives nullptr, which is how focusNextEdit
// stops after field 4.
QLineEdit *CIPLineEdit::field(int index) const
{
    switch (index) {
    case 1: return m_pLED_IP1;
    case 2: return m_pLED_IP2;
    case 3: return m_pLED_IP3;
    case 4: return m_pLED_IP4;
    default: return nullptr;
    }
}

// Example: fields "010", "", "3" and "4" read as 10.0.3.4.
QString CIPLineEdit::text() const
{
    QStringList parts;
    for (int i = 1; i <= 4; ++i)
        parts << QString::number(fieldValue(field(i)->text()));
    return parts.join(QLatin1Char('.'));
}

// Each setText emits textChanged, so editChanged checks every part: a three-character part moves
// focus to the next field, and a value over the limit opens the dialog and is replaced by the
// limit.
void CIPLineEdit::setText(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (int i = 1; i <= 4; ++i)
        field(i)->setText(i <= parts.size() ? parts.at(i - 1) : QString());
}

void CIPLineEdit::setEditsEnabled(bool enabled)
{
    m_pLED_IP1->setEnabled(enabled);
    m_pLED_IP2->setEnabled(enabled);
    m_pLED_IP3->setEnabled(enabled);
    m_pLED_IP4->setEnabled(enabled);
    m_LbDot1->setEnabled(enabled);
    m_LbDot2->setEnabled(enabled);
    m_LbDot3->setEnabled(enabled);
}

// Any nonzero flag caps field 1 at 223 in editChanged; zero lets it reach 255 like the other
// fields.
void CIPLineEdit::setUnicastFirstOctet(int flag)
{
    m_bUnicastFirstOctet = flag;
}

bool CIPLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Objects other than the four edits, or an edit whose index does not map back to itself, go
    // straight to the base filter.
    const int index = edit ? edit->property("index").toInt() : 0;
    if (!edit || field(index) != edit)
        return QFrame::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Period) {
            // Consumed, so the period never reaches the edit; the jump starts from m_pCurrentLED,
            // which FocusIn or a click set for this edit.
            focusNextEdit();
            return true;
        }
        // Tab walks the fields; from field 4 or an empty field it leaves
        // the normal focus chain in charge.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier
            && index < 4 && !edit->text().isEmpty()) {
            m_pCurrentLED = edit;
            focusNextEdit();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        m_pCurrentLED = edit;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void CIPLineEdit::moveTo(QLineEdit *next)
{
    next->setFocus(Qt::OtherFocusReason);
    next->selectAll();
    m_pCurrentLED = next;
}

void CIPLineEdit::focusNextEdit()
{
    // An empty current field keeps focus, and field 4 has no next field, so period and Tab stop
    // there.
    if (!m_pCurrentLED || m_pCurrentLED->text().isEmpty())
        return;
    QLineEdit *next = field(m_pCurrentLED->property("index").toInt() + 1);
    if (next)
        moveTo(next);
}

bool CIPLineEdit::checkValue(const QString &text, int limit)
{
    if (fieldValue(text) <= limit)
        return true;
    Dialogs::information(this, QStringLiteral("提示"),
                         text + QStringLiteral("不是有效项，请指定 1-") + QString::number(limit)
                             + QStringLiteral("之间的值."));
    return false;
}

void CIPLineEdit::editChanged(int index, const QString &text)
{
    // Example: typing "250" into field 1 with the unicast flag set moves focus to field 2, then
    // fails 250 <= 223, shows the dialog and sets field 1 to "223"; that setText comes back here
    // with "223", moves to field 2 again and passes.
    if (index < 4 && text.length() == 3)
        moveTo(field(index + 1));
    const int limit = (index == 1 && m_bUnicastFirstOctet) ? 223 : 255;
    if (!checkValue(text, limit))
        field(index)->setText(QString::number(limit));
}

void CIPLineEdit::slotLED1EditChange(const QString &text) { editChanged(1, text); }
void CIPLineEdit::slotLED2EditChange(const QString &text) { editChanged(2, text); }
void CIPLineEdit::slotLED3EditChange(const QString &text) { editChanged(3, text); }
void CIPLineEdit::slotLED4EditChange(const QString &text) { editChanged(4, text); }
