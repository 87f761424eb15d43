#pragma once
// A memo that takes at most a number of characters, as the screens' justification and correction
// memos do: text typed or pasted beyond the limit is cut off.

class QPlainTextEdit;

void LimitaMemo(QPlainTextEdit *memo, int maximo);
