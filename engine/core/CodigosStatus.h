#pragma once
// The SEFAZ status codes (cStat) that steer the engine: a document with a protocol (authorised or
// denied), and a cancelled document.

// 100, 110, 150, 301, 302, 303: the document has a protocol; its nfeProc is built.
bool CstatConfirmada(int cStat);
// The same set: the document was processed.
bool CstatProcessado(int cStat);
// 101, 135, 151, 155: the document is cancelled.
bool CstatCancelada(int cStat);
