// Port and port-setting boxes shared by every tab that opens a serial port.
#ifndef PORTBOXES_H
#define PORTBOXES_H

class QComboBox;
class QWidget;

// Fills a port box from the enumeration, keeping its selection; no signal is emitted.
void fill_port_box(QComboBox *box);

// Fills the four setting boxes with the rates, parities, data bits and stop bits
// (item data: the port-layer value); 115200 and 8 data bits are current.
void fill_port_setting_boxes(QComboBox *baudRate, QComboBox *parity, QComboBox *dataBits,
                             QComboBox *stopBits);

// The port boxes titled "出错啦！": no port chosen, an open that failed, a
// device that went away.
void show_port_missing(QWidget *parent);
void show_port_open_failed(QWidget *parent);
void show_port_removed(QWidget *parent);

// White text on black, as the receive views of the serial tabs are drawn.
void set_console_colours(QWidget *view);

#endif
