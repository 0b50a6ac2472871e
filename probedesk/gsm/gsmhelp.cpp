// Help entries of the GSM tab's command buttons.
#include "gsm/gsmcore.h"

#include <QCoreApplication>

namespace {

// Looks the text up under the "MainWindow" context, so these entries share the main window's
// translation catalogue. The source text is the lookup key, so any change to a string, even to its
// spaces or line breaks, leaves an existing translation unused.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Sample reply shown for both the ATD and ATDL entries; it is kept as a plain char array and
// passed through tr only when an entry is built.
const char kDialExample[] = "+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK";

// Explanation shared by the ATD and ATDL entries, so editing it changes what both buttons show.
const char kDialDetail[] =
    "ATD<n>[;]  发起呼叫；ATDL 重拨上次呼叫的号码。\r\n"
    "    号码后带分号为语音呼叫，不带分号为数据呼叫。\r\n"
    "    拨号过程中，TA 收到任意字符即中断呼叫；连接建立后不能再中断。\r\n"
    "\r\n"
    "可能的结果：\r\n"
    "+CME ERROR: <err>  移动设备出错\r\n"
    "NO DIALTONE  没有拨号音\r\n"
    "BUSY  对方忙\r\n"
    "NO CARRIER  连接不能建立或已断开\r\n"
    "NO ANSWER  无人接听\r\n"
    "CONNECT  数据呼叫连接成功\r\n"
    "OK  语音呼叫连接成功\r\n";

// Explanation used only by the Clip entry; like the dial text, it is translated when the entry is
// built, not at startup.
const char kClipDetail[] =
    "此命令设置在 TE 上显示或不显示来电号码。\r\n"
    "响应：OK 或 +CME ERROR: <err>\r\n"
    "\r\n"
    "设置命令：AT+CLIP=[<n>]\r\n"
    "<n>  0  关闭来电号码显示\r\n"
    "     1  打开来电号码显示\r\n";

// Explanation used only by the Colp entry; besides the <n> settings it also lists the <m> values.
const char kColpDetail[] =
    "此命令设置在 TE 上显示或不显示被叫（已接通）号码。\r\n"
    "响应：OK 或 +CME ERROR: <err>\r\n"
    "\r\n"
    "设置命令：AT+COLP=[<n>]\r\n"
    "<n>  0  关闭被叫号码显示\r\n"
    "     1  打开被叫号码显示\r\n"
    "<m>  0  未提供 COLP 业务\r\n"
    "     1  提供 COLP 业务\r\n"
    "     2  未知（例如没有网络）\r\n";

} // namespace

// Builds the help entry for one command id from three translated strings, in the order each case
// lists them: a heading naming the command, a sample response, then the explanation. Entries are
// rebuilt on every call, so the text follows whatever translator is installed at that moment. Ids
// that match no case get an empty GsmHelp from the final return.
GsmHelp gsmHelp(GsmHelpId id)
{
    // There is no default label, so an enum value added without a case can be caught by the
    // compiler's switch warning; such a value still reaches the empty return below.
    switch (id) {
    case GsmHelpId::Cnum:
        // The heading carries the command itself, and the sample uses \r\n line endings with a
        // blank line before OK; all of that whitespace is part of the translation key.
        return {tr("AT+CNUM 本机号码"), tr("+CNUM: \"\",\"150xxxxxxxx\",129,7,4\r\n\r\nOK"),
                tr("响应：每个号码一行\r\n"
                   "+CNUM: [<alpha1>],<number1>,<type1>[,<speed>,<service>]\r\n"
                   "[+CNUM: [<alpha2>],<number2>,<type2>[,<speed>,<service>]]\r\n"
                   "...\r\n"
                   "OK\r\n"
                   "出错时：+CME ERROR: <err>\r\n"
                   "\r\n"
                   "<alphax>  号码的字母数字说明（可选）\r\n"
                   "<numberx>  电话号码，字符串\r\n"
                   "<typex>  号码类型，129 为国内号码，145 为国际号码\r\n"
                   "<speed>  数据呼叫的速率\r\n"
                   "<service>  号码对应的业务：\r\n"
                   "    0  异步调制解调器\r\n"
                   "    1  同步调制解调器\r\n"
                   "    2  PAD 接入（异步）\r\n"
                   "    3  分组接入（同步）\r\n"
                   "    4  语音\r\n"
                   "    5  传真\r\n")};
    case GsmHelpId::Cops:
        return {tr("AT+COPS?  查询运营商"), tr("+COPS: 0,0,\"CHINA MOBILE\"\r\nOK"),
                tr("模块返回当前的模式和当前选择的运营商；如果没有运营商，则省略 <format> 和 <oper>。\r\n"
                   "响应：+COPS: <mode>[,<format>, <oper>]\r\n"
                   "OK\r\n"
                   "出错时：+CME ERROR: <err>\r\n")};
    case GsmHelpId::Cpin:
        return {tr("AT+CPIN? 查询SIM卡的PIN码"), tr("+CPIN: READY\r\nOK"),
                tr("模块返回是否需要输入密码。\r\n"
                   "响应：+CPIN: <code>\r\n"
                   "<code>\r\n"
                   "    READY  不需要输入任何密码\r\n"
                   "    SIM PIN  需要输入 PIN 码\r\n"
                   "    SIM PUK  需要输入 PUK 码\r\n"
                   "    PH_SIM PIN  需要输入手机与 SIM 卡之间的密码\r\n"
                   "    PH_SIM PUK  需要输入手机与 SIM 卡之间的 PUK 码\r\n"
                   "    SIM PIN2  需要输入 PIN2 码\r\n"
                   "    SIM PUK2  需要输入 PUK2 码\r\n")};
    // The explanation maps each <rssi> code to a signal level, for instance 31 to -52 dBm or
    // stronger and 99 to not measurable.
    case GsmHelpId::Csq:
        return {tr("AT+CSQ  信号质量查询"), tr("+CSQ: 16,0\r\nOK"),
                tr("响应：+CSQ: <rssi>,<ber>\r\n"
                   "OK\r\n"
                   "出错时：+CME ERROR: <err>\r\n"
                   "\r\n"
                   "<rssi>  接收信号强度\r\n"
                   "    0  -115 dBm 或更小\r\n"
                   "    1  -111 dBm\r\n"
                   "    2...30  -110...-54 dBm\r\n"
                   "    31  -52 dBm 或更大\r\n"
                   "    99  未知或不可测\r\n"
                   "<ber>  误码率（百分比）\r\n"
                   "    0...7  RXQUAL 等级\r\n"
                   "    99  未知或不可测\r\n")};
    case GsmHelpId::Cgmi:
        return {tr("AT+CGMI    查询制造商名称"), tr("SIMCOM_Ltd\r\nOK"),
                tr("模块返回制造商名称。\r\n"
                   "响应：<manufacturer>\r\n"
                   "OK\r\n"
                   "<manufacturer>  制造商名称\r\n")};
    case GsmHelpId::Cgmm:
        return {tr("AT+CGMM  查询模块型号"), tr("SIMCOM_SIM900A\r\nOK"),
                tr("模块返回型号。\r\n"
                   "响应：<model>\r\n"
                   "OK\r\n"
                   "<model>  模块型号\r\n")};
    case GsmHelpId::Cgsn:
        return {tr("AT+CGSN 查询产品序列号"), tr("862118028960xxx\r\nOK"),
                tr("模块返回产品序列号（IMEI），也可用 AT+GSN 查询。\r\n"
                   "响应：<sn>\r\n"
                   "OK\r\n"
                   "<sn>  国际移动设备识别码（IMEI）\r\n")};
    case GsmHelpId::Ate1:
        // The sample slot is an empty QString rather than tr(""), so no translation lookup runs
        // for it; the ATE0 entry below does the same.
        return {tr("ATE1 开启回显"), QString(),
                tr("此命令设置 TA 在命令模式下，回显从 TE 接收到的字符。 \r\nOK \r\n")};
    case GsmHelpId::Ate0:
        return {tr("ATE0 关闭回显"), QString(),
                tr("此命令设置 TA 在命令模式下，不回显从 TE 接收到的字符。 \r\nOK \r\n")};
    case GsmHelpId::Ath:
        return {tr("ATH    挂机控制"), tr("OK"),
                tr("挂断当前的呼叫；载波检测线断开后返回 OK。\r\n"
                   "ATH[<n>]\r\n"
                   "<n>\r\n"
                   "    0  挂断所有信道上的所有呼叫\r\n"
                   "    1  挂断所有信道上的所有呼叫\r\n"
                   "    2  挂断数据信道上的呼叫\r\n"
                   "    3  挂断语音信道上的呼叫\r\n"
                   "    4  挂断所有信道上正在进行的呼叫\r\n"
                   "    5  拒接等待中的呼叫\r\n")};
    case GsmHelpId::Ata:
        return {tr("ATA    呼叫应答"), tr("OK"),
                tr("若语音呼叫连接建立成功，响应为 :\r\nOK \r\n\r\n若不能建立连接，响应为:\r\nNO CARRIER\r\n")};
    // ATD and ATDL differ only in their heading; both return the same sample and explanation,
    // translated separately on each call.
    case GsmHelpId::Atd:
        return {tr("ATD    移动台呼叫某一号码"), tr(kDialExample), tr(kDialDetail)};
    case GsmHelpId::Atdl:
        return {tr("ATDL  重拨上次呼叫号码"), tr(kDialExample), tr(kDialDetail)};
    case GsmHelpId::Clip:
        return {tr("AT+CLIP  设置指示来电号码"), tr("OK"), tr(kClipDetail)};
    case GsmHelpId::Colp:
        return {tr("AT+COLP    设置被叫号码显示"), tr("OK"), tr(kColpDetail)};
    // Only the explanation is set here: heading and sample are empty QStrings, and the text covers
    // the three commands used to send a message, AT+CSCS, AT+CMGF and AT+CMGS.
    case GsmHelpId::Sms:
        return {QString(), QString(),
                tr("AT+CSCS  选择TE字符集。\r\n    AT+CSCS=\"GSM\" 即选择GSM 7位缺省字符集(3GPP TS 23.038)。\r\n\r\n"
                   "AT+CMGF  选择短消息格式。\r\n    AT+CMGF=1 选择文本模式；AT+CMGF=0 选择 PDU 模式。\r\n\r\n"
                   "AT+CMGS  发送短消息。\r\n    1)文本模式(+CMGF=1):+CMGS=<da>[,<toda>]<CR>text is entered<ctrl-Z/ESC> 。其中，ESC 退出发送，ctrl-Z确认发送 \r\n\r\n"
                   "    2)PDU模式(+CMGF=0):+CMGS=<length><CR>PDU is given<ctrl-Z/ESC> ")};
    case GsmHelpId::Cpms:
        // This sample ends its first line with a bare \n rather than \r\n and has a space after
        // OK; both belong to the lookup key.
        return {tr("AT+CPMS  优选消息存储器"),
                tr("+CPMS:<mem1>,<used1>,<total1>,<mem2>,<used2>,<total2>,<mem3>,<used3>,<total3>\nOK "),
                tr("参数说明 \r\n<mem1>    读取和删除消息时使用的存储器 \r\n  \"SM\"  SIM  卡消息存储器 \r\n"
                   "<mem2>    读取和删除消息时使用的存储器 \r\n  \"SM\"  SIM 卡消息存储器 \r\n"
                   "<mem3>    若没有建立到 PC 的路由，则将收到的消息存储在改存储器(\"+CNMI\") \r\n"
                   "  \"SM\"  SIM  卡消息存储器   \r\n<usedx>   整型；<memx>中当前消息的数量 \r\n"
                   "<totalx>  整型；<memx>中可存储的消息数量\r\n")};
    case GsmHelpId::Cmgr:
        // The explanation lists the +CMGR reply layout for each message kind in text mode, then
        // the single PDU-mode layout.
        return {tr("AT+CMGR  读取短消息"),
                tr("+CMGR: \"REC UNREAD\", \"+86139xxxxxxxx\", ,,\"02/01/30,20:40:31+00\" This is a test \n\r \n\rOK\n\r"),
                tr("AT+CMGR=<index>[,<mode>]\r\n"
                   "<index>  整型；存储器消息位置范围内的数值\r\n"
                   "<mode>  0  正常（不改变记录的状态）\r\n"
                   "返回 <mem1> 存储器中位置为 <index> 的消息；状态为“已接收未读”的消息变为“已接收已读”。\r\n"
                   "\r\n"
                   "文本模式(+CMGF=1)的响应：\r\n"
                   "SMS-DELIVER：\r\n"
                   "+CMGR: <stat>,<oa>[,<alpha>],<scts>[,<tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>]<CR><LF><data>\r\n"
                   "SMS-SUBMIT：\r\n"
                   "+CMGR: <stat>,<da>[,<alpha>][,<toda>,<fo>,<pid>,<dcs>,[<vp>],<sca>,<tosca>,<length>]<CR><LF><data>\r\n"
                   "状态报告：\r\n"
                   "+CMGR: <stat>,<fo>,<mr>,[<ra>],[<tora>],<scts>,<dt>,<st>\r\n"
                   "SMS 命令：\r\n"
                   "+CMGR: <stat>,<fo>,<ct>[,<pid>,[<mn>],[<da>],[<toda>],<length><CR><LF><cdata>]\r\n"
                   "小区广播存储：\r\n"
                   "+CMGR: <stat>,<sn>,<mid>,<dcs>,<page>,<pages><CR><LF><data>\r\n"
                   "\r\n"
                   "PDU 模式(+CMGF=0)的响应：\r\n"
                   "+CMGR: <stat>,[<alpha>],<length><CR><LF><pdu>\r\n"
                   "\r\n"
                   "OK\r\n")};
    }
    // Reached only when id matches no case, for example a value cast from an integer outside the
    // enum; it returns a default-constructed GsmHelp.
    return {};
}
