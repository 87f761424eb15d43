#pragma once
// Small text clean-ups and formats used across the program.

#include <QString>

// Accented Portuguese letters to their plain form ("ação" -> "acao").
QString RemoveAcentos(const QString &texto);
// Only the digits 0..9.
QString SomenteNumeros(const QString &texto);
// Removes blanks and / \ . ; : , - ; an empty result is a single blank.
QString RemovePontuacao(const QString &texto);
// Digits into 99.999.999/9999-99 (as far as the digits go); empty for an empty text.
QString FormataCNPJ(const QString &texto);
// Digits into 999.999.999-99 (as far as the digits go); empty for an empty text.
QString FormataCPF(const QString &texto);
// Absolute value in decimal, left-padded with zeros to the width.
QString CompletaZeros(qint64 numero, int largura);
// Last n characters (the whole text when shorter, empty for n <= 0).
QString Direita(const QString &texto, int n);
// Phone number digits: drops leading zeros and, for long texts, what follows the number
// ("(011) 3333-4444 ramal 21" -> "1133334444").
QString LimpaTelefone(const QString &telefone);
// Text quoted in single quotes, inner quotes doubled (for texts shown in logs).
QString QuotedStr(const QString &texto);
