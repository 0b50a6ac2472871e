// Qt's own texts (file dialogs, standard buttons, context menus) in Chinese,
// from Qt's translation catalogue, whatever the system's language.
#ifndef QTTRANSLATION_H
#define QTTRANSLATION_H

// Call once after the application object is made and before any widget.
// False when the catalogue is not installed; Qt's texts then stay English.
bool installQtChinese();

#endif
