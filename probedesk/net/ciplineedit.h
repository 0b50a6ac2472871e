// Four-field IPv4 address editor.
#ifndef CIPLINEEDIT_H
#define CIPLINEEDIT_H

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;

class CIPLineEdit : public QFrame
{
    Q_OBJECT

public:
    explicit CIPLineEdit(QWidget *parent = nullptr);
    ~CIPLineEdit() override;

    // Dotted address, four decimal numbers; an empty field reads as 0.
    QString text() const;
    // Puts the dot-separated parts into the fields in order; parts after the
    // fourth are ignored, fields without a part are cleared.
    void setText(const QString &address);
    void setEditsEnabled(bool enabled);
    void setUnicastFirstOctet(int flag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slotLED1EditChange(const QString &text);
    void slotLED2EditChange(const QString &text);
    void slotLED3EditChange(const QString &text);
    void slotLED4EditChange(const QString &text);

private:
    void createEdits();
    void connectEdits();
    void focusNextEdit();
    bool checkValue(const QString &text, int limit);
    QLineEdit *field(int index) const;
    void editChanged(int index, const QString &text);
    void moveTo(QLineEdit *next);

    QLineEdit *m_pLED_IP1 = nullptr;
    QLineEdit *m_pLED_IP2 = nullptr;
    QLineEdit *m_pLED_IP3 = nullptr;
    QLineEdit *m_pLED_IP4 = nullptr;
    QLabel *m_LbDot1 = nullptr;
    QLabel *m_LbDot2 = nullptr;
    QLabel *m_LbDot3 = nullptr;
    QLineEdit *m_pCurrentLED = nullptr;
    int m_bUnicastFirstOctet = 1;
};

#endif
