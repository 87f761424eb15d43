#pragma once
// Keyboard behaviour shared by the screens: Enter in an edit or combo box moves the focus to the next
// control instead of pressing the dialog's default button.

class QWidget;

// Installs the behaviour on every line edit, combo box and spin box the form holds when called. The
// filter is owned by the form.
void InstalaEnterProximo(QWidget *form);
