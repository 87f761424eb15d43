#pragma once
// Plugs the note search, the DANFE screen and the management screen into the main menu (buttons 2, 3,
// 4 and 5) and into the order search's reprint offer, and installs the print dialog of the DANFE
// reprint. Keeps whatever else the menu's actions already hold.
void InstalaTelasGerenciamento();
