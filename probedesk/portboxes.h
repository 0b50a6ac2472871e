// Port and port-setting boxes shared by every tab that opens a serial port.
#ifndef PORTBOXES_H
#define PORTBOXES_H

class QComboBox;

// Fills a port box from the enumeration, keeping its selection; no signal is emitted.
void fill_port_box(QComboBox *box);

// Fills the four setting boxes with the rates, parities, data bits and stop bits
// (item data: the port-layer value); 115200 and 8 data bits are current.
void fill_port_setting_boxes(QComboBox *baudRate, QComboBox *parity, QComboBox *dataBits,
                             QComboBox *stopBits);

#endif
